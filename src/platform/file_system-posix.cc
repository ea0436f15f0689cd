// POSIX calls behind FileSystem.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_io-posix.h"

namespace {

// Closes the descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // Closes now, reporting whether the last writes made it.
  bool close() {
    const int result = ::close(fd);
    fd = -1;
    return result == 0;
  }
};

// A copy, for a folder on a file system without links (FAT on a USB stick).
bool copy_file(const std::string& from, int folder, const std::string& to) {
  Descriptor in(retry_if_interrupted([&] { return ::open(from.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (in.fd < 0) return false;
  Descriptor out(retry_if_interrupted([&] {
    return ::openat(folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }));
  if (out.fd < 0) return false;
  char buffer[1 << 16];
  bool copied = true;
  for (;;) {
    const ssize_t got = retry_if_interrupted([&] { return ::read(in.fd, buffer, sizeof buffer); });
    if (got < 0 || (got > 0 && !write_all(out.fd, {buffer, static_cast<std::size_t>(got)}))) {
      copied = false;
      break;
    }
    if (got == 0) break;
  }
  if (copied && out.close()) return true;
  // Made by this call and cut short: it goes, so that nothing at the
  // alias's name is left that is not the document's.
  const int why = errno;
  ::unlinkat(folder, to.c_str(), 0);
  errno = why;
  return false;
}

}  // namespace

namespace {

FileSystem::Kind kind_of_status(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return FileSystem::Kind::kFile;
  if (S_ISDIR(status.st_mode)) return FileSystem::Kind::kFolder;
  if (S_ISLNK(status.st_mode)) return FileSystem::Kind::kLink;
  return FileSystem::Kind::kOther;
}

// The names in a folder being read, without "." and ".."; nothing, with
// errno, where the reading fails.
std::optional<std::vector<std::string>> names_in(DIR* listing, bool files_only = false) {
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (files_only && entry->d_type != DT_REG) {
      // Where the file system does not tell the kind in the listing, a look.
      struct stat status {};
      const int saved = errno;
      if (entry->d_type != DT_UNKNOWN ||
          ::fstatat(::dirfd(listing), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(status.st_mode)) {
        errno = saved;
        continue;
      }
      errno = saved;
    }
    names.push_back(name);
  }
  if (errno != 0) return std::nullopt;
  return names;
}

// What a stat call tells: its result, and errno where it failed.
FileSystem::Kind kind_after(int stat_result, const struct stat& status) {
  if (stat_result == 0) return kind_of_status(status);
  return errno == ENOENT || errno == ENOTDIR ? FileSystem::Kind::kMissing : FileSystem::Kind::kUnreachable;
}

}  // namespace

namespace {

thread_local unsigned long thread_error = 0;

}  // namespace

RealFileSystem::ThreadError RealFileSystem::error_;

RealFileSystem::ThreadError::operator unsigned long() const { return thread_error; }

RealFileSystem::ThreadError& RealFileSystem::ThreadError::operator=(unsigned long code) {
  thread_error = code;
  return *this;
}

bool RealFileSystem::note_failure() {
  error_ = static_cast<unsigned long>(errno);
  return false;
}

std::string RealFileSystem::last_error() { return std::strerror(static_cast<int>(error_)); }

FileSystem::Kind RealFileSystem::kind_of(const std::string& path) {
  struct stat status {};
  const int result = ::stat(path.c_str(), &status);
  if (result != 0) note_failure();
  return kind_after(result, status);
}

FileSystem::Kind RealFileSystem::entry_kind(const std::string& path) {
  struct stat status {};
  const int result = ::lstat(path.c_str(), &status);
  if (result != 0) note_failure();
  return kind_after(result, status);
}

FileSystem::Made RealFileSystem::make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return Made::kMade;
  note_failure();
  return errno == EEXIST ? Made::kAlreadyThere : Made::kFailed;
}

std::optional<std::vector<std::string>> RealFileSystem::list_folder(const std::string& path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
  if (!folder) {
    note_failure();
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> names = names_in(folder.get());
  if (!names) note_failure();
  return names;
}

std::optional<std::string> RealFileSystem::read_open_file(int fd, std::size_t max_bytes) {
  std::string contents;
  char buffer[1 << 16];
  while (contents.size() < max_bytes) {
    const std::size_t want = std::min(sizeof buffer, max_bytes - contents.size());
    const ssize_t got = retry_if_interrupted([&] { return ::read(fd, buffer, want); });
    if (got < 0) {
      note_failure();
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

std::optional<std::string> RealFileSystem::read_file(const std::string& path, std::size_t max_bytes) {
  Descriptor file(retry_if_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (file.fd < 0) {
    note_failure();
    return std::nullopt;
  }
  return read_open_file(file.fd, max_bytes);
}

std::optional<FileSystem::Reader> RealFileSystem::open_to_read(const std::string& path) {
  const int fd = retry_if_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) {
    note_failure();
    return std::nullopt;
  }
  return fd;
}

bool RealFileSystem::read_at(Reader reader, std::uint64_t offset, std::size_t size, std::string& into) {
  const std::size_t before = into.size();
  into.resize(before + size);
  char* const bytes = into.data() + before;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t read =
        ::pread(static_cast<int>(reader), bytes + got, size - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) {
      note_failure();
      into.resize(before);
      return false;
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  into.resize(before + got);
  return true;
}

void RealFileSystem::close_reader(Reader reader) { ::close(static_cast<int>(reader)); }

std::optional<FileSystem::Reader> RealFileSystem::open_to_read_in(Folder folder, const std::string& name) {
  // Not blocking, so that a FIFO in its place cannot hold the run.
  Descriptor file(retry_if_interrupted([&] {
    return ::openat(static_cast<int>(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }));
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
    note_failure();
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    note_failure();
    return std::nullopt;
  }
  const int fd = file.fd;
  file.fd = -1;
  return fd;
}

namespace {

// A file is written and read back in pieces of this size: each piece is
// read back while it is still in the processor's cache, and a page of any
// size costs the same memory.
constexpr std::size_t kPiece = std::size_t{256} << 10;

// Whether the file holds these bytes at this offset; EIO where it holds
// others or fewer.
bool holds_at(int fd, std::uint64_t offset, std::string_view bytes, std::vector<char>& buffer) {
  buffer.resize(bytes.size());
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = retry_if_interrupted([&] {
      return ::pread(fd, buffer.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
    });
    if (read < 0) return false;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  if (got == bytes.size() && std::string_view(buffer.data(), got) == bytes) return true;
  errno = EIO;
  return false;
}

// Whether the file ends at this offset; EIO where it holds more.
bool ends_at(int fd, std::uint64_t offset) {
  char byte = 0;
  const ssize_t read =
      retry_if_interrupted([&] { return ::pread(fd, &byte, 1, static_cast<off_t>(offset)); });
  if (read == 0) return true;
  if (read > 0) errno = EIO;
  return false;
}

// Writes the bytes into a new file of a folder, each piece read back as it
// is written; a write that takes nothing (a full disk that reports no
// error) counts as ENOSPC.
bool write_whole(int folder, const std::string& name, std::string_view contents, bool& opened) {
  Descriptor file(retry_if_interrupted([&] {
    return ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0666);
  }));
  opened = file.fd >= 0;
  if (!opened) return false;
  std::vector<char> buffer;
  for (std::size_t at = 0; at < contents.size(); at += kPiece) {
    const std::string_view piece = contents.substr(at, kPiece);
    errno = ENOSPC;
    if (!write_all(file.fd, piece) || !holds_at(file.fd, at, piece, buffer)) return false;
  }
  return ends_at(file.fd, contents.size()) && file.close();
}

}  // namespace

FileSystem::Made RealFileSystem::write_new_file(Folder folder, const std::string& name,
                                                std::string_view contents) {
  const int fd = static_cast<int>(folder);
  bool opened = false;
  if (write_whole(fd, name, contents, opened)) return Made::kMade;
  note_failure();
  if (opened) ::unlinkat(fd, name.c_str(), 0);  // made by this call, and cut short
  return error_ == EEXIST ? Made::kAlreadyThere : Made::kFailed;
}

bool RealFileSystem::link_document(const std::string& document, Folder folder, const std::string& alias) {
  const int fd = static_cast<int>(folder);
  return ::symlinkat(document.c_str(), fd, alias.c_str()) == 0 ||
         ::linkat(AT_FDCWD, document.c_str(), fd, alias.c_str(), 0) == 0 || copy_file(document, fd, alias) ||
         note_failure();
}

// An alias goes as any file does, whatever the document's attributes.
bool RealFileSystem::remove_alias(Folder, const std::string&, const std::string&) { return false; }

std::string RealFileSystem::absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string folder(256, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return path;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder + (folder.back() == '/' ? "" : "/") + path;
}

namespace {

// A run's marker: others may not open it, and so can hold no lock on it.
constexpr mode_t kMarkerMode = 0600;

// An exclusive lock on the whole file for as long as the descriptor is open:
// an open-file-description lock, which NFSv4 also honours and which two
// descriptors of one process do not share; flock where the kernel lacks it.
// False with errno; EAGAIN or EWOULDBLOCK where another holds it.
bool lock_whole_file(int fd) {
#ifdef F_OFD_SETLK
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
  if (errno != EINVAL) {
    if (errno == EACCES) errno = EAGAIN;
    return false;
  }
#endif
  return retry_if_interrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
}

bool held_by_another(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// What kept lock_whole_file off the file.
enum class OtherLock { kNone, kRuns, kOthers };

// A run's lock is exclusive and on the whole file; any other (a reader's
// shared lock, a lock on a part) is some other program's, which must not
// pass for a live run. flock tells no more than whether a shared lock can
// be had too.
OtherLock other_lock_on(int fd) {
#ifdef F_OFD_GETLK
  struct flock found {};
  found.l_type = F_WRLCK;
  found.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &found) == 0) {
    if (found.l_type == F_UNLCK) return OtherLock::kNone;
    const bool whole = found.l_whence == SEEK_SET && found.l_start == 0 && found.l_len == 0;
    return found.l_type == F_WRLCK && whole ? OtherLock::kRuns : OtherLock::kOthers;
  }
  if (errno != EINVAL) return OtherLock::kRuns;
#endif
  if (retry_if_interrupted([&] { return ::flock(fd, LOCK_SH | LOCK_NB); }) != 0) return OtherLock::kRuns;
  ::flock(fd, LOCK_UN);
  return OtherLock::kOthers;
}

// A file without a name in the folder, where the kernel and the file
// system make one (O_TMPFILE); -1 with errno where they do not.
int open_unnamed_in(int folder) {
#ifdef O_TMPFILE
  return retry_if_interrupted(
      [&] { return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kMarkerMode); });
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// What an old kernel or a file system without unnamed files says: the
// file is then made by its name.
bool makes_no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives an unnamed file a name in the folder, never in place of an entry
// there (EEXIST): through /proc, as linking the descriptor itself
// (AT_EMPTY_PATH) needs a capability; by the descriptor where /proc is
// not mounted. ENOENT where neither can be done.
bool name_unnamed(int fd, int folder, const std::string& name) {
  std::string self = "/proc/self/fd/";
  self += std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

// The marker is locked and filled before it has a name, so that nobody
// ever finds it at its name unlocked or short; where no unnamed file can be
// made, it is made by its name and locked at once, as before.
FileSystem::Made RealFileSystem::make_held_file(Folder folder, const std::string& name,
                                                std::string_view contents, Held& held) {
  const int at = static_cast<int>(folder);
  Descriptor unnamed(open_unnamed_in(at));
  if (unnamed.fd < 0 && !makes_no_unnamed_files(errno)) {
    note_failure();
    return Made::kFailed;
  }
  if (unnamed.fd >= 0) {
    if (!lock_whole_file(unnamed.fd)) {
      note_failure();
      return Made::kNotLocked;
    }
    errno = ENOSPC;
    if (!write_all(unnamed.fd, contents)) {
      note_failure();
      return Made::kFailed;
    }
    if (name_unnamed(unnamed.fd, at, name)) {
      held = unnamed.fd;
      unnamed.fd = -1;
      return Made::kMade;
    }
    if (errno != ENOENT) {
      note_failure();
      return error_ == EEXIST ? Made::kAlreadyThere : Made::kFailed;
    }
    unnamed.close();
  }
  const int fd = retry_if_interrupted([&] {
    return ::openat(at, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kMarkerMode);
  });
  if (fd < 0) {
    note_failure();
    return error_ == EEXIST ? Made::kAlreadyThere : Made::kFailed;
  }
  if (!lock_whole_file(fd)) {
    note_failure();
    // Another caller took the lock between the making and the locking: the
    // file is its now, and stays. Otherwise it goes, as no lock can be had.
    const bool taken = held_by_another(static_cast<int>(error_));
    const unsigned long why = error_;
    if (!taken)
      remove_held_file(fd, folder, name);
    else
      ::close(fd);
    error_ = why;
    return taken ? Made::kAlreadyThere : Made::kNotLocked;
  }
  // Taken over in between by another caller, which may have removed it since.
  if (!is_held_at(fd, folder, name)) {
    ::close(fd);
    error_ = EEXIST;
    return Made::kAlreadyThere;
  }
  errno = ENOSPC;
  if (!write_all(fd, contents)) {
    note_failure();
    const unsigned long why = error_;
    remove_held_file(fd, folder, name);  // made by this call, held, and cut short
    error_ = why;
    return Made::kFailed;
  }
  held = fd;
  return Made::kMade;
}

FileSystem::Hold RealFileSystem::hold_file(Folder folder, const std::string& name, Held& held) {
  // Never through a link, and never blocked by a pipe planted at the name.
  Descriptor file(retry_if_interrupted([&] {
    return ::openat(static_cast<int>(folder), name.c_str(),
                    O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (file.fd < 0) {
    note_failure();
    if (error_ == ENOENT || error_ == ENOTDIR) return Hold::kMissing;
    return error_ == ELOOP || error_ == EISDIR || error_ == ENXIO ? Hold::kNotAFile : Hold::kFailed;
  }
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) {
    note_failure();
    return Hold::kFailed;
  }
  if (!S_ISREG(status.st_mode)) return Hold::kNotAFile;
  // A second name of another file (a hard link planted at the marker's
  // name) is no marker: locking or rewriting it would reach that file.
  if (status.st_nlink > 1) {
    error_ = EMLINK;
    return Hold::kNotAFile;
  }
  // A lock let go between the try and the look is tried for again, a few times.
  for (int tries = 0;; ++tries) {
    if (lock_whole_file(file.fd)) break;
    note_failure();
    if (!held_by_another(static_cast<int>(error_))) return Hold::kNotLocked;
    const OtherLock other = other_lock_on(file.fd);
    error_ = EAGAIN;
    if (other == OtherLock::kOthers) return Hold::kNotLocked;
    if (other == OtherLock::kRuns || tries == 3) return Hold::kHeldElsewhere;
  }
  held = file.fd;
  file.fd = -1;
  return Hold::kHeld;
}

bool RealFileSystem::is_held_at(Held held, Folder folder, const std::string& name) {
  struct stat of_held {};
  struct stat of_path {};
  if (::fstat(static_cast<int>(held), &of_held) != 0 ||
      ::fstatat(static_cast<int>(folder), name.c_str(), &of_path, AT_SYMLINK_NOFOLLOW) != 0)
    return note_failure();
  if (S_ISREG(of_path.st_mode) && of_path.st_dev == of_held.st_dev && of_path.st_ino == of_held.st_ino)
    return true;
  errno = ESTALE;
  return note_failure();
}

bool RealFileSystem::rewrite_held_file(Held held, std::string_view contents) {
  const int fd = static_cast<int>(held);
  // A name given to the held file since it was held would have its bytes
  // changed too: only a file of one name is rewritten.
  struct stat status {};
  if (::fstat(fd, &status) != 0) return note_failure();
  if (status.st_nlink != 1) {
    errno = status.st_nlink == 0 ? ENOENT : EMLINK;
    return note_failure();
  }
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return note_failure();
  // A marker that an older version left open to all is made private as it
  // is taken over, not before: a refused take-over changes nothing. A file
  // system without modes (FAT) keeps what it has.
  if ((status.st_mode & 07777) != kMarkerMode) ::fchmod(fd, kMarkerMode);
  errno = ENOSPC;
  return write_all(fd, contents) || note_failure();
}

bool RealFileSystem::remove_held_file(Held held, Folder folder, const std::string& name) {
  // Removed while still held, so that no other run takes it in between;
  // one that is gone already needs no removing.
  const bool removed = is_held_at(held, folder, name)
                           ? ::unlinkat(static_cast<int>(folder), name.c_str(), 0) == 0 || note_failure()
                           : error_ == ENOENT;
  release(held);
  return removed;
}

void RealFileSystem::release(Held held) { ::close(static_cast<int>(held)); }

namespace {

// Whether the folder's access ACL lets a user or group write in it beyond
// the owner and the user's own group. With an ACL the mode's group bits are
// its mask, which bounds every named entry; an ACL that cannot be read
// whole counts as letting others write.
bool acl_lets_others_write(int folder, const struct stat& status) {
  if ((status.st_mode & S_IWGRP) == 0) return false;
  constexpr char kAccessAcl[] = "system.posix_acl_access";
  const ssize_t listed = ::fgetxattr(folder, kAccessAcl, nullptr, 0);
  if (listed < 0) return errno != ENODATA && errno != ENOTSUP;  // none, or none that this file system keeps
  std::vector<unsigned char> acl(static_cast<std::size_t>(listed));
  const ssize_t size = ::fgetxattr(folder, kAccessAcl, acl.data(), acl.size());
  if (size < 0) return true;
  // A version, then entries of a tag, permissions and an id, little-endian.
  const auto number = [&](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int byte = bytes - 1; byte >= 0; --byte)
      value = value << 8 | acl[at + static_cast<std::size_t>(byte)];
    return value;
  };
  constexpr std::uint32_t kNamedUser = 0x02, kNamedGroup = 0x08, kWrite = 0x02;
  const auto length = static_cast<std::size_t>(size);
  if (length < 4 || (length - 4) % 8 != 0) return true;
  for (std::size_t entry = 4; entry < length; entry += 8) {
    const std::uint32_t tag = number(entry, 2);
    const std::uint32_t id = number(entry + 4, 4);
    if ((number(entry + 2, 2) & kWrite) == 0) continue;
    if ((tag == kNamedUser && id != ::geteuid()) || (tag == kNamedGroup && id != ::getegid())) return true;
  }
  return false;
}

}  // namespace

std::optional<FileSystem::Owner> RealFileSystem::owner_of(Folder folder) {
  const int fd = static_cast<int>(folder);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    note_failure();
    return std::nullopt;
  }
  if (status.st_uid != ::geteuid()) return Owner::kAnotherUser;
  // Others may rename or replace what a run makes in a folder they may
  // write in, unless it is sticky. A folder that its group may write in is
  // the user's where that group is the process's effective one: where each
  // user has a private group named after them (adduser's way, with umask
  // 002), every folder they make is group-writable, and that group holds
  // them alone; any other group is shared.
  const bool others_write = (status.st_mode & S_IWOTH) != 0 ||
                            ((status.st_mode & S_IWGRP) != 0 && status.st_gid != ::getegid()) ||
                            acl_lets_others_write(fd, status);
  return others_write && (status.st_mode & S_ISVTX) == 0 ? Owner::kOthersMayWrite : Owner::kUser;
}

bool RealFileSystem::is_mount_point_in(Folder folder, const std::string& name) {
  const int held = static_cast<int>(folder);
  // Looked at without mounting what an automounter would mount there.
  constexpr int kAsItIs = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx extended {};
  if (::statx(held, name.c_str(), kAsItIs, STATX_BASIC_STATS, &extended) == 0 &&
      (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
  // Where the kernel cannot tell (before Linux 5.8, or elsewhere), another
  // device than the held folder's; a bind mount within one file system passes.
  struct stat status {};
  struct stat parent {};
  return ::fstatat(held, name.c_str(), &status, kAsItIs) == 0 && ::fstat(held, &parent) == 0 &&
         status.st_dev != parent.st_dev;
}

namespace {

FileSystem::Identity identity_of_status(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileSystem::Identity> RealFileSystem::identity_of(std::intptr_t handle) {
  struct stat status {};
  if (::fstat(static_cast<int>(handle), &status) == 0) return identity_of_status(status);
  note_failure();
  return std::nullopt;
}

std::optional<FileSystem::Identity> RealFileSystem::identity_in(Folder folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(static_cast<int>(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
    return identity_of_status(status);
  note_failure();
  return std::nullopt;
}

std::optional<FileSystem::Identity> RealFileSystem::identity_at(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return identity_of_status(status);
  note_failure();
  return std::nullopt;
}

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::optional<FileSystem::Folder> RealFileSystem::open_folder(const std::string& path) {
  const int fd = retry_if_interrupted([&] { return ::open(path.c_str(), kFolderFlags); });
  if (fd < 0) {
    note_failure();
    return std::nullopt;
  }
  return fd;
}

std::optional<FileSystem::Folder> RealFileSystem::open_folder_in(Folder folder, const std::string& name) {
  const int fd =
      retry_if_interrupted([&] { return ::openat(static_cast<int>(folder), name.c_str(), kFolderFlags); });
  if (fd < 0) {
    note_failure();
    return std::nullopt;
  }
  return fd;
}

void RealFileSystem::close_folder(Folder folder) { ::close(static_cast<int>(folder)); }

FileSystem::Kind RealFileSystem::kind_in(Folder folder, const std::string& name) {
  struct stat status {};
  const int result = ::fstatat(static_cast<int>(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
  if (result != 0) note_failure();
  return kind_after(result, status);
}

std::optional<std::vector<std::string>> RealFileSystem::list_held(Folder folder) {
  return list_held_entries(folder, false);
}

std::optional<std::vector<std::string>> RealFileSystem::list_held_files(Folder folder) {
  return list_held_entries(folder, true);
}

std::optional<std::vector<std::string>> RealFileSystem::list_held_entries(Folder folder, bool files_only) {
  // A listing of its own, from the start, that leaves the held one open.
  const int copy = ::fcntl(static_cast<int>(folder), F_DUPFD_CLOEXEC, 0);
  DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
  if (listing == nullptr) {
    note_failure();
    if (copy >= 0) ::close(copy);
    return std::nullopt;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closed_at_the_end(listing, ::closedir);
  ::rewinddir(listing);
  std::optional<std::vector<std::string>> names = names_in(listing, files_only);
  if (!names) note_failure();
  return names;
}

bool RealFileSystem::remove_file_in(Folder folder, const std::string& name) {
  return ::unlinkat(static_cast<int>(folder), name.c_str(), 0) == 0 || note_failure();
}

bool RealFileSystem::remove_folder_in(Folder folder, const std::string& name, const Identity& made) {
  const std::optional<Identity> found = identity_in(folder, name);
  if (!found) return false;
  if (*found != made) {
    errno = ESTALE;
    return note_failure();
  }
  return ::unlinkat(static_cast<int>(folder), name.c_str(), AT_REMOVEDIR) == 0 || note_failure();
}

namespace {

// The names of a path, without empty ones and ".", in reverse order: the
// next one to walk is the last.
void push_names(std::string_view path, std::vector<std::string>& to_walk) {
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!name.empty() && name != ".") to_walk.emplace_back(name);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
}

std::string joined(const std::vector<std::string>& folders) {
  std::string path;
  for (const std::string& folder : folders) (path += '/') += folder;
  return path.empty() ? "/" : path;
}

// fs.protected_symlinks=1: a link in a sticky folder that others may write
// in is followed only where its owner is the follower or the folder's owner.
bool follows_link_in(const struct stat& link, const struct stat& folder) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return link.st_uid == ::geteuid() || (folder.st_mode & kShared) != kShared || link.st_uid == folder.st_uid;
}

constexpr int kMostLinks = 40;  // as the kernel follows

// What a link holds; its size as lstat tells it is only a first guess, as
// some file systems tell none.
std::optional<std::string> link_target(const std::string& link, const struct stat& status) {
  std::string target(std::max<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, 256), '\0');
  for (;;) {
    const ssize_t size = ::readlink(link.c_str(), target.data(), target.size());
    if (size < 0) return std::nullopt;
    if (static_cast<std::size_t>(size) < target.size()) {
      target.resize(static_cast<std::size_t>(size));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

// A walk of the path a name at a time, from the current folder where it is
// relative (an empty path is the current folder, as for absolute_path),
// that follows links as the kernel does with fs.protected_symlinks at 1,
// whatever the machine says: another user's link planted in /tmp never
// leads the run elsewhere. Where the walk cannot go on (that link, a
// missing name, more than 40 links), the path itself, whose open then
// refuses it.
std::string RealFileSystem::resolved_path(const std::string& path) {
  const std::string absolute = absolute_path(path);
  if (absolute.empty() || absolute[0] != '/') return path;
  std::vector<std::string> to_walk;
  push_names(absolute, to_walk);
  std::vector<std::string> walked;  // folders, none a link
  int links = 0;
  while (!to_walk.empty()) {
    const std::string name = std::move(to_walk.back());
    to_walk.pop_back();
    if (name == "..") {
      if (!walked.empty()) walked.pop_back();
      continue;
    }
    const std::string folder = joined(walked);
    const std::string entry = walked.empty() ? folder + name : folder + "/" + name;
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) return path;
    if (!S_ISLNK(status.st_mode)) {
      walked.push_back(name);
      continue;
    }
    struct stat of_folder {};
    if (++links > kMostLinks || ::lstat(folder.c_str(), &of_folder) != 0 ||
        !follows_link_in(status, of_folder))
      return path;
    const std::optional<std::string> target = link_target(entry, status);
    // Gone since the look, or empty: the kernel would not follow it either.
    if (!target || target->empty()) return path;
    if ((*target)[0] == '/') walked.clear();
    push_names(*target, to_walk);
  }
  return joined(walked);
}

std::optional<std::string> RealFileSystem::read_file_in(Folder folder, const std::string& name,
                                                        std::size_t max_bytes) {
  Descriptor file(retry_if_interrupted([&] {
    return ::openat(static_cast<int>(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }));
  if (file.fd < 0) {
    note_failure();
    return std::nullopt;
  }
  return read_open_file(file.fd, max_bytes);
}

bool RealFileSystem::move_file_between(Folder from, const std::string& name, Folder to) {
  const int source = static_cast<int>(from);
  const int target = static_cast<int>(to);
  if (::renameat(source, name.c_str(), target, name.c_str()) == 0) return true;
  if (errno != EXDEV) return note_failure();
  // Onto another file system: copied, then removed.
  Descriptor in(retry_if_interrupted(
      [&] { return ::openat(source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }));
  Descriptor out(in.fd < 0 ? -1 : retry_if_interrupted([&] {
    return ::openat(target, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }));
  if (in.fd < 0 || out.fd < 0) return note_failure();
  const std::optional<std::string> bytes = read_open_file(in.fd, SIZE_MAX);
  errno = ENOSPC;
  if (!bytes || !write_all(out.fd, *bytes) || !out.close()) {
    note_failure();
    ::unlinkat(target, name.c_str(), 0);
    return false;
  }
  return ::unlinkat(source, name.c_str(), 0) == 0 || note_failure();
}

FileSystem::Made RealFileSystem::rename_in(Folder folder, const std::string& from, const std::string& to) {
  const int held = static_cast<int>(folder);
  const auto failed = [this] {
    note_failure();
    return errno == EEXIST ? Made::kAlreadyThere : Made::kFailed;
  };
#ifdef RENAME_NOREPLACE
  if (::renameat2(held, from.c_str(), held, to.c_str(), RENAME_NOREPLACE) == 0) return Made::kMade;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return failed();
#endif
  // Where the file system cannot refuse to replace in the rename itself: a
  // second name, which cannot replace anything, then the first removed.
  if (::linkat(held, from.c_str(), held, to.c_str(), 0) == 0) {
    if (::unlinkat(held, from.c_str(), 0) == 0) return Made::kMade;
    note_failure();
    ::unlinkat(held, to.c_str(), 0);
    return Made::kFailed;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return failed();
  // Nor links (FAT): the name is looked for first. Only this run writes in
  // the folder it made.
  struct stat status {};
  if (::fstatat(held, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return failed();
  }
  if (errno != ENOENT || ::renameat(held, from.c_str(), held, to.c_str()) != 0) return failed();
  return Made::kMade;
}

FileSystem::Made RealFileSystem::make_folder_in(Folder folder, const std::string& name, Access access) {
  const mode_t mode = access == Access::kAsAnyNewFolder ? 0777 : 0700;
  if (::mkdirat(static_cast<int>(folder), name.c_str(), mode) == 0) return Made::kMade;
  note_failure();
  return errno == EEXIST ? Made::kAlreadyThere : Made::kFailed;
}

namespace {

// The process's umask, read as the program starts: reading it means
// setting it, which is safe only before any other thread makes files.
const mode_t users_umask = [] {
  const mode_t old = ::umask(077);
  ::umask(old);
  return old;
}();

}  // namespace

bool RealFileSystem::give_usual_access(Folder folder) {
  struct stat status {};
  const int fd = static_cast<int>(folder);
  if (::fstat(fd, &status) != 0) return note_failure();
  const mode_t usual = (status.st_mode & S_ISGID) | (0777 & ~users_umask);
  return ::fchmod(fd, usual) == 0 || note_failure();
}

bool RealFileSystem::make_durable(Folder folder) {
  // One call flushes every file of the file system, however many pages a
  // run wrote; then the folder's own entries, by fsync, which reports a
  // failed write of them where syncfs does not (before Linux 5.8). An
  // fdatasync of each file costs a journal commit and a flush of the
  // disk's cache each: on ext4, 0.26 s for 1000 pages and 8 to 30 s for
  // 10003, against syncfs' 0.01 s and 0.1 s, and more again while another
  // process writes.
  const int fd = static_cast<int>(folder);
  return (::syncfs(fd) == 0 && ::fsync(fd) == 0) || note_failure();
}
