#ifndef DJVU_SPLIT_SCRIPT_MEMORY_DISK_H_
#define DJVU_SPLIT_SCRIPT_MEMORY_DISK_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk_interface.h"

// The tool's streams on text in memory, for running the tool's own code
// where there is no file.

// Takes every write into one string; has no other file.
class StringDisk final : public DiskInterface {
 public:
  std::string contents;

  std::optional<FileHandle> open_or_create_for_reading(const char*) override { return std::nullopt; }
  std::optional<FileHandle> create_or_empty_for_writing(const char*) override {
    contents.clear();
    return 1;
  }
  std::optional<std::size_t> read(FileHandle, char*, std::size_t) override { return std::nullopt; }
  std::optional<std::size_t> write(FileHandle, const char* data, std::size_t size) override {
    contents.append(data, size);
    return size;
  }
  bool close(FileHandle) override { return true; }
  bool remove_file(const char*) override { return false; }
};

// Serves one text as the file it reads, in pieces of at most read_size
// bytes; has no other file.
class TextDisk final : public DiskInterface {
 public:
  explicit TextDisk(std::string_view text, std::size_t read_size = SIZE_MAX)
      : rest_(text), read_size_(read_size) {}

  std::optional<FileHandle> open_or_create_for_reading(const char*) override { return 1; }
  std::optional<FileHandle> create_or_empty_for_writing(const char*) override { return std::nullopt; }
  std::optional<std::size_t> read(FileHandle, char* buffer, std::size_t size) override {
    const std::size_t taken = std::min({size, read_size_, rest_.size()});
    rest_.copy(buffer, taken);
    rest_.remove_prefix(taken);
    return taken;
  }
  std::optional<std::size_t> write(FileHandle, const char*, std::size_t) override { return std::nullopt; }
  bool close(FileHandle) override { return true; }
  bool remove_file(const char*) override { return false; }

 private:
  std::string_view rest_;
  std::size_t read_size_;
};

#endif  // DJVU_SPLIT_SCRIPT_MEMORY_DISK_H_
