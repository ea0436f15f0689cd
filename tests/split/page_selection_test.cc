/*
 * Checks PageSelection. parse reads a page list of comma-separated numbers and ranges into a
 * selection, or fills why and returns none. pages_of(count) turns the selection into the pages of
 * a document of count pages, in ascending order and each once. add merges another list into the
 * selection, and text gives back the lists as they were given.
 */
#include "split/page_selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Pages = std::vector<std::int32_t>;

// A reversed range counts as a forward one, an open range runs to the last page, and pages past
// the document are dropped. A list that chooses nothing, such as 12- for 9 pages, still parses.
TEST(PageSelection, ChoosesEachListedPageOnceInOrderWithinTheDocument) {
  const struct {
    const char* list;
    std::int32_t page_count;
    Pages pages;
  } cases[] = {
      {"5", 9, {5}},
      {"3-5", 9, {3, 4, 5}},
      {"7-", 9, {7, 8, 9}},
      {"5-3", 9, {3, 4, 5}},
      {"9,1,3-4,4,1-2", 9, {1, 2, 3, 4, 9}},
      {" 2 , 4 - 5 ", 9, {2, 4, 5}},
      {"8-12,20", 9, {8, 9}},
      {"12-", 9, {}},
      {"1-", 1, {1}},
      {"2147483647", 3, {}},
      {"2-2147483647", 3, {2, 3}},
      {"0003", 5, {3}},
  };
  for (const auto& test : cases) {
    std::string why;
    const std::optional<PageSelection> selection = PageSelection::parse(test.list, why);
    ASSERT_TRUE(selection) << test.list << ": " << why;
    EXPECT_EQ(selection->pages_of(test.page_count), test.pages) << test.list;
    // text keeps the list exactly as written, blanks and leading zeros included, not a normalized
    // form.
    EXPECT_EQ(selection->text(), test.list);
  }
}

// A list given again adds its pages: the union, in the document's order,
// each page once.
TEST(PageSelection, ChoosesThePagesOfEveryListGiven) {
  const struct {
    std::vector<const char*> lists;
    Pages pages;
    const char* text;
  } cases[] = {
      {{"5", "2-3"}, {2, 3, 5}, "5,2-3"},
      {{"7-", "1", "8"}, {1, 7, 8, 9}, "7-,1,8"},
      {{"3-4", "4-3"}, {3, 4}, "3-4,4-3"},
      {{"12-", "20"}, {}, "12-,20"},
  };
  for (const auto& test : cases) {
    std::string why;
    std::optional<PageSelection> selection = PageSelection::parse(test.lists[0], why);
    ASSERT_TRUE(selection) << why;
    // Later lists are added to the first in the order they were given.
    for (std::size_t index = 1; index < test.lists.size(); ++index) {
      const std::optional<PageSelection> more = PageSelection::parse(test.lists[index], why);
      ASSERT_TRUE(more) << why;
      selection->add(*more);
    }
    EXPECT_EQ(selection->pages_of(9), test.pages) << test.text;
    // text joins the lists with commas as given, so 3-4 and 4-3 both stay even though they choose
    // the same pages.
    EXPECT_EQ(selection->text(), test.text);
  }
}

// Refused are zero, signs, numbers past 2147483647, ranges of three parts, empty parts and
// separators other than commas; why quotes the faulty part and then the whole list.
TEST(PageSelection, RefusesAMalformedListNamingThePartAtFault) {
  const struct {
    const char* list;
    const char* why;
  } cases[] = {
      {"", "the page list is empty"},
      {"  ", "the page list is empty"},
      {"0", "'0' in the page list 0 is no page number"},
      {"abc", "'abc' in the page list abc is no page number"},
      {"1,3-x", "'3-x' in the page list 1,3-x is no page number"},
      {"-5", "'-5' in the page list -5 is no page number"},
      {"1,,2", "an empty part in the page list 1,,2"},
      {"4,", "an empty part in the page list 4,"},
      {"2147483648", "'2147483648' in the page list 2147483648 is no page number from 1 to 2147483647"},
      {"1-99999999999", "'1-99999999999' in the page list"},
      {"+3", "'+3' in the page list"},
      {"3-5-7", "'3-5-7' in the page list"},
      {"1;2", "'1;2' in the page list"},
  };
  for (const auto& test : cases) {
    std::string why;
    EXPECT_FALSE(PageSelection::parse(test.list, why)) << test.list;
    // Only the start of why is fixed, so wording after the quoted part may change without breaking
    // the test.
    EXPECT_EQ(why.substr(0, std::string(test.why).size()), test.why) << test.list;
  }
}

}  // namespace
