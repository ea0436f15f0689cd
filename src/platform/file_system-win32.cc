// Win32 calls behind FileSystem: the wide ones, so that a name may be in any
// script whatever the ANSI code page.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_security-win32.h"
#include "platform/wide_text-win32.h"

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

// The path of an entry of a held folder; "" for a folder that is not held,
// which no call opens.
std::string path_in(const std::string& folder, const std::string& name) {
  if (folder.empty()) return "";
  return folder + (folder.back() == '\\' || folder.back() == '/' ? "" : "\\") + name;
}

// The place to read or write from, for a handle opened for plain reads and
// writes, which takes an OVERLAPPED's offset as that place (Windows XP too).
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

namespace {

// The slot of each thread's own storage that holds its error, taken before
// main runs: XP has it, where the C++ runtime's thread_local would need
// more than XP has.
const DWORD error_slot = TlsAlloc();

// The lock of every file system's folder_paths_ and of held_files: a
// critical section, which XP has, set up before main runs.
struct TablesLock {
  CRITICAL_SECTION section;
  TablesLock() { InitializeCriticalSection(&section); }
} tables_lock;

class TablesLocked {
 public:
  TablesLocked() { EnterCriticalSection(&tables_lock.section); }
  ~TablesLocked() { LeaveCriticalSection(&tables_lock.section); }
  TablesLocked(const TablesLocked&) = delete;
  TablesLocked& operator=(const TablesLocked&) = delete;
};

// The files this process holds, by their handles: a held file shares no
// writing, so that only its own handle can flush it (make_durable).
std::set<HANDLE> held_files;

// ntdll.dll's calls, which every Windows NT has, found before main runs.
// FileDispositionInformation removes a file or an empty folder through a
// handle, where XP lacks SetFileInformationByHandle.
struct IoStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using NtSetInformationFileCall = LONG(NTAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, int);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(LONG);

template <typename Call>
Call ntdll_call(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  // Through void (*)(), which a cast to any other function type allows.
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, name)));
}

const auto nt_set_information_file = ntdll_call<NtSetInformationFileCall>("NtSetInformationFile");
const auto rtl_nt_status_to_dos_error = ntdll_call<RtlNtStatusToDosErrorCall>("RtlNtStatusToDosError");

// Marks what the handle (opened with DELETE access) is open on to be
// removed once its last handle closes: the very file or empty folder that
// was opened, whatever has its name by then. An empty folder alone: a
// folder that holds anything fails with ERROR_DIR_NOT_EMPTY.
bool remove_on_close(HANDLE handle) {
  if (nt_set_information_file == nullptr || rtl_nt_status_to_dos_error == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  constexpr int kFileDispositionInformation = 13;
  IoStatusBlock io{};
  BOOLEAN remove = TRUE;  // FILE_DISPOSITION_INFORMATION
  const LONG status =
      nt_set_information_file(handle, &io, &remove, sizeof remove, kFileDispositionInformation);
  if (status >= 0) return true;
  SetLastError(rtl_nt_status_to_dos_error(status));
  return false;
}

}  // namespace

RealFileSystem::ThreadError RealFileSystem::error_;

// TlsGetValue sets the last error to 0: note_failure takes GetLastError()
// before anything reads error_.
RealFileSystem::ThreadError::operator unsigned long() const {
  return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(TlsGetValue(error_slot)));
}

RealFileSystem::ThreadError& RealFileSystem::ThreadError::operator=(unsigned long code) {
  TlsSetValue(error_slot, reinterpret_cast<void*>(static_cast<std::uintptr_t>(code)));
  return *this;
}

std::string RealFileSystem::held_path(Folder folder) {
  const TablesLocked locked;
  const auto held = folder_paths_.find(folder);
  return held == folder_paths_.end() ? std::string() : held->second;
}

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
    return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND ? Kind::kMissing
                                                                            : Kind::kUnreachable;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::kFolder : Kind::kFile;
}

FileSystem::Kind RealFileSystem::entry_kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    note_failure();
    return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND ? Kind::kMissing
                                                                            : Kind::kUnreachable;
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
  return list_entries(path, false);
}

std::optional<std::vector<std::string>> RealFileSystem::list_entries(const std::string& path,
                                                                     bool files_only) {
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
    const bool file = (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                                 FILE_ATTRIBUTE_DEVICE)) == 0;
    if (name != L"." && name != L".." && (file || !files_only)) names.push_back(to_utf8(name));
  } while (FindNextFileW(search, &entry));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  if (!complete) note_failure();
  FindClose(search);
  if (!complete) return std::nullopt;
  return names;
}

