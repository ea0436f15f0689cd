#include "split/split_script_text.h"

#include "tool/generator.h"
#include "tool/memory_disk.h"
#include "tool/page_count_file.h"
#include "tool/split_script_file.h"
#include "tool/text_reader.h"
#include "tool/text_writer.h"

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

std::string split_script_text_of(const std::vector<std::int32_t>& pages, SavedIn saved_in) {
  StringDisk disk;
  {
    TextWriter script(disk);
    open_split_script(script);
    for (const std::int32_t page : pages) {
      if (saved_in == SavedIn::kOutput) {
        write_page_entry(script, page);
      } else {
        write_page_entry_in_output(script, page);
      }
    }
  }
  return disk.contents;
}
