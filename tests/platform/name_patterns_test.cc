/*
 * Checks the name-pattern helpers that need no file system. It covers how a pattern splits into
 * its folder as typed and its last name, whether wildcards appear in that last name alone, and how
 * a folder's found entries become a sorted list of paths. listed_files puts the folder string it
 * is given, unchanged, before each kept name, as the split gives that folder.
 */
#include "platform/name_patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The split falls after the last slash, backslash or drive colon: "C:*.djvu" gives "C:" and
// "*.djvu", while "books\\" leaves an empty name.
TEST(PatternParts, SplitsWhereTheLastNameBeginsAsTyped) {
  const struct {
    std::string pattern;
    std::string folder;
    std::string name;
  } cases[] = {
      {"*.djvu", "", "*.djvu"},
      {"books\\*.djvu", "books\\", "*.djvu"},
      {"books/*.djvu", "books/", "*.djvu"},
      {"C:\\Мои книги\\?.djvu", "C:\\Мои книги\\", "?.djvu"},
      {"C:*.djvu", "C:", "*.djvu"},
      {"\\\\server\\share\\*", "\\\\server\\share\\", "*"},
      {"..\\a/b\\*.djv?", "..\\a/b\\", "*.djv?"},
      {"books\\", "books\\", ""},
      {"", "", ""},
  };
  for (const auto& test : cases) {
    const PatternParts parts = pattern_parts(test.pattern);
    EXPECT_EQ(parts.folder, test.folder) << test.pattern;
    EXPECT_EQ(parts.name, test.name) << test.pattern;
  }
}

// A ? or * before the last separator does not count: "bo?ks/book.djvu" and the "\\\\?\\" prefix
// both give false.
TEST(HasWildcards, LooksAtTheLastNameAlone) {
  for (const std::string pattern : {"*.djvu", "book?.djvu", "books\\*", "C:?", "*\\*.djvu", "a/b?"})
    EXPECT_TRUE(has_wildcards(pattern)) << pattern;
  for (const std::string name :
       {"book.djvu", "*\\book.djvu", "bo?ks/book.djvu", "\\\\?\\C:\\book.djvu", "", "-"})
    EXPECT_FALSE(has_wildcards(name)) << name;
}

// Entries with the third or fourth field true are dropped, as ".", "..", archive.djvu and
// desktop.djvu are. The rest are ordered by their upper-case form, so "10" comes before "9" and
// "ВТОРАЯ" before "ПЕРВАЯ".
TEST(ListedFiles, TakesFilesAsDirListsThemInTheOrderOfTheirNames) {
  const std::vector<FoundEntry> found = {
      {".", ".", true, false},
      {"..", "..", true, false},
      {"b.djvu", "B.DJVU", false, false},
      {"Вторая.djvu", "ВТОРАЯ.DJVU", false, false},
      {"A.djvu", "A.DJVU", false, false},
      {"archive.djvu", "ARCHIVE.DJVU", true, false},
      {"первая.djvu", "ПЕРВАЯ.DJVU", false, false},
      {"desktop.djvu", "DESKTOP.DJVU", false, true},
      {"a.djvu", "A.DJVU", false, false},
      {"10.djvu", "10.DJVU", false, false},
      {"9.djvu", "9.DJVU", false, false},
  };
  EXPECT_EQ(listed_files("books\\", found),
            (Strings{"books\\10.djvu", "books\\9.djvu", "books\\A.djvu", "books\\a.djvu", "books\\b.djvu",
                     "books\\Вторая.djvu", "books\\первая.djvu"}));
  EXPECT_EQ(listed_files("", {{"c", "C", false, false}, {"B", "B", false, false}}), (Strings{"B", "c"}));
  // Every entry is dropped here, so the result is empty, not an error.
  EXPECT_EQ(listed_files("C:", {{"x", "X", true, false}, {"y", "Y", false, true}}), Strings{});
}

}  // namespace
