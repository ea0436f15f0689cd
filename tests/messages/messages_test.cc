#include "messages/messages.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct FormatCase {
  std::string_view pattern;
  std::string_view expected;
};

// Each pattern filled with the values "a.djvu", "12" and "pages".
constexpr FormatCase kFormatCases[] = {
    {"%s: saved %s %s", "a.djvu: saved 12 pages"},
    {"%3$s, %2$s, %1$s", "pages, 12, a.djvu"},
    {"%2$s %s", "12 pages"},  // after %N$s, %s takes the one that follows
    {"100%% of %s", "100% of a.djvu"},
    {"%s%%", "a.djvu%"},
    {"no values", "no values"},
    {"", ""},
    // What is no directive stays as it is written.
    {"50% done: %s", "50% done: a.djvu"},
    {"%d and %5 and %1$d", "%d and %5 and %1$d"},
    {"ends in %", "ends in %"},
    // A value the call does not give is empty, never read past the list;
    // a number past any list's is no directive.
    {"%4$s|%s", "|"},
    {"%99999999999999999999$s", "%99999999999999999999$s"},
};

TEST(FormatMessageTest, FillsEachDirectiveAndLeavesTheRestAsWritten) {
  for (const FormatCase& tested : kFormatCases) {
    SCOPED_TRACE(tested.pattern);
    EXPECT_EQ(format_message(tested.pattern, {"a.djvu", "12", "pages"}), tested.expected);
  }
}

}  // namespace