namespace {

// The first max_bytes bytes of an open file, or all of a shorter one.
std::optional<std::string> read_handle(HANDLE file, std::size_t max_bytes) {
  std::string contents;
  char buffer[1 << 16];
  while (contents.size() < max_bytes) {
    const auto want = static_cast<DWORD>(std::min(sizeof buffer, max_bytes - contents.size()));
    DWORD got = 0;
    if (!ReadFile(file, buffer, want, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    contents.append(buffer, got);
  }
  return contents;
}

}  // namespace

std::optional<std::string> RealFileSystem::read_file(const std::string& path, std::size_t max_bytes) {
  Handle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::optional<std::string> contents = file.valid() ? read_handle(file.handle, max_bytes) : std::nullopt;
  if (!contents) note_failure();
  return contents;
}

std::optional<FileSystem::Reader> RealFileSystem::open_to_read(const std::string& path) {
  const HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    note_failure();
    return std::nullopt;
  }
  return reinterpret_cast<Reader>(file);
}

bool RealFileSystem::read_at(Reader reader, std::uint64_t offset, std::size_t size, std::string& into) {
  const std::size_t before = into.size();
  into.resize(before + size);
  char* const bytes = into.data() + before;
  std::size_t got = 0;
  while (got < size) {
    OVERLAPPED at = at_offset(offset + got);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1U << 20));
    DWORD read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(reader), bytes + got, want, &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      note_failure();
      into.resize(before);
      return false;
    }
    if (read == 0) break;
    got += read;
  }
  into.resize(before + got);
  return true;
}

void RealFileSystem::close_reader(Reader reader) { CloseHandle(reinterpret_cast<HANDLE>(reader)); }

std::optional<FileSystem::Reader> RealFileSystem::open_to_read_in(Folder folder, const std::string& name) {
  // The link itself where the name is one, to be refused below; a device
  // name (CON, NUL) opens the device, which is no disk file.
  const HANDLE file = CreateFileW(to_wide(path_in(held_path(folder), name)).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    note_failure();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    note_failure();
    return std::nullopt;
  }
  return reinterpret_cast<Reader>(file);
}

namespace {

// A file is written and read back in pieces of this size: each piece is
// read back while it is still in the processor's cache, and a page of any
// size costs the same memory.
constexpr std::size_t kPiece = std::size_t{256} << 10;

// Writes the bytes at this offset; a write that takes nothing counts as a
// full disk.
bool write_at(HANDLE file, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED at = at_offset(offset);
    DWORD taken = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &taken, &at)) return false;
    if (taken == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(taken);
    offset += taken;
  }
  return true;
}

// Whether the file holds these bytes at this offset; ERROR_IO_DEVICE where
// it holds others or fewer.
bool holds_at(HANDLE file, std::uint64_t offset, std::string_view bytes, std::vector<char>& buffer) {
  buffer.resize(bytes.size());
  std::size_t got = 0;
  while (got < bytes.size()) {
    OVERLAPPED at = at_offset(offset + got);
    DWORD read = 0;
    if (!ReadFile(file, buffer.data() + got, static_cast<DWORD>(bytes.size() - got), &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (read == 0) break;
    got += read;
  }
  if (got == bytes.size() && std::string_view(buffer.data(), got) == bytes) return true;
  SetLastError(ERROR_IO_DEVICE);
  return false;
}

// Whether the file ends at this offset.
bool ends_at(HANDLE file, std::uint64_t offset) {
  OVERLAPPED at = at_offset(offset);
  char byte = 0;
  DWORD read = 0;
  if (!ReadFile(file, &byte, 1, &read, &at)) return GetLastError() == ERROR_HANDLE_EOF;
  if (read == 0) return true;
  SetLastError(ERROR_IO_DEVICE);
  return false;
}

// Writes the bytes into a file made with this disposition, each piece read
// back as it is written.
bool write_whole(const std::wstring& path, DWORD disposition, std::string_view contents, bool& opened) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  opened = file.valid();
  if (!opened) return false;
  std::vector<char> buffer;
  for (std::size_t at = 0; at < contents.size(); at += kPiece) {
    const std::string_view piece = contents.substr(at, kPiece);
    if (!write_at(file.handle, at, piece) || !holds_at(file.handle, at, piece, buffer)) return false;
  }
  return ends_at(file.handle, contents.size()) && file.close();
}

}  // namespace

