// libFuzzer target: page file names made of arbitrary titles, each checked
// against the rules that make a name safe on both platforms, and the names
// of a document's pages (titles joined by NUL bytes) against the rules of
// telling them apart: every name is its title's, that told apart by the
// page's number (before the extension, for a device's name), or the
// number alone, and no two are one name on Windows.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "split/page_names.h"

namespace {

[[noreturn]] void fail(const char* rule, const std::string& name) {
  std::fprintf(stderr, "%s: '%s'\n", rule, name.c_str());
  std::abort();
}

// Valid UTF-8 by the plain rules: no overlong form, no surrogate, nothing
// past U+10FFFF; also the code points, into codes.
bool is_utf8(std::string_view text, std::vector<std::uint32_t>& codes) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80         ? 1
                               : (byte >> 5) == 6  ? 2
                               : (byte >> 4) == 14 ? 3
                               : (byte >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return false;
    std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    codes.push_back(code);
    at += length;
  }
  return true;
}

void check_safe(const std::string& name) {
  std::vector<std::uint32_t> codes;
  if (!is_utf8(name, codes)) fail("not UTF-8", name);
  if (name.size() > kMaxTitleNameBytes) fail("too long", name);
  for (const std::uint32_t code : codes) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) fail("a control", name);
    if (code < 0x80 &&
        std::string_view("<>:\"/\\|?*").find(static_cast<char>(code)) != std::string_view::npos)
      fail("a character Windows refuses", name);
    if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
        code == 0x200F)
      fail("a direction mark", name);
  }
  if (!name.empty() && (name.front() == ' ' || name.front() == '.')) fail("a blank or dot in front", name);
  if (!name.empty() && (name.back() == ' ' || name.back() == '.')) fail("a blank or dot at the end", name);
}

std::string number_of(std::int32_t page) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", page);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string name = name_of_title(input);
  check_safe(name);
  if (name_of_title(name) != name) fail("a safe name made safe again changes", name);

  std::vector<std::string> titles;
  for (std::size_t at = 0; titles.size() < 64;) {
    const std::size_t end = input.find('\0', at);
    titles.push_back(input.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::vector<std::int32_t> pages;
  for (std::size_t page = 1; page <= titles.size(); ++page) pages.push_back(static_cast<std::int32_t>(page));
  const std::vector<std::string> names = page_file_names(pages, titles);
  if (names.size() != pages.size()) std::abort();
  std::set<std::string> seen;
  std::set<std::string> numbers;
  for (const std::int32_t page : pages) numbers.insert(number_of(page));
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string& file = names[index];
    if (file.size() < 5 || file.substr(file.size() - 5) != ".djvu") fail("no .djvu", file);
    const std::string stem = file.substr(0, file.size() - 5);
    const std::string titled = name_of_title(titles[index]);
    const std::string number = number_of(pages[index]);
    const bool is_title = !titled.empty() && stem == titled;
    const std::size_t dot = titled.find('.');
    const bool told_apart =
        !titled.empty() && (stem == titled + " (" + number + ")" ||
                            (dot != std::string::npos && is_reserved_on_windows(titled) &&
                             stem == titled.substr(0, dot) + " (" + number + ")" + titled.substr(dot)));
    const bool is_number = stem == number;
    if (!is_title && !told_apart && !is_number) fail("neither its title nor its number", file);
    if (is_reserved_on_windows(stem)) fail("a device's name", file);
    if (!seen.insert(folded_name(stem)).second) fail("one name twice", file);
    if (numbers.count(folded_name(stem)) != 0 && stem != number) fail("another saved page's number", file);
  }
  return 0;
}
