#ifndef DJVU_SPLIT_SCRIPT_PAGE_SELECTION_H_
#define DJVU_SPLIT_SCRIPT_PAGE_SELECTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pages a call asks for, as a list of numbers and ranges joined by
// commas: "5", "3-9", "12-" (from 12 to the last page). A range may run
// either way ("9-3" is 3 to 9); a page named twice is one page.
class PageSelection {
 public:
  // The selection that LIST names; nothing where it is malformed, with
  // why() naming the part at fault.
  static std::optional<PageSelection> parse(std::string_view list, std::string& why);
  // Adds the pages of another list, given again: their union is chosen,
  // and the text joins the two lists with a comma.
  void add(const PageSelection& more);

  // The chosen pages that a document of PAGE_COUNT pages has, in ascending
  // order, each once.
  std::vector<std::int32_t> pages_of(std::int32_t page_count) const;
  // The list as it was given, for messages.
  const std::string& text() const { return text_; }

 private:
  struct Range {
    std::int32_t first;
    std::int32_t last;  // INT32_MAX: to the last page
  };
  std::vector<Range> ranges_;
  std::string text_;
};

#endif  // DJVU_SPLIT_SCRIPT_PAGE_SELECTION_H_
