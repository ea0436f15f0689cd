// Reads the version information of a program as Explorer does, and checks it
// against the version the program should carry.
// Usage: version_resource_test PROGRAM NAME MAJOR.MINOR.PATCH, where NAME is
// the program's own name, without .exe
// Prints what it read; ends with 0 when everything matches, 1 otherwise.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Counts the failed checks; main ends with 1 when any check has failed.
int failures = 0;

// Prints each failure and carries on, so one run reports every mismatch.
void expect(bool holds, const char* what) {
  if (!holds) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

// A value of the U.S. English, Windows ANSI string table, or "" if it is missing.
std::string string_value(std::vector<char>& info, const char* name) {
  const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
  char* value = nullptr;
  UINT length = 0;
  // A missing value and a value of length zero both read as empty, which the checks below treat as
  // a mismatch or as absent.
  if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) {
    return "";
  }
  // value points into info, so the string is copied out here.
  return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: version_resource_test PROGRAM NAME MAJOR.MINOR.PATCH\n");
    // Bad arguments end with 2, which keeps them apart from the 1 for a failed check.
    return 2;
  }
  const char* program = argv[1];
  const std::string program_name = argv[2];
  const std::string version = argv[3];

  DWORD ignored = 0;
  // A size of zero means the version resource is absent or unreadable, and GetLastError gives the
  // reason.
  const DWORD size = GetFileVersionInfoSizeA(program, &ignored);
  if (size == 0) {
    std::printf("FAILED: %s carries no version information (error %lu)\n", program, GetLastError());
    return 1;
  }
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(program, 0, size, info.data())) {
    std::printf("FAILED: cannot read the version information of %s\n", program);
    return 1;
  }

  // All strings are printed before the checks, so each failure can be compared with the actual
  // values.
  for (const char* name : {"ProductName", "FileDescription", "FileVersion", "ProductVersion", "LegalCopyright",
                           "OriginalFilename", "InternalName", "CompanyName"}) {
    std::printf("%s: %s\n", name, string_value(info, name).c_str());
  }
  expect(string_value(info, "FileVersion") == version, "FileVersion is the project's version");
  expect(string_value(info, "ProductVersion") == version, "ProductVersion is the project's version");
  expect(string_value(info, "ProductName") == "djvu-split-script", "ProductName");
  // OriginalFilename carries the .exe suffix; InternalName does not.
  expect(string_value(info, "OriginalFilename") == program_name + ".exe", "OriginalFilename");
  expect(string_value(info, "InternalName") == program_name, "InternalName");
  expect(!string_value(info, "FileDescription").empty(), "FileDescription is given");
  expect(string_value(info, "LegalCopyright").find("2026 the djvu-split-script authors") != std::string::npos,
         "LegalCopyright names the authors");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path yields the fixed block, and the length check makes sure the whole structure is
  // present before its fields are read.
  if (VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && length >= sizeof *fixed) {
    char numbers[64];
    // Only the first three parts are compared with MAJOR.MINOR.PATCH; the fourth is printed but
    // not checked.
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                  LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS));
    std::printf("fixed file version: %s.%u\n", numbers, LOWORD(fixed->dwFileVersionLS));
    expect(numbers == version, "the fixed file version is the project's version");
    expect(fixed->dwFileVersionMS == fixed->dwProductVersionMS && fixed->dwFileVersionLS == fixed->dwProductVersionLS,
           "the fixed product version is the file version");
  } else {
    expect(false, "the fixed file information can be read");
  }
  return failures == 0 ? 0 : 1;
}