FileSystem::Made RealFileSystem::write_new_file(Folder folder, const std::string& name,
                                                std::string_view contents) {
  const std::string path = path_in(held_path(folder), name);
  bool opened = false;
  if (write_whole(to_wide(path), CREATE_NEW, contents, opened)) return Made::kMade;
  note_failure();
  if (opened) DeleteFileW(to_wide(path).c_str());  // made by this call, and cut short
  return error_ == ERROR_FILE_EXISTS ? Made::kAlreadyThere : Made::kFailed;
}

// A hard link where the volume has them (NTFS), a copy elsewhere (FAT, a
// network share, another volume).
bool RealFileSystem::link_document(const std::string& document, Folder folder, const std::string& alias) {
  const std::wstring from = to_wide(document);
  const std::wstring to = to_wide(path_in(held_path(folder), alias));
  return CreateHardLinkW(to.c_str(), from.c_str(), nullptr) != 0 ||
         CopyFileW(from.c_str(), to.c_str(), TRUE) != 0 || note_failure();
}

namespace {

// The identity of a file and its number of names, opened without following a
// link and without sharing anything away.
bool file_information(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool got = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return got;
}

}  // namespace

// A read-only alias cannot be deleted, and a hard link shares the document's
// attributes: the alias loses its read-only attribute for its removal, where
// it is the document itself or a copy with no other name, and the document
// gets its own attributes back.
bool RealFileSystem::remove_alias(Folder folder, const std::string& alias, const std::string& document) {
  const std::wstring wide_alias = to_wide(path_in(held_path(folder), alias));
  if (DeleteFileW(wide_alias.c_str())) return true;
  note_failure();
  const unsigned long why = error_;
  const std::wstring wide_document = to_wide(document);
  BY_HANDLE_FILE_INFORMATION of_alias{};
  BY_HANDLE_FILE_INFORMATION of_document{};
  if (why != ERROR_ACCESS_DENIED || !file_information(wide_alias, of_alias) ||
      (of_alias.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
    return false;
  const bool linked = file_information(wide_document, of_document) &&
                      of_alias.dwVolumeSerialNumber == of_document.dwVolumeSerialNumber &&
                      of_alias.nFileIndexHigh == of_document.nFileIndexHigh &&
                      of_alias.nFileIndexLow == of_document.nFileIndexLow;
  if (!linked && of_alias.nNumberOfLinks != 1) return false;  // another file's name: not the run's to change
  const DWORD attributes = of_alias.dwFileAttributes;
  if (!SetFileAttributesW(wide_alias.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return note_failure();
  const bool removed = DeleteFileW(wide_alias.c_str()) != 0 || note_failure();
  if (linked)
    SetFileAttributesW(wide_document.c_str(), attributes);
  else if (!removed)
    SetFileAttributesW(wide_alias.c_str(), attributes);
  return removed;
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

namespace {

// The lock: one byte far past the end of any marker, so that others may
// still read the file for its words while a run holds it.
constexpr DWORD kLockedByte = 0x7FFFFFFF;

bool lock_far_byte(HANDLE file) {
  OVERLAPPED at{};
  at.Offset = kLockedByte;
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

bool held_by_another(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;

// Whether the handle is open on a plain file on a disk: not a device, nor a
// link or a folder opened as itself.
bool is_plain_file(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & kNotPlain) == 0;
}

bool is_plain_file(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return is_plain_file(file, info);
}

// Whether other is open on the same plain file as one, by volume and file number.
bool same_file(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return GetFileInformationByHandle(one, &first) && GetFileInformationByHandle(other, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow &&
         (second.dwFileAttributes & kNotPlain) == 0;
}

HANDLE handle_of(FileSystem::Held held) { return reinterpret_cast<HANDLE>(held); }

// A held file is open with delete access, to be removed through its own
// handle, but shares neither writing nor deletion, so that no other process
// can change, rename or remove it; and it is locked as well, which a share
// honours.
constexpr DWORD kHolderAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
constexpr DWORD kHolderSharing = FILE_SHARE_READ;

void note_held(HANDLE file) {
  const TablesLocked locked;
  held_files.insert(file);
}

// Flushes the file at PATH through the handle that this process holds it
// by; nothing where this process holds no such file.
std::optional<bool> flush_held_file_at(const std::wstring& path) {
  Handle named(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!named.valid()) return std::nullopt;
  const TablesLocked locked;  // so that no other thread lets it go meanwhile
  for (const HANDLE held : held_files) {
    if (same_file(held, named.handle)) return FlushFileBuffers(held) != 0;
  }
  return std::nullopt;
}

// Who keeps this process from opening a file as a holder: a run holds it
// locked and shares reading, so that its lock can be seen; any other
// program that has it open so is none, and what it holds is not taken
// over while it does. ERROR_SHARING_VIOLATION either way.
FileSystem::Hold holder_of(const std::wstring& path) {
  Handle reader(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FileSystem::Hold hold = FileSystem::Hold::kFailed;
  if (reader.valid()) {
    if (!lock_far_byte(reader.handle)) {
      if (held_by_another(GetLastError())) hold = FileSystem::Hold::kHeldElsewhere;
    } else {
      OVERLAPPED at{};
      at.Offset = kLockedByte;
      UnlockFileEx(reader.handle, 0, 1, 0, &at);
    }
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return hold;
}

}  // namespace

FileSystem::Made RealFileSystem::make_held_file(Folder folder, const std::string& name,
                                                std::string_view contents, Held& held) {
  const std::string path = path_in(held_path(folder), name);
  const HANDLE file = CreateFileW(to_wide(path).c_str(), kHolderAccess, kHolderSharing, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    note_failure();
    return error_ == ERROR_FILE_EXISTS || error_ == ERROR_ALREADY_EXISTS ? Made::kAlreadyThere
                                                                         : Made::kFailed;
  }
  held = reinterpret_cast<Held>(file);
  const bool locked = lock_far_byte(file);
  if (!locked || !rewrite_held_file(held, contents)) {
    note_failure();
    const unsigned long why = error_;
    remove_on_close(file);  // made by this call: removed through its own handle
    CloseHandle(file);
    error_ = why;
    return locked ? Made::kFailed : Made::kNotLocked;
  }
  note_held(file);
  return Made::kMade;
}

// Opened once, never through a link, and held only where the handle shows a
// plain file with no other name: a second name of another file would have
// that file rewritten.
FileSystem::Hold RealFileSystem::hold_file(Folder folder, const std::string& name, Held& held) {
  const std::wstring wide = to_wide(path_in(held_path(folder), name));
  const HANDLE file = CreateFileW(wide.c_str(), kHolderAccess, kHolderSharing, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    note_failure();
    const auto why = static_cast<DWORD>(error_);
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) return Hold::kMissing;
    if (why == ERROR_SHARING_VIOLATION) {
      const Hold hold = holder_of(wide);
      note_failure();
      return hold;
    }
    // A folder opens only for backup semantics: refused as access.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    error_ = why;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotPlain) != 0 ? Hold::kNotAFile
                                                                                  : Hold::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!is_plain_file(file, info) || info.nNumberOfLinks > 1) {
    CloseHandle(file);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    note_failure();
    return Hold::kNotAFile;
  }
  if (!lock_far_byte(file)) {
    note_failure();
    CloseHandle(file);
    return held_by_another(static_cast<DWORD>(error_)) ? Hold::kHeldElsewhere : Hold::kNotLocked;
  }
  held = reinterpret_cast<Held>(file);
  note_held(file);
  return Hold::kHeld;
}

bool RealFileSystem::is_held_at(Held held, Folder folder, const std::string& name) {
  // Attributes alone can be read whatever the holder shares.
  Handle named(CreateFileW(to_wide(path_in(held_path(folder), name)).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!named.valid()) return note_failure();
  if (same_file(handle_of(held), named.handle)) return true;
  SetLastError(ERROR_FILE_INVALID);
  return note_failure();
}

bool RealFileSystem::rewrite_held_file(Held held, std::string_view contents) {
  const HANDLE file = handle_of(held);
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(file))
    return note_failure();
  while (!contents.empty()) {
    DWORD taken = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1 << 20));
    if (!WriteFile(file, contents.data(), size, &taken, nullptr)) return note_failure();
    if (taken == 0) {
      SetLastError(ERROR_DISK_FULL);
      return note_failure();
    }
    contents.remove_prefix(taken);
  }
  return true;
}

// Removed through the held handle, only while the name still leads to it:
// whatever another process puts at the name later stays, as the removal
// goes to the file and not to the name. Nobody else can rename or remove
// the file while it is held, so the name cannot change between the look
// and the removal.
bool RealFileSystem::remove_held_file(Held held, Folder folder, const std::string& name) {
  if (!is_held_at(held, folder, name)) {
    const bool gone = error_ == ERROR_FILE_NOT_FOUND;  // gone already, or another file now
    release(held);
    return gone;
  }
  const bool removed = remove_on_close(handle_of(held)) || note_failure();
  release(held);
  return removed;
}

void RealFileSystem::release(Held held) {
  {
    const TablesLocked locked;
    held_files.erase(handle_of(held));
  }
  CloseHandle(handle_of(held));
}

// Through the held folder's own handle, opened with READ_CONTROL for it.
std::optional<FileSystem::Owner> RealFileSystem::owner_of(Folder folder) {
  std::optional<Owner> owner = owner_of_folder(handle_of(folder));
  if (!owner) note_failure();
  return owner;
}

// A volume mounted in a folder, like a junction, makes it a reparse point
// with the mount point's tag, which FindFirstFile gives; a symbolic link has
// another. Either is a link to entry_kind.
bool RealFileSystem::is_mount_point_in(Folder folder, const std::string& name) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(to_wide(path_in(held_path(folder), name)).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return note_failure();
  FindClose(search);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         entry.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

// Open without delete sharing: no other process can rename, remove or
// replace the folder while the run works in it, so its path keeps leading
// to it, and calls go by path. With READ_CONTROL where the folder gives it,
// for owner_of: what does not give it to this user is no folder of the
// user's, and opens without it.
std::optional<FileSystem::Folder> RealFileSystem::open_folder(const std::string& path) {
  const std::wstring wide = to_wide(path);
  const auto open = [&wide](DWORD access) {
    return CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  };
  constexpr DWORD kListing = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
  HANDLE folder = open(kListing | READ_CONTROL);
  if (folder == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) folder = open(kListing);
  if (folder == INVALID_HANDLE_VALUE) {
    note_failure();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(folder, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(folder);
    SetLastError(ERROR_DIRECTORY);
    note_failure();
    return std::nullopt;
  }
  const auto held = reinterpret_cast<Folder>(folder);
  const TablesLocked locked;
  folder_paths_[held] = path;
  return held;
}

std::optional<FileSystem::Folder> RealFileSystem::open_folder_in(Folder folder, const std::string& name) {
  return open_folder(path_in(held_path(folder), name));
}

void RealFileSystem::close_folder(Folder folder) {
  {
    const TablesLocked locked;
    folder_paths_.erase(folder);
  }
  CloseHandle(handle_of(folder));
}

FileSystem::Kind RealFileSystem::kind_in(Folder folder, const std::string& name) {
  return entry_kind(path_in(held_path(folder), name));
}

std::optional<std::vector<std::string>> RealFileSystem::list_held(Folder folder) {
  return list_folder(held_path(folder));
}

std::optional<std::vector<std::string>> RealFileSystem::list_held_files(Folder folder) {
  return list_entries(held_path(folder), true);
}

// A link planted in place of a file is removed itself, never what it
// leads to.
bool RealFileSystem::remove_file_in(Folder folder, const std::string& name) {
  return DeleteFileW(to_wide(path_in(held_path(folder), name)).c_str()) != 0 || note_failure();
}

namespace {

// The volume's serial number and the file's number on it, which stay while
// the file lives, whatever its names. (ReFS numbers files in 128 bits, of
// which this is a part: XP has no call for the rest.)
FileSystem::Identity identity_from(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

std::optional<FileSystem::Identity> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return identity_from(information);
}

}  // namespace

// Opened once, never through a link, and removed through that handle only
// where it is the folder made: a folder put at the name since stays.
bool RealFileSystem::remove_folder_in(Folder folder, const std::string& name, const Identity& made) {
  Handle entry(CreateFileW(to_wide(path_in(held_path(folder), name)).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!entry.valid()) return note_failure();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(entry.handle, &info)) return note_failure();
  if (identity_from(info) != made || (info.dwFileAttributes & kNotPlain) != FILE_ATTRIBUTE_DIRECTORY) {
    SetLastError(ERROR_FILE_INVALID);
    return note_failure();
  }
  return remove_on_close(entry.handle) || note_failure();
}

std::optional<FileSystem::Identity> RealFileSystem::identity_of(std::intptr_t handle) {
  std::optional<Identity> identity = identity_of_handle(reinterpret_cast<HANDLE>(handle));
  if (!identity) note_failure();
  return identity;
}

std::optional<FileSystem::Identity> RealFileSystem::identity_in(Folder folder, const std::string& name) {
  return identity_at_path(path_in(held_path(folder), name), FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<FileSystem::Identity> RealFileSystem::identity_at(const std::string& path) {
  return identity_at_path(path, 0);
}

std::optional<FileSystem::Identity> RealFileSystem::identity_at_path(const std::string& path, DWORD flags) {
  Handle entry(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
  std::optional<Identity> identity = entry.valid() ? identity_of_handle(entry.handle) : std::nullopt;
  if (!identity) note_failure();
  return identity;
}

// XP has no call that tells where a junction leads: a folder given as one is
// refused when it is opened.
std::string RealFileSystem::resolved_path(const std::string& path) { return path; }

// Opened once, never through a link, and read only where the handle shows a
// plain file: a link or a folder swapped in for the file, or a device's
// name, is refused. Deletion is shared, as a run holds its marker with
// delete access, and another run reads whose it is.
std::optional<std::string> RealFileSystem::read_file_in(Folder folder, const std::string& name,
                                                        std::size_t max_bytes) {
  Handle file(CreateFileW(to_wide(path_in(held_path(folder), name)).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    note_failure();
    return std::nullopt;
  }
  if (!is_plain_file(file.handle)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    note_failure();
    return std::nullopt;
  }
  std::optional<std::string> contents = read_handle(file.handle, max_bytes);
  if (!contents) note_failure();
  return contents;
}

bool RealFileSystem::move_file_between(Folder from, const std::string& name, Folder to) {
  // On another volume by copying it there; of two callers only one moves it.
  return MoveFileExW(to_wide(path_in(held_path(from), name)).c_str(),
                     to_wide(path_in(held_path(to), name)).c_str(), MOVEFILE_COPY_ALLOWED) != 0 ||
         note_failure();
}

FileSystem::Made RealFileSystem::rename_in(Folder folder, const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING, an entry of that name in any case stays.
  const std::string place = held_path(folder);
  if (MoveFileExW(to_wide(path_in(place, from)).c_str(), to_wide(path_in(place, to)).c_str(), 0) != 0)
    return Made::kMade;
  note_failure();
  return error_ == ERROR_ALREADY_EXISTS || error_ == ERROR_FILE_EXISTS ? Made::kAlreadyThere : Made::kFailed;
}

// A folder for this user alone is made so, not changed after: no moment
// passes in which the rights it would inherit, as at a drive's root where
// every user may make folders, let another reach it.
FileSystem::Made RealFileSystem::make_folder_in(Folder folder, const std::string& name, Access access) {
  const std::string path = path_in(held_path(folder), name);
  if (access != Access::kUsersAlone) return make_folder(path);
  UsersAloneSecurity security;
  if (security.attributes() == nullptr) {
    note_failure();
    return Made::kFailed;
  }
  if (CreateDirectoryW(to_wide(path).c_str(), security.attributes())) return Made::kMade;
  note_failure();
  return error_ == ERROR_ALREADY_EXISTS ? Made::kAlreadyThere : Made::kFailed;
}

bool RealFileSystem::give_usual_access(Folder) { return true; }

// FlushFileBuffers takes a handle that may write: each file is opened so,
// never through a link, or where this process holds it (a run's marker,
// which shares no writing) flushed through its own handle. A read-only
// file, such as an alias that shares a read-only document's attributes, is
// passed over: nobody writes it. A file's entry in its folder goes to the
// disk with the file.
bool RealFileSystem::make_durable(Folder folder) {
  const std::string place = held_path(folder);
  const std::optional<std::vector<std::string>> names = list_entries(place, true);
  if (!names) return false;
  for (const std::string& name : *names) {
    const std::wstring path = to_wide(path_in(place, name));
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.valid()) {
      // A link or a folder put at the name since the listing is not the folder's file.
      if (is_plain_file(file.handle) && !FlushFileBuffers(file.handle)) return note_failure();
      continue;
    }
    const DWORD why = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (why == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0)
      continue;
    const std::optional<bool> flushed =
        why == ERROR_SHARING_VIOLATION ? flush_held_file_at(path) : std::nullopt;
    if (!flushed) SetLastError(why);
    if (!flushed.value_or(false)) return note_failure();
  }
  return true;
}
