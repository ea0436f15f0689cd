/*
 * Formats page numbers and page file names into fixed arrays, with no heap allocation, and writes
 * each page's select and save lines to the script through a TextWriter. PageFileName builds on
 * format_page_number. Both entry writers use PageNumberText for the select line and page_file_name
 * for the save line. write_line joins the parts in a stack buffer and flushes once per line.
 */
#include "tool/split_script_file.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

PageNumberText::PageNumberText(std::int32_t page, std::size_t min_digits) {
  std::array<char, 11> digits{};
  const auto [end, error] = std::to_chars(digits.begin(), digits.end(), page);
  static_cast<void>(error);  // eleven characters hold any 32-bit value
  const auto digit_count = static_cast<std::size_t>(end - digits.begin());
  // Capping the width at the array's eleven characters keeps fill plus digit_count within the
  // array.
  const std::size_t width = std::min(min_digits, characters_.size());
  // For example, page 7 with min_digits 4 gives digit_count 1, fill 3 and "0007"; page 12345 gives
  // fill 0.
  const std::size_t fill = width > digit_count ? width - digit_count : 0;
  std::fill_n(characters_.begin(), fill, '0');
  std::copy(digits.begin(), end, characters_.begin() + static_cast<std::ptrdiff_t>(fill));
  length_ = fill + digit_count;
}

PageNumberText format_page_number(std::int32_t page) { return PageNumberText(page, 4); }

PageFileName::PageFileName(std::int32_t page) {
  const PageNumberText number = format_page_number(page);
  auto end = std::copy(number.view().begin(), number.view().end(), characters_.begin());
  end = std::copy(kPageSuffix.begin(), kPageSuffix.end(), end);
  length_ = static_cast<std::size_t>(end - characters_.begin());
}

PageFileName page_file_name(std::int32_t page) { return PageFileName(page); }

bool is_page_file_name(std::string_view name) {
  // A name shorter than four characters plus the suffix, such as "7.djvu", is rejected here.
  if (name.size() < 4 + kPageSuffix.size() || name.substr(name.size() - kPageSuffix.size()) != kPageSuffix)
    return false;
  return std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(kPageSuffix.size()),
                     [](char c) { return c >= '0' && c <= '9'; });
}

void open_split_script(TextWriter& script) { script.create_or_empty(kSplitScriptFileName); }

namespace {

// Hands the line to the script in one piece and flushes it, so that it
// reaches the file in one write request.
void write_line(TextWriter& script, std::initializer_list<std::string_view> parts) {
  // The longest line, a save line with an 11-character number, has 40.
  std::array<char, 48> line{};
  auto end = line.begin();
  for (const std::string_view part : parts) end = std::copy(part.begin(), part.end(), end);
  *end++ = '\n';
  // For example, page 7 gives "select 7\n" at 9 bytes, and the writer turns that line feed into CR
  // LF.
  script.write({line.data(), static_cast<std::size_t>(end - line.begin())});
  script.flush();
}

}  // namespace

void write_page_entry(TextWriter& script, std::int32_t page) {
  write_line(script, {"select ", PageNumberText(page).view()});
  // djvused takes "/" between names on every system.
  write_line(script, {"save-page-with  ", kOutputFolder, "/", page_file_name(page).view()});
}

void write_page_entry_in_output(TextWriter& script, std::int32_t page) {
  write_line(script, {"select ", PageNumberText(page).view()});
  write_line(script, {"save-page-with  ", page_file_name(page).view()});
}
