#include "split_script_text.h"

#include "disk_interface.h"
#include "generator.h"
#include "split_script_file.h"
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

}  // namespace

std::string split_script_text(std::int32_t page_count) {
  StringDisk disk;
  {
    TextWriter script(disk);
    open_split_script(script);
    for_each_page(1, page_count, [&script](std::int32_t page) { write_page_entry(script, page); });
  }
  return disk.contents;
}
