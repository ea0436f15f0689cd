// libFuzzer target: the page list of --pages on arbitrary text, checked
// against a plain reading of its syntax: numbers from 1 to INT32_MAX and
// ranges of them ("3-9", "9-3", "12-"), joined by commas, blanks allowed
// around each number. The list is refused exactly when the plain reading
// refuses it, and otherwise chooses the same pages of a 64-page document.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "split/page_selection.h"

namespace {

constexpr std::int32_t kPageCount = 64;

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::optional<long long> number(std::string_view text) {
  text = without_blanks(text);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min<long long>(value * 10 + (c - '0'), 1LL << 40);  // past INT32_MAX, however long
  }
  if (value < 1 || value > INT32_MAX) return std::nullopt;
  return value;
}

std::optional<std::set<std::int32_t>> plain_reading(std::string_view list) {
  if (without_blanks(list).empty()) return std::nullopt;
  std::set<std::int32_t> pages;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view part = list.substr(0, comma);
    const std::size_t dash = part.find('-');
    const std::optional<long long> first = number(part.substr(0, dash));
    std::optional<long long> last = first;
    if (dash != std::string_view::npos) {
      const std::string_view end = part.substr(dash + 1);
      last = without_blanks(end).empty() ? std::optional<long long>(INT32_MAX) : number(end);
    }
    if (!first || !last) return std::nullopt;
    for (long long page = std::min(*first, *last); page <= std::min<long long>(std::max(*first, *last), kPageCount);
         ++page)
      pages.insert(static_cast<std::int32_t>(page));
    if (comma == std::string_view::npos) return pages;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::optional<PageSelection> selection = PageSelection::parse(list, why);
  const std::optional<std::set<std::int32_t>> expected = plain_reading(list);
  if (selection.has_value() != expected.has_value()) {
    std::fprintf(stderr, "'%s' is %s, but the plain reading %s it\n", list.c_str(),
                 selection ? "taken" : ("refused: " + why).c_str(), expected ? "takes" : "refuses");
    std::abort();
  }
  if (!selection) {
    if (why.empty()) std::abort();
    return 0;
  }
  const std::vector<std::int32_t> pages = selection->pages_of(kPageCount);
  if (pages != std::vector<std::int32_t>(expected->begin(), expected->end())) {
    std::fprintf(stderr, "'%s' chooses other pages than the plain reading\n", list.c_str());
    std::abort();
  }
  return 0;
}
