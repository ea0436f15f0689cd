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

namespace {

// The volume that holds PATH, by the name Windows gives it
// (\\?\Volume{...}\), which a drive's letter and a folder a volume is
// mounted in lead to alike; empty where it has none, as a network share.
std::wstring volume_of(const std::wstring& path) {
  std::wstring mount_point(MAX_PATH + 1, L'\0');
  if (!GetVolumePathNameW(path.c_str(), mount_point.data(), static_cast<DWORD>(mount_point.size())))
    return L"";
  mount_point.resize(mount_point.find(L'\0'));
  std::wstring volume(MAX_PATH + 1, L'\0');
  if (!GetVolumeNameForVolumeMountPointW(mount_point.c_str(), volume.data(),
                                         static_cast<DWORD>(volume.size())))
    return L"";
  volume.resize(volume.find(L'\0'));
  return volume;
}

}  // namespace

// First the user's own folder for temporary files, where it lies on the
// folder's volume, as the pages then move by renaming, and nobody else may
// make or change folders there; then the drive's root, where every user
// may, so that the folder is made for this user alone; then TEMP on another
// volume, where the pages are copied.
std::vector<std::string> RealDjvusedHost::places_for_work_folders(const std::string& folder) {
  std::wstring temporary(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(temporary.size()), temporary.data());
  if (length > 0 && length < temporary.size()) {
    temporary.resize(length);
  } else {
    temporary.clear();
  }
  const std::wstring volume = temporary.empty() ? L"" : volume_of(temporary);
  const bool temporary_beside = !volume.empty() && volume == volume_of(to_wide(folder));
  std::vector<std::string> places;
  if (temporary_beside) places.push_back(to_utf8(temporary));
  if (folder.size() >= 3 && folder[1] == ':') places.push_back(folder.substr(0, 3));  // the drive's root
  if (!temporary.empty() && !temporary_beside) places.push_back(to_utf8(temporary));
  return places;
}
