#include "split_script_text.h"

#include <algorithm>

#include "disk_interface.h"
#include "generator.h"
#include "page_count_file.h"
#include "split_script_file.h"
#include "text_reader.h"
#include "text_writer.h"

namespace {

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

// Serves one text as the file it reads; has no other file.
class TextDisk final : public DiskInterface {
 public:
  explicit TextDisk(std::string_view text) : rest_(text) {}

  std::optional<FileHandle> open_or_create_for_reading(const char*) override { return 1; }
  std::optional<FileHandle> create_or_empty_for_writing(const char*) override { return std::nullopt; }
  std::optional<std::size_t> read(FileHandle, char* buffer, std::size_t size) override {
    const std::size_t taken = std::min(size, rest_.size());
    rest_.copy(buffer, taken);
    rest_.remove_prefix(taken);
    return taken;
  }
  std::optional<std::size_t> write(FileHandle, const char*, std::size_t) override { return std::nullopt; }
  bool close(FileHandle) override { return true; }
  bool remove_file(const char*) override { return false; }

 private:
  std::string_view rest_;
};

}  // namespace

std::optional<std::int32_t> page_count_in_text(std::string_view text) {
  TextDisk disk(text);
  TextReader reader(disk);
  reader.open_or_create(kPageCountFileName);
  return take_page_count(reader);
}

std::string split_script_text(std::int32_t page_count) {
  StringDisk disk;
  {
    TextWriter script(disk);
    open_split_script(script);
    for_each_page(1, page_count, [&script](std::int32_t page) { write_page_entry(script, page); });
  }
  return disk.contents;
}
