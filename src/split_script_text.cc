/*
 * Runs the tool's own page-count parser and script writer against memory instead of files: a
 * TextDisk serves the given text as "n.txt", and a StringDisk collects each byte the writer sends
 * to "script.txt".
 */
#include "split_script_text.h"

#include "generator.h"
#include "memory_disk.h"
#include "page_count_file.h"
#include "split_script_file.h"
#include "text_reader.h"
#include "text_writer.h"

std::optional<std::int32_t> page_count_in_text(std::string_view text) {
  TextDisk disk(text);
  TextReader reader(disk);
  // TextDisk opens any name, so this name only mirrors the real run.
  reader.open_or_create(kPageCountFileName);
  return take_page_count(reader);
}

namespace {

template <typename WriteEntry>
std::string script_text(std::int32_t page_count, WriteEntry write_entry) {
  StringDisk disk;
  {
    TextWriter script(disk);
    open_split_script(script);
    for_each_page(1, page_count, [&](std::int32_t page) { write_entry(script, page); });
  }
  return disk.contents;
}

}  // namespace

std::string split_script_text(std::int32_t page_count) { return script_text(page_count, write_page_entry); }

std::string split_script_text_in_output(std::int32_t page_count) {
  return script_text(page_count, write_page_entry_in_output);
}
