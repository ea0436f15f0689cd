#include "split/page_selection.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "messages/messages.h"

namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t begin = std::min(text.find_first_not_of(' '), text.size());
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(begin, end + 1 - begin);
}

// A page number: decimal digits alone, from 1 to INT32_MAX.
std::optional<std::int32_t> page_number(std::string_view text) {
  text = trimmed(text);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PageSelection> PageSelection::parse(std::string_view list, std::string& why) {
  PageSelection selection;
  selection.text_ = std::string(list);
  if (trimmed(list).empty()) {
    why = tr("the page list is empty");
    return std::nullopt;
  }
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = std::min(list.find(',', begin), list.size());
    const std::string_view part = list.substr(begin, comma - begin);
    const std::size_t dash = part.find('-');
    const std::optional<std::int32_t> first = page_number(part.substr(0, dash));
    std::optional<std::int32_t> last = first;
    if (dash != std::string_view::npos) {
      const std::string_view end = part.substr(dash + 1);
      last = trimmed(end).empty() ? std::optional<std::int32_t>(INT32_MAX) : page_number(end);
    }
    if (!first || !last) {
      if (trimmed(part).empty()) {
        // TRANSLATORS: %s is the page list as given, as in "1-3,,5".
        why = format_message(tr("an empty part in the page list %s"), {selection.text_});
      } else {
        why = format_message(
            // TRANSLATORS: a part of the page list, the whole list, and the
            // largest page number, as in "'x' in the page list 1,x is no
            // page number from 1 to 2147483647 nor a range of them".
            tr("'%s' in the page list %s is no page number from 1 to %s nor a range of them"),
            {trimmed(part), selection.text_, std::to_string(INT32_MAX)});
      }
      return std::nullopt;
    }
    selection.ranges_.push_back({std::min(*first, *last), std::max(*first, *last)});
    if (comma == list.size()) break;
    begin = comma + 1;
  }
  return selection;
}

void PageSelection::add(const PageSelection& more) {
  ranges_.insert(ranges_.end(), more.ranges_.begin(), more.ranges_.end());
  text_ += ',';
  text_ += more.text_;
}

std::vector<std::int32_t> PageSelection::pages_of(std::int32_t page_count) const {
  std::vector<bool> chosen(static_cast<std::size_t>(std::max(page_count, 0)) + 1, false);
  for (const Range& range : ranges_) {
    // 64 bits: a range may end at the largest 32-bit number.
    for (std::int64_t page = range.first; page <= std::min(range.last, page_count); ++page)
      chosen[static_cast<std::size_t>(page)] = true;
  }
  std::vector<std::int32_t> pages;
  for (std::int32_t page = 1; page <= page_count; ++page) {
    if (chosen[static_cast<std::size_t>(page)]) pages.push_back(page);
  }
  return pages;
}
