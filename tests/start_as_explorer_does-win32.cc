// Starts a program the way Explorer starts a script that a file was dropped
// onto: CreateProcess with the command line exactly as given, in the current
// folder. The command line comes from COMMAND_LINE, so that nothing between
// the test and Windows re-quotes it. Waits, and ends with the program's exit
// status (125 without COMMAND_LINE, 126 when it cannot be started).

#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  // Wide, as Explorer is: a dropped file's name may be in any script.
  const DWORD size = GetEnvironmentVariableW(L"COMMAND_LINE", nullptr, 0);
  if (size == 0) return 125;
  std::wstring command_line(size, L'\0');
  GetEnvironmentVariableW(L"COMMAND_LINE", command_line.data(), size);
  command_line.resize(size - 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start the command line: error %lu\n", GetLastError());
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
