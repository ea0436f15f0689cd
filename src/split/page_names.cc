#include "split/page_names.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/utf8.h"
#include "tool/split_script_file.h"

namespace {

// What a character of a title becomes in a name: itself, or a stand-in.
char32_t character_for_name(char32_t code) {
  if (code == '\t' || code == '\n' || code == '\v' || code == '\f' || code == '\r') return ' ';
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  // Marks that turn the text's direction could make a name look like
  // another, its extension too.
  const bool direction_mark = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                              (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
  const bool refused_by_windows =
      code < 0x80 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(code)) != std::string_view::npos;
  if (code == kNotUtf8 || control || direction_mark || refused_by_windows) return '_';
  return code;
}

// Marks that belong to the character before them: a name is not cut
// between the two.
bool is_combining(char32_t code) {
  return (code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF) ||
         (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF) ||
         (code >= 0xFE20 && code <= 0xFE2F) || code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F);
}

bool is_blank_or_dot(char c) { return c == ' ' || c == '.'; }

// The lower-case letter of an upper-case one, for the scripts that
// folded_name knows.
char32_t lower_case(char32_t code) {
  if (code >= 'A' && code <= 'Z') return code + 0x20;
  if (code < 0x80) return code;
  if ((code >= 0xC0 && code <= 0xDE && code != 0xD7)) return code + 0x20;
  if (code == 0x178) return 0xFF;
  // Latin Extended-A: upper and lower case in pairs, the upper first.
  const bool even_pair = (code >= 0x100 && code <= 0x12F) || (code >= 0x132 && code <= 0x137) ||
                         (code >= 0x14A && code <= 0x177) || (code >= 0x460 && code <= 0x481) ||
                         (code >= 0x48A && code <= 0x4BF) || (code >= 0x4D0 && code <= 0x52F);
  if (even_pair) return code | 1;
  const bool odd_pair = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E) ||
                        (code >= 0x4C1 && code <= 0x4CE);
  if (odd_pair) return code % 2 == 1 ? code + 1 : code;
  if (code == 0x4C0) return 0x4CF;
  if (code >= 0x391 && code <= 0x3AB && code != 0x3A2) return code + 0x20;
  if (code == 0x386) return 0x3AC;
  if (code >= 0x388 && code <= 0x38A) return code + 0x25;
  if (code == 0x38C) return 0x3CC;
  if (code == 0x38E || code == 0x38F) return code + 0x3F;
  if (code >= 0x410 && code <= 0x42F) return code + 0x20;
  if (code >= 0x400 && code <= 0x40F) return code + 0x50;
  if (code >= 0xFF21 && code <= 0xFF3A) return code + 0x20;
  return code;
}

// A page's number as it names the page: "0007".
std::string number_of(std::int32_t page) { return std::string(format_page_number(page).view()); }

}  // namespace

std::string name_of_title(std::string_view title) {
  std::string name;
  std::vector<std::size_t> cuts;  // where the name may end: before a character that is no mark
  for (std::size_t at = 0; at < title.size();) {
    std::size_t length = 1;
    const char32_t code = character_for_name(decode_utf8(title, at, length));
    at += length;
    if (name.empty() && code < 0x80 && is_blank_or_dot(static_cast<char>(code))) continue;
    if (!is_combining(code)) cuts.push_back(name.size());
    encode_utf8(code, name);
  }
  cuts.push_back(name.size());
  if (name.size() > kMaxTitleNameBytes) {
    const auto fits = std::upper_bound(cuts.begin(), cuts.end(), kMaxTitleNameBytes);
    name.resize(fits == cuts.begin() ? 0 : *(fits - 1));
  }
  while (!name.empty() && is_blank_or_dot(name.back())) name.pop_back();
  return name;
}

bool is_reserved_on_windows(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper;
  for (const char c : base) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$")
    return true;
  if (upper.rfind("COM", 0) != 0 && upper.rfind("LPT", 0) != 0) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string folded_name(std::string_view name) {
  std::string folded;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = 1;
    const char32_t code = decode_utf8(name, at, length);
    if (code == kNotUtf8) {
      folded += name[at];
    } else {
      encode_utf8(lower_case(code), folded);
    }
    at += length;
  }
  return folded;
}

