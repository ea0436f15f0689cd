// Win32 calls behind FileSystem: the wide ones, so that a name may be in any
// script whatever the ANSI code page.

#include <windows.h>

#include <algorithm>

#include "file_system.h"
#include "wide_text-win32.h"

namespace {

// Closes the handle when it goes out of scope.
struct Handle {
  HANDLE handle;
  explicit Handle(HANDLE h) : handle(h) {}
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle != INVALID_HANDLE_VALUE; }
  // Closes now, reporting whether the last writes made it.
  bool close() {
    const bool closed = CloseHandle(handle) != 0;
    handle = INVALID_HANDLE_VALUE;
    return closed;
  }
};

}  // namespace

bool RealFileSystem::note_failure() {
  error_ = GetLastError();
  return false;
}

std::string RealFileSystem::last_error() { return system_message(static_cast<DWORD>(error_)); }

// A link's own attributes tell whether it leads to a folder or a file.
FileSystem::Kind RealFileSystem::kind_of(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    note_failure();
    return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND ? Kind::kMissing : Kind::kOther;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::kFolder : Kind::kFile;
}

FileSystem::Kind RealFileSystem::entry_kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    note_failure();
    return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND ? Kind::kMissing : Kind::kOther;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Kind::kLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::kFolder : Kind::kFile;
}

FileSystem::Made RealFileSystem::make_folder(const std::string& path) {
  if (CreateDirectoryW(to_wide(path).c_str(), nullptr)) return Made::kMade;
  note_failure();
  return error_ == ERROR_ALREADY_EXISTS ? Made::kAlreadyThere : Made::kFailed;
}

std::optional<std::vector<std::string>> RealFileSystem::list_folder(const std::string& path) {
  std::wstring pattern = to_wide(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    note_failure();
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(to_utf8(name));
  } while (FindNextFileW(search, &entry));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  if (!complete) note_failure();
  FindClose(search);
  if (!complete) return std::nullopt;
  return names;
}

bool RealFileSystem::remove_file(const std::string& path) {
  return DeleteFileW(to_wide(path).c_str()) != 0 || note_failure();
}

bool RealFileSystem::remove_folder(const std::string& path) {
  return RemoveDirectoryW(to_wide(path).c_str()) != 0 || note_failure();
}

std::optional<std::string> RealFileSystem::read_file(const std::string& path, std::size_t max_bytes) {
  Handle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    note_failure();
    return std::nullopt;
  }
  std::string contents;
  char buffer[1 << 16];
  while (contents.size() < max_bytes) {
    const auto want = static_cast<DWORD>(std::min(sizeof buffer, max_bytes - contents.size()));
    DWORD got = 0;
    if (!ReadFile(file.handle, buffer, want, &got, nullptr)) {
      note_failure();
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(buffer, got);
  }
  return contents;
}

namespace {

// Writes the bytes into a file made with this disposition; a write that
// takes nothing counts as a full disk.
bool write_whole(const std::wstring& path, DWORD disposition, std::string_view contents, bool& opened) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  opened = file.valid();
  if (!opened) return false;
  while (!contents.empty()) {
    DWORD taken = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1 << 20));
    if (!WriteFile(file.handle, contents.data(), size, &taken, nullptr)) return false;
    if (taken == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    contents.remove_prefix(taken);
  }
  return file.close();
}

}  // namespace

bool RealFileSystem::write_file(const std::string& path, std::string_view contents) {
  bool opened = false;
  return write_whole(to_wide(path), CREATE_ALWAYS, contents, opened) || note_failure();
}

FileSystem::Made RealFileSystem::write_new_file(const std::string& path, std::string_view contents) {
  bool opened = false;
  if (write_whole(to_wide(path), CREATE_NEW, contents, opened)) return Made::kMade;
  note_failure();
  if (opened) DeleteFileW(to_wide(path).c_str());  // made by this call, and cut short
  return error_ == ERROR_FILE_EXISTS ? Made::kAlreadyThere : Made::kFailed;
}

// A hard link where the volume has them (NTFS), a copy elsewhere (FAT, a
// network share, another volume).
bool RealFileSystem::link_document(const std::string& document, const std::string& alias) {
  const std::wstring from = to_wide(document);
  const std::wstring to = to_wide(alias);
  return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) != 0 ||
         CopyFileW(from.c_str(), to.c_str(), TRUE) != 0 || note_failure();
}

bool RealFileSystem::move_file(const std::string& from, const std::string& to) {
  return MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(), MOVEFILE_COPY_ALLOWED) != 0 ||
         note_failure();
}

std::string RealFileSystem::absolute_path(const std::string& path) {
  const std::wstring wide = to_wide(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return to_utf8(full);
}
