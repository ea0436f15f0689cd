// Patterns expanded as cmd.exe's dir expands them, by FindFirstFileW and
// FindNextFileW: the wide calls, so that names may be in any script.

#include <windows.h>

#include "platform/name_patterns.h"
#include "platform/wide_text-win32.h"

namespace {

// The name in upper case by the rules of no language: the order of names
// then ignores case as Windows' own comparisons of names do.
std::string order_of(const std::wstring& name) {
  const int size = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.c_str(),
                                static_cast<int>(name.size()), nullptr, 0);
  if (size <= 0) return to_utf8(name);
  std::wstring upper(static_cast<std::size_t>(size), L'\0');
  LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name.c_str(), static_cast<int>(name.size()), upper.data(),
               size);
  return to_utf8(upper);
}

// The errors that say only that nothing matches: no such file, no such
// folder, or a folder part that names none.
bool means_no_match(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_DIRECTORY;
}

}  // namespace

std::optional<std::vector<std::string>> RealNamePatterns::names_matching(const std::string& argument) {
  if (!has_wildcards(argument)) return std::vector<std::string>{argument};
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(to_wide(argument).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (means_no_match(error)) return std::vector<std::string>{};
    error_ = system_message(error);
    return std::nullopt;
  }
  std::vector<FoundEntry> found;
  do {
    const std::wstring name = entry.cFileName;
    found.push_back({to_utf8(name), order_of(name), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                     (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
  } while (FindNextFileW(search, &entry));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    error_ = system_message(error);
    return std::nullopt;
  }
  return listed_files(pattern_parts(argument).folder, found);
}