std::vector<std::string> page_file_names(const std::vector<std::int32_t>& pages,
                                         const std::vector<std::string>& titles) {
  struct Page {
    std::string stem;         // of its title; empty for a page with none
    std::string current;      // its name as it stands, without ".djvu"
    bool told_apart = false;  // its number follows its title
  };
  std::vector<Page> named(pages.size());
  // By each folded name, the pages that claim it: each saved page its
  // number (its file's name until it is renamed), a titled page its name.
  std::map<std::string, std::vector<std::size_t>> claims;
  std::vector<std::string> to_check;
  const auto claim = [&](const std::string& name, std::size_t index) {
    std::string key = folded_name(name);
    std::vector<std::size_t>& holders = claims[key];
    if (std::find(holders.begin(), holders.end(), index) == holders.end()) holders.push_back(index);
    to_check.push_back(std::move(key));
  };
  // The number follows the title; in a device's name, it follows what
  // comes before the first dot, which Windows alone looks at.
  const auto tell_apart = [&](std::size_t index) {
    Page& page = named[index];
    page.told_apart = true;
    const std::size_t end = is_reserved_on_windows(page.stem) ? page.stem.find('.') : std::string::npos;
    page.current = page.stem.substr(0, end) + " (" + number_of(pages[index]) + ")";
    if (end != std::string::npos) page.current += page.stem.substr(end);
    claim(page.current, index);
  };
  for (std::size_t index = 0; index < pages.size(); ++index) {
    const std::size_t title = static_cast<std::size_t>(pages[index]) - 1;
    Page& page = named[index];
    page.stem = title < titles.size() ? name_of_title(titles[title]) : "";
    page.current = number_of(pages[index]);
    claim(page.current, index);
    if (page.stem.empty()) continue;
    if (is_reserved_on_windows(page.stem)) {
      tell_apart(index);
    } else {
      page.current = page.stem;
      claim(page.current, index);
    }
  }
  // A name told apart holds its page's number, so it is nobody else's
  // number; where it meets a title that reads as it does, that is told
  // apart in turn. Each page is told apart once at most.
  while (!to_check.empty()) {
    const std::string key = std::move(to_check.back());
    to_check.pop_back();
    const std::vector<std::size_t> holders = claims[key];
    if (holders.size() < 2) continue;
    for (const std::size_t index : holders) {
      const Page& page = named[index];
      if (!page.stem.empty() && !page.told_apart && folded_name(page.current) == key) tell_apart(index);
    }
  }
  // Names told apart that are still one (titles made to read as each
  // other's names told apart) give way to the pages' numbers, which are
  // every page's own.
  std::map<std::string, int> uses;
  for (const Page& page : named) ++uses[folded_name(page.current)];
  for (std::size_t index = 0; index < named.size(); ++index) {
    if (uses[folded_name(named[index].current)] > 1) named[index].current = number_of(pages[index]);
  }
  std::vector<std::string> names;
  names.reserve(pages.size());
  for (std::size_t index = 0; index < named.size(); ++index) {
    // A page under its number keeps the name it was saved under.
    const std::string& current = named[index].current;
    names.push_back(current == number_of(pages[index]) ? std::string(page_file_name(pages[index]).view())
                                                       : current + std::string(kPageSuffix));
  }
  return names;
}

std::vector<std::string> numbered_page_file_names(const std::vector<std::int32_t>& pages,
                                                  const std::vector<std::string>& titles) {
  std::vector<std::string> names;
  names.reserve(pages.size());
  for (const std::int32_t page : pages) {
    const auto title = static_cast<std::size_t>(page) - 1;
    const std::string stem = title < titles.size() ? name_of_title(titles[title]) : "";
    names.push_back(stem.empty() ? std::string(page_file_name(page).view())
                                 : number_of(page) + " " + stem + std::string(kPageSuffix));
  }
  return names;
}
