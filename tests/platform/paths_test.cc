/*
 * Runs the path helpers in both the POSIX and the Windows style on any host. Each parameterized
 * case keeps its result for both styles in an InEachStyle, and in() picks the one for the style
 * GetParam gives. One table thus covers both styles and shows where they part, most often because
 * a backslash is a plain character in POSIX style. The last test is not parameterized and checks
 * the host's own rule for names that stay in a folder.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Shared by PrintTo and the instantiation's name generator, so failure messages and test names
// call a style the same.
const char* name_of(PathStyle style) { return style == PathStyle::kWindows ? "Windows" : "Posix"; }

}  // namespace

// How a failure names the style.
void PrintTo(PathStyle style, std::ostream* out) { *out << name_of(style); }

namespace {

// What a case gives in each style.
template <typename T>
struct InEachStyle {
  T posix;
  T windows;

  const T& in(PathStyle style) const { return style == PathStyle::kWindows ? windows : posix; }
};

// Every case runs in both styles on any platform: the Windows style is
// tested on Linux too, and the POSIX style under Wine.
class Paths : public testing::TestWithParam<PathStyle> {};

// A path, and what a function of one path gives of it in each style.
struct OnePathCase {
  std::string path;
  InEachStyle<std::string> result;
};

// Takes a function pointer so that each one-path helper runs through the same loop, with the path
// named on failure.
void expect_each(std::string (*function)(const std::string&, PathStyle),
                 const std::vector<OnePathCase>& cases, PathStyle style) {
  for (const OnePathCase& test : cases) {
    SCOPED_TRACE(test.path);
    EXPECT_EQ(function(test.path, style), test.result.in(style));
  }
}

// In POSIX style a backslash is no separator, so "C:\\" and "books" join as "C:\\/books". In
// Windows style a folder without a trailing separator gets a backslash, even after forward
// slashes.
TEST_P(Paths, JoinsANameToAFolderWithOneSeparator) {
  const struct {
    std::string folder;
    std::string name;
    InEachStyle<std::string> joined;
  } cases[] = {
      {"", "b.djvu", {"b.djvu", "b.djvu"}},
      {"/books", "b.djvu", {"/books/b.djvu", R"(/books\b.djvu)"}},
      {"/books/", "b.djvu", {"/books/b.djvu", "/books/b.djvu"}},
      {"/", "books", {"/books", "/books"}},
      {R"(C:\)", "books", {R"(C:\/books)", R"(C:\books)"}},
      {R"(C:\books)", "b.djvu", {R"(C:\books/b.djvu)", R"(C:\books\b.djvu)"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.folder + " and " + test.name);
    EXPECT_EQ(join_path(test.folder, test.name, GetParam()), test.joined.in(GetParam()));
  }
}

// Trailing and doubled separators are dropped before the parent is taken, but a root keeps its
// own. In Windows style "\\\\server\\share\\b.djvu" gives the share with its trailing separator,
// while POSIX style gives "//server/share".
TEST_P(Paths, GivesTheFolderThatHoldsAPathAndKeepsTheRoot) {
  expect_each(&parent_path,
              {
                  {"b.djvu", {"", ""}},
                  {"/books/b.djvu", {"/books", "/books"}},
                  {"/books//b.djvu//", {"/books", "/books"}},
                  {"/b.djvu", {"/", "/"}},
                  {"/", {"/", "/"}},
                  {"C:/books/b.djvu", {"C:/books", "C:/books"}},
                  {R"(books\b.djvu)", {"", "books"}},
                  {R"(C:\books\b.djvu)", {"", R"(C:\books)"}},
                  {R"(C:\b.djvu)", {"", R"(C:\)"}},
                  {R"(C:\)", {"", R"(C:\)"}},
                  {"C:b.djvu", {"", "C:"}},
                  {R"(\\server\share\b.djvu)", {"", R"(\\server\share\)"}},
                  {R"(\\server\share)", {"", R"(\\server\share)"}},
                  {"//server/share/b.djvu", {"//server/share", "//server/share/"}},
              },
              GetParam());
}

// In POSIX style a backslash path is one name, so it comes back whole; a root gives an empty name
// in the style that knows it as a root.
TEST_P(Paths, GivesTheLastNameOfAPathAndNoneForARoot) {
  expect_each(&file_name_of,
              {
                  {"b.djvu", {"b.djvu", "b.djvu"}},
                  {"/books/b.djvu", {"b.djvu", "b.djvu"}},
                  {"/books/b.djvu/", {"b.djvu", "b.djvu"}},
                  {"/", {"", ""}},
                  {R"(books\b.djvu\)", {R"(books\b.djvu\)", "b.djvu"}},
                  {R"(C:\books\b.djvu)", {R"(C:\books\b.djvu)", "b.djvu"}},
                  {R"(C:\)", {R"(C:\)", ""}},
                  {"C:b.djvu", {"C:b.djvu", "b.djvu"}},
                  {R"(\\server\share)", {R"(\\server\share)", ""}},
              },
              GetParam());
}

// Only a .djvu or .djv ending, in any case, is dropped: "b.djvu.pdf" keeps its name. In POSIX
// style "C:\\books\\.djvu" is one name that is more than its extension, so the ending goes, giving
// "C:\\books\\-pages".
TEST_P(Paths, PutsThePagesBesideTheDocumentWithoutItsExtension) {
  expect_each(&default_pages_folder,
              {
                  {"b.djvu", {"b-pages", "b-pages"}},
                  {"/books/b.djvu", {"/books/b-pages", "/books/b-pages"}},
                  {"/books/B.DJV", {"/books/B-pages", "/books/B-pages"}},
                  {"/books/b.djvu/", {"/books/b-pages", "/books/b-pages"}},
                  {"/books/b.djvu.pdf", {"/books/b.djvu.pdf-pages", "/books/b.djvu.pdf-pages"}},
                  // A name that is the extension alone keeps it.
                  {"/books/.djvu", {"/books/.djvu-pages", "/books/.djvu-pages"}},
                  {R"(C:\books\.djvu)", {R"(C:\books\-pages)", R"(C:\books\.djvu-pages)"}},
                  {R"(C:\books\b.djvu\)", {R"(C:\books\b.djvu\-pages)", R"(C:\books\b-pages)"}},
              },
              GetParam());
}

// Windows style folds only ASCII letters and treats both slashes as one, so "C:\\books" equals
// "c:/books". Each pair is also checked in reverse order to keep the comparison symmetric.
TEST_P(Paths, TellsTwoPathsOfOneFolderAsTheStyleComparesThem) {
  const struct {
    std::string a;
    std::string b;
    InEachStyle<bool> same;
  } cases[] = {
      {"/books/b-pages", "/books/b-pages", {true, true}},
      {"/books/b-pages//", "/books/b-pages", {true, true}},
      {"/books/a", "/books/b", {false, false}},
      {"/books", "/books/a", {false, false}},
      {"/BOOKS/B-Pages", "/books/b-pages", {false, true}},
      {R"(C:\books)", "c:/books", {false, true}},
      // Only the Latin letters are folded: É and é stay two names.
      {"/books/\xc3\x89", "/books/\xc3\xa9", {false, false}},
      // "//" begins a share's name on Windows.
      {"/", "//", {true, false}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.a + " and " + test.b);
    EXPECT_EQ(same_path(test.a, test.b, GetParam()), test.same.in(GetParam()));
    EXPECT_EQ(same_path(test.b, test.a, GetParam()), test.same.in(GetParam()));
  }
}

INSTANTIATE_TEST_SUITE_P(BothStyles, Paths, testing::Values(PathStyle::kPosix, PathStyle::kWindows),
                         [](const testing::TestParamInfo<PathStyle>& style) { return name_of(style.param); });

// The names that lead out of a document's folder on Linux or on Windows,
// whichever the host.
TEST(NamesInFolder, TellsNamesInTheDocumentsFolderFromNamesThatLeaveIt) {
  // These include a name whose bytes go beyond ASCII and a device-like base name, con.djvu.
  for (const char* name : {"p1.djvu", "p1.iff", "\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0.djvu", ".hidden",
                           "a..b", "page 1", "con.djvu"})
    EXPECT_TRUE(is_name_in_folder(name)) << name;
  // Names are rejected for being empty, made of only dots or only spaces, holding a separator of
  // either style, a drive or stream colon, or a control byte such as 0x01 or 0x7f.
  for (const char* name : {"", ".", "..", "...", ". .", " ", "../p1.djvu", "sub/p1.djvu", "sub\\p1.djvu",
                           "/etc/passwd", "C:p1.djvu", "p1.djvu:stream", "p1\x01.djvu", "p1\x7f"})
    EXPECT_FALSE(is_name_in_folder(name)) << name;
}

}  // namespace
