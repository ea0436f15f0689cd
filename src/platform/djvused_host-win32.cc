// Win32 rules for running djvused.exe: found beside this program or on
// PATH, given names in the ANSI code page, and never a network share as its
// folder.

#include <windows.h>

#include "platform/code_page-win32.h"
#include "platform/djvused_host.h"
#include "platform/wide_text-win32.h"

std::string RealDjvusedHost::find_djvused() {
  std::wstring here(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, here.data(), static_cast<DWORD>(here.size()));
  if (length > 0 && length < here.size()) {
    here.resize(length);
    const std::wstring beside = here.substr(0, here.find_last_of(L"\\/") + 1) + L"djvused.exe";
    const DWORD attributes = GetFileAttributesW(beside.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return to_utf8(beside);
  }
  // SearchPath gives a full path, whatever the entry of PATH that found it.
  std::wstring found(MAX_PATH, L'\0');
  const DWORD size =
      SearchPathW(nullptr, L"djvused.exe", nullptr, static_cast<DWORD>(found.size()), found.data(), nullptr);
  if (size == 0 || size >= found.size()) return "";
  found.resize(size);
  return to_utf8(found);
}

// djvused.exe reads its command line in the ANSI code page.
bool RealDjvusedHost::can_name(const std::string& path) { return code_page_holds(GetACP(), to_wide(path)); }

// Nor can it work on a network share (\\server\share\...), which cmd.exe and
// much of the C runtime cannot have as a current folder: a work folder in
// TEMP serves, and the pages are copied to the share.
bool RealDjvusedHost::can_run_in(const std::string& folder) {
  const bool network_share = folder.size() >= 2 && (folder[0] == '\\' || folder[0] == '/') &&
                             (folder[1] == '\\' || folder[1] == '/');
  return !network_share && can_name(folder);
}

std::vector<std::string> RealDjvusedHost::places_for_work_folders(const std::string& folder) {
  std::vector<std::string> places;
  if (folder.size() >= 3 && folder[1] == ':') places.push_back(folder.substr(0, 3));  // the drive's root
  std::wstring temporary(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(temporary.size()), temporary.data());
  if (length > 0 && length < temporary.size()) {
    temporary.resize(length);
    places.push_back(to_utf8(temporary));
  }
  return places;
}
