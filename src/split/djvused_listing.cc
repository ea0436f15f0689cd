#include "split/djvused_listing.h"

namespace {

// Takes the blanks, then the digits, at the front of text; their value,
// or nothing where there are none (or too many).
std::optional<std::int64_t> take_number(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::int64_t value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 12)
    value = value * 10 + (text[digits++] - '0');
  if (digits == 0 || (digits < text.size() && text[digits] >= '0' && text[digits] <= '9'))
    return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

// "  2 P       95  NAME": the page number, and NAME into rest.
std::optional<std::int64_t> page_line(std::string_view line, std::string_view& rest) {
  const std::optional<std::int64_t> page = take_number(line);
  if (!page || line.substr(0, 3) != " P ") return std::nullopt;
  line.remove_prefix(2);
  if (!take_number(line) || line.substr(0, 2) != "  ") return std::nullopt;
  rest = line.substr(2);
  return page;
}

// "     A       12  NAME": a file that is not a page (shared data, a
// thumbnail).
bool other_file_line(std::string_view line) {
  std::size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  if (blanks == 0 || blanks + 1 >= line.size() || line[blanks] < 'A' || line[blanks] > 'Z' ||
      line[blanks + 1] != ' ')
    return false;
  line.remove_prefix(blanks + 1);
  return take_number(line) && line.substr(0, 2) == "  ";
}

}  // namespace

std::optional<std::vector<std::string>> page_titles_in_listing(std::string_view listing,
                                                               std::int32_t page_count) {
  std::vector<std::string> names;  // each page's line after its size, and what goes on from it
  bool in_page = false;            // the last line listed a page
  bool listed_any = false;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest;
    const std::optional<std::int64_t> page = page_line(line, rest);
    if (page && *page == static_cast<std::int64_t>(names.size()) + 1) {
      names.emplace_back(rest);
      in_page = listed_any = true;
    } else if (other_file_line(line)) {
      in_page = false;
      listed_any = true;
    } else if (in_page) {
      names.back().append("\n").append(line);
    } else if (listed_any) {
      return std::nullopt;
    }
  }
  if (static_cast<std::int64_t>(names.size()) != page_count) return std::nullopt;
  std::vector<std::string> titles;
  titles.reserve(names.size());
  for (const std::string& name : names) {
    const std::size_t title = name.find(" T=");
    titles.push_back(title == std::string::npos ? "" : name.substr(title + 3));
  }
  return titles;
}
