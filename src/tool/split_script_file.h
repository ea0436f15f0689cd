#ifndef DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_FILE_H_
#define DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tool/text_writer.h"

inline constexpr const char* kSplitScriptFileName = "script.txt";

// A page number as text; room for any 32-bit value.
class PageNumberText {
 public:
  explicit PageNumberText(std::int32_t page, std::size_t min_digits = 1);
  std::string_view view() const { return {characters_.data(), length_}; }

 private:
  std::array<char, 11> characters_{};
  std::size_t length_ = 0;
};

// The page-number field of a save line: four digits, zero-filled ("0007"),
// and from 10000 on as many as the page number has ("10000").
PageNumberText format_page_number(std::int32_t page);

// The folder, beside the script, that its save lines put the pages in.
inline constexpr std::string_view kOutputFolder = "output";
// What follows the number in a page file's name.
inline constexpr std::string_view kPageSuffix = ".djvu";

// A page file's name as text; room for any 32-bit page number.
class PageFileName {
 public:
  explicit PageFileName(std::int32_t page);
  std::string_view view() const { return {characters_.data(), length_}; }

 private:
  std::array<char, 16> characters_{};
  std::size_t length_ = 0;
};

// The name of the page's file: its page-number field, then kPageSuffix
// ("0007.djvu", "12345.djvu").
PageFileName page_file_name(std::int32_t page);

// Whether a name is one that page_file_name gives: four or more digits,
// then kPageSuffix.
bool is_page_file_name(std::string_view name);

// Creates the split script, or empties it. When that is refused the stream
// is failed, and every page entry written to it is dropped.
void open_split_script(TextWriter& script);

// Appends the select line and the save line for the page (1 or more), each
// flushed to the file as soon as it is complete.
void write_page_entry(TextWriter& script, std::int32_t page);

// The same entry for a djvused that works in the output folder itself: the
// save line names the page file alone ("save-page-with  0007.djvu").
void write_page_entry_in_output(TextWriter& script, std::int32_t page);

#endif  // DJVU_SPLIT_SCRIPT_SPLIT_SCRIPT_FILE_H_
