// POSIX calls behind FileSystem.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "file_system.h"
#include "posix_io-posix.h"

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
bool copy_file(const std::string& from, const std::string& to) {
  Descriptor in(retry_if_interrupted([&] { return ::open(from.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (in.fd < 0) return false;
  Descriptor out(retry_if_interrupted(
      [&] { return ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
  if (out.fd < 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = retry_if_interrupted([&] { return ::read(in.fd, buffer, sizeof buffer); });
    if (got < 0) return false;
    if (got == 0) break;
    if (!write_all(out.fd, {buffer, static_cast<std::size_t>(got)})) return false;
  }
  return out.close();
}

}  // namespace

FileSystem::Kind RealFileSystem::kind_of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Kind::kMissing : Kind::kOther;
  if (S_ISREG(status.st_mode)) return Kind::kFile;
  if (S_ISDIR(status.st_mode)) return Kind::kFolder;
  return Kind::kOther;
}

bool RealFileSystem::make_folder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

std::optional<std::vector<std::string>> RealFileSystem::list_folder(const std::string& path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
  if (!folder) return std::nullopt;
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (errno != 0) return std::nullopt;
  return names;
}

bool RealFileSystem::remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RealFileSystem::remove_folder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::optional<std::string> RealFileSystem::read_file(const std::string& path, std::size_t max_bytes) {
  Descriptor file(retry_if_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (file.fd < 0) return std::nullopt;
  std::string contents;
  char buffer[1 << 16];
  while (contents.size() < max_bytes) {
    const std::size_t want = std::min(sizeof buffer, max_bytes - contents.size());
    const ssize_t got = retry_if_interrupted([&] { return ::read(file.fd, buffer, want); });
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

bool RealFileSystem::write_file(const std::string& path, std::string_view contents) {
  Descriptor file(retry_if_interrupted(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }));
  if (file.fd < 0) return false;
  return write_all(file.fd, contents) && file.close();
}

bool RealFileSystem::link_document(const std::string& document, const std::string& alias) {
  return ::symlink(document.c_str(), alias.c_str()) == 0 || ::link(document.c_str(), alias.c_str()) == 0 ||
         copy_file(document, alias);
}

bool RealFileSystem::move_file(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  return errno == EXDEV && copy_file(from, to) && ::unlink(from.c_str()) == 0;
}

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
