/*
 * Checks page_titles_in_listing. It takes what djvused prints for "n" then "ls", and the expected
 * page count, and returns one title per page, empty for a page that has none. It returns nullopt
 * where the listing does not account for exactly pages 1 to that count.
 */
#include "split/djvused_listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Titles = std::optional<std::vector<std::string>>;

// Listings as djvused prints them for "n" then "ls", on Linux and, with
// line ends of two bytes, on Windows.
TEST(DjvusedListing, ReadsEachPagesTitleFromDjvusedsListing) {
  // titles is the expected result for each listing: one string per page in page order, or nullopt
  // where the listing must be refused.
  const struct {
    const char* what;
    std::string listing;
    std::int32_t pages;
    Titles titles;
  } cases[] = {
      {"titles, Cyrillic too, and a page with none",
       "3\n   1 P       93  page-1.djvu\n   2 P       95  page-2.djvu T=ii\n"
       "   3 P       96  page-3.djvu T=\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1\n",
       3, std::vector<std::string>{"", "ii", "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1"}},
      {"shared data among the pages, Windows' line ends",
       "2\r\n   1 P      117  p1.djvu T=a\r\n     A       12  shared_anno.iff\r\n"
       "     I     2048  dict0001.iff\r\n   2 P      119  p2.djvu T=b\r\n",
       2, std::vector<std::string>{"a", "b"}},
      {"a title with line breaks and its own T=",
       "2\n   1 P       97  page-4.djvu T=a\nb T=c\n\n   2 P       98  x.djvu T= T=x\n", 2,
       std::vector<std::string>{"a\nb T=c\n", " T=x"}},
      {"names with blanks", "2\n   1 P       97  my page.djvu T=z\n   2 P       98  last one.djvu\n", 2,
       std::vector<std::string>{"z", ""}},
      {"no listing at all", "3\n", 3, std::nullopt},
      {"a page missing", "3\n   1 P  9  a\n   3 P  9  c\n", 3, std::nullopt},
      {"more pages than counted", "1\n   1 P  9  a\n   2 P  9  b\n", 1, std::nullopt},
      {"words where the listing should go on", "1\n     A  9  s\n*** some error\n   1 P  9  a\n", 1,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(page_titles_in_listing(c.listing, c.pages), c.titles);
  }
}

}  // namespace
