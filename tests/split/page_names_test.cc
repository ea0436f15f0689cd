/*
 * Checks how page titles become file names. A title is made safe for both Windows and other
 * platforms and cut to kMaxTitleNameBytes, Windows device names are recognized whatever their case
 * or extension, and names are compared after Windows-style case folding. Each page of a split then
 * gets a name that no other page's name equals once folded, with either a title or a number first.
 * expect_safe holds the rules every made name must meet, and both naming tests also check that a
 * run's folded names are all distinct.
 */
#include "split/page_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Every name is valid UTF-8 with no character that either platform refuses
// or hides, and fits.
void expect_safe(const std::string& name) {
  // The limit counts bytes, not letters, so a title of two-byte letters is cut at half as many
  // letters as an ASCII one.
  EXPECT_LE(name.size(), kMaxTitleNameBytes);
  EXPECT_EQ(name.find_first_of("<>:\"/\\|?*"), std::string::npos) << name;
  // Bytes below 0x20 and DEL are controls. The cast stops UTF-8 bytes, which are negative where
  // char is signed, from passing as controls.
  for (const char c : name) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << name;
  // An empty name is allowed, as for a title of dots or blanks alone, and front or back must not
  // be read from an empty string.
  if (!name.empty()) {
    // A blank or dot is never kept at either end: Windows drops trailing ones, and a leading dot
    // hides a file on Unix-like systems.
    EXPECT_NE(name.front(), ' ');
    EXPECT_NE(name.front(), '.');
    EXPECT_NE(name.back(), ' ');
    EXPECT_NE(name.back(), '.');
  }
  // folded_name passes bytes that are not UTF-8 through unchanged; a name
  // made of a title has none, so decoding and encoding again keeps it.
  EXPECT_EQ(folded_name(name).size(), folded_name(folded_name(name)).size());
}

TEST(NameOfTitle, MakesATitleANameThatBothPlatformsTake) {
  // Three hundred bytes of a is more than the limit, so the expected name is the limit's worth of
  // a.
  const std::string a300(300, 'a');
  std::string zhe150;  // ж, two bytes each
  // 150 letters of two bytes each make 300 bytes, cut to the limit in bytes.
  for (int i = 0; i < 150; ++i) zhe150 += "\xd0\xb6";
  const struct {
    const char* what;
    std::string title;
    std::string name;
  } cases[] = {
      {"Latin", "ii", "ii"},
      {"Cyrillic", "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1",
       "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1"},
      {"Greek", "\xce\x9a\xce\xb5\xcf\x86\xce\xac\xce\xbb\xce\xb1\xce\xb9\xce\xbf",
       "\xce\x9a\xce\xb5\xcf\x86\xce\xac\xce\xbb\xce\xb1\xce\xb9\xce\xbf"},
      {"CJK", "\xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0", "\xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0"},
      {"combining marks", "Cafe\xcc\x81 e\xcc\x88", "Cafe\xcc\x81 e\xcc\x88"},
      {"an emoji, beyond UTF-16's first plane", "\xf0\x9f\x93\x96 1", "\xf0\x9f\x93\x96 1"},
      {"what Windows refuses", "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"line breaks and tabs", "Part\nOne\r\n\tEnd", "Part One   End"},
      {"controls", std::string("bell\x07nul\0end", 12), "bell_nul_end"},
      {"a C1 control", "a\xc2\x85z", "a_z"},
      {"a mark that turns the text", "\xe2\x80\xaegpj.exe", "_gpj.exe"},
      {"blanks and dots around", "  .hidden. . ", "hidden"},
      {"bytes that are not UTF-8",
       "\xff\xfe"
       "abc\xd0",
       "__abc_"},
      {"a surrogate", "\xed\xa0\x80x", "___x"},
      {"an overlong slash", "\xc0\xaf", "__"},
      {"dots alone", "...", ""},
      {"blanks alone", "   ", ""},
      {"empty", "", ""},
      {"300 bytes", a300, std::string(kMaxTitleNameBytes, 'a')},
      {"150 Cyrillic letters", zhe150, zhe150.substr(0, kMaxTitleNameBytes)},
      {"a letter that would not fit whole", std::string(119, 'a') + "\xc3\xa9", std::string(119, 'a')},
      {"a letter whose mark would not fit", std::string(119, 'a') + "e\xcc\x81", std::string(119, 'a')},
      {"a blank left at the cut", std::string(119, 'a') + " x", std::string(119, 'a')},
  };
  // Each title must give exactly its expected name, and that name must also pass every rule of
  // expect_safe.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = name_of_title(c.title);
    EXPECT_EQ(name, c.name);
    expect_safe(name);
  }
}

// Device names match without regard to case, with any extension after a dot, and with blanks
// before that dot, as in nul .tar.gz.
TEST(NameOfTitle, KnowsTheNamesWindowsKeepsForDevicesWithAnyExtension) {
  for (const char* name : {"CON", "con", "Prn", "AUX", "NUL.txt", "nul .tar.gz", "COM1", "com9", "COM0",
                           "LPT5", "LPT\xc2\xb9", "COM\xc2\xb3", "CONIN$", "conout$.x"}) {
    EXPECT_TRUE(is_reserved_on_windows(name)) << name;
  }
  // Names that only begin or end like a device, add a digit as COM10 does, or lack one as a bare
  // COM does, are ordinary names; so is the empty name.
  for (const char* name :
       {"CONSOLE", "COM10", "COM", "LPT", "xNUL", "AUX-1", "PRN1", "NUL_", "COM\xc2\xb4", ""}) {
    EXPECT_FALSE(is_reserved_on_windows(name)) << name;
  }
}

// Folding must make upper and lower case equal in Latin, Cyrillic, Greek and accented letters
// alike.
TEST(NameOfTitle, FoldsCaseAsWindowsComparesNames) {
  const std::pair<const char*, const char*> same[] = {
      {"Preface", "PREFACE"},
      {"\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0",
       "\xd0\x93\xd0\x9b\xd0\x90\xd0\x92\xd0\x90"},              // Глава, ГЛАВА
      {"\xd1\x91\xd0\xb6", "\xd0\x81\xd0\x96"},                  // ёж, ЁЖ
      {"\xce\xb1\xce\xb2\xce\xac", "\xce\x91\xce\x92\xce\x86"},  // αβά, ΑΒΆ
      {"\xc3\xa0\xc3\xa9\xc5\x93", "\xc3\x80\xc3\x89\xc5\x92"},  // àéœ, ÀÉŒ
  };
  for (const auto& [a, b] : same) EXPECT_EQ(folded_name(a), folded_name(b)) << a << " " << b;
  EXPECT_NE(folded_name("e\xcc\x81"), folded_name("\xc3\xa9"));  // é composed or not: two names there too
  // Digits never fold together, so names that differ only in their numbers stay apart.
  EXPECT_NE(folded_name("0001"), folded_name("0002"));
}

// Pages, their titles, and the names they are given.
struct NamingCase {
  const char* what;
  // Page numbers start at 1 and the title of page p is titles[p - 1]. A page beyond the list has
  // no title: with two titles, page 5 has none.
  std::vector<std::int32_t> pages;
  std::vector<std::string> titles;
  // One expected name per page, in the order of pages.
  std::vector<std::string> names;
};

// A name is the safe title plus .djvu, or the four-digit page number where nothing of a title is
// left. Names that clash once folded all get their page number in parentheses, put before any
// extension: Index on pages 1 and 3 gives Index (0001).djvu and Index (0003).djvu. Device names
// get a number too, and a title equal to a saved page's number clashes with that page, but not
// with a page that is not saved.
TEST(PageFileNames, NamesEachPageAfterItsTitleAndTellsApartWhatWouldBeOneName) {
  // The title is cut to the limit before the number is added, so a name told apart this way may be
  // longer than the limit.
  const std::string long_title(300, 'x');
  const NamingCase cases[] = {
      {"titles and a page with none",
       {1, 2, 3, 4},
       {"i", "ii", "", "1"},
       {"i.djvu", "ii.djvu", "0003.djvu", "1.djvu"}},
      {"one title twice",
       {1, 2, 3},
       {"Index", "x", "Index"},
       {"Index (0001).djvu", "x.djvu", "Index (0003).djvu"}},
      {"titles that differ in case",
       {1, 2},
       {"Preface", "PREFACE"},
       {"Preface (0001).djvu", "PREFACE (0002).djvu"}},
      {"Cyrillic titles that differ in case",
       {1, 2},
       {"\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0", "\xd0\x93\xd0\x9b\xd0\x90\xd0\x92\xd0\x90"},
       {"\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 (0001).djvu",
        "\xd0\x93\xd0\x9b\xd0\x90\xd0\x92\xd0\x90 (0002).djvu"}},
      {"titles that become one name once safe",
       {1, 2},
       {"a/b", "a:b"},
       {"a_b (0001).djvu", "a_b (0002).djvu"}},
      {"a title that is another saved page's number",
       {1, 2, 3},
       {"0003", "", ""},
       {"0003 (0001).djvu", "0002.djvu", "0003.djvu"}},
      {"a title that is the number of a page not saved",
       {1, 2},
       {"0003", "", ""},
       {"0003.djvu", "0002.djvu"}},
      {"a page titled with its own number", {7}, {"", "", "", "", "", "", "0007"}, {"0007.djvu"}},
      {"devices' names, with any extension",
       {1, 2, 3, 4},
       {"CON", "nul.txt", "Con (1)", "PRN  .a.b"},
       {"CON (0001).djvu", "nul (0002).txt.djvu", "Con (1).djvu", "PRN   (0004).a.b.djvu"}},
      {"names told apart that are still one",
       {2, 3, 4},
       {"", "nul.x (0003)", "nul (0002).x", "nul (0002).x"},
       {"0002.djvu", "0003.djvu", "nul (0002).x (0004).djvu"}},
      {"titles with nothing left of them", {1, 2}, {"   ", "..."}, {"0001.djvu", "0002.djvu"}},
      {"a title that reads as a name told apart",
       {1, 2, 3},
       {"ii", "ii", "ii (0001)"},
       {"ii (0001).djvu", "ii (0002).djvu", "ii (0001) (0003).djvu"}},
      {"long titles, one twice",
       {1, 2},
       {long_title, long_title},
       {std::string(kMaxTitleNameBytes, 'x') + " (0001).djvu",
        std::string(kMaxTitleNameBytes, 'x') + " (0002).djvu"}},
      {"a page past the titles read", {2, 5}, {"a", "b"}, {"b.djvu", "0005.djvu"}},
      {"page 10000 on",
       {9999, 10000},
       std::vector<std::string>(10000, "p"),
       {"p (9999).djvu", "p (10000).djvu"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> names = page_file_names(c.pages, c.titles);
    EXPECT_EQ(names, c.names);
    // Besides matching the exact names, no two names may fold to one, since a case-insensitive
    // file system would take them for the same file; insert's second is false on a repeat.
    std::set<std::string> folded;
    for (const std::string& name : names) EXPECT_TRUE(folded.insert(folded_name(name)).second) << name;
  }
}

// The number first, then the title made safe as for --names=title; the
// number alone where nothing of a title is left. Numbers tell every page
// apart, so nothing else does.
TEST(NumberedPageFileNames, PutsEachPagesNumberBeforeItsTitle) {
  // As with titled names, the title is cut to the limit before the number is put in front.
  const std::string long_title(300, 'x');
  // No clash can arise here because a number leads every name, so Index and INDEX, or a device
  // name such as CON, stay as they are after it.
  const NamingCase cases[] = {
      {"titles and a page with none",
       {1, 2, 3},
       {"Preface", "", "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1"},
       {"0001 Preface.djvu", "0002.djvu", "0003 \xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1.djvu"}},
      {"what Windows refuses, a line break, blanks and dots around",
       {1, 2, 3},
       {"a/b: c?", "two\nlines", "  .hidden. "},
       {"0001 a_b_ c_.djvu", "0002 two lines.djvu", "0003 hidden.djvu"}},
      {"one title twice, in two cases, and a device's name",
       {4, 5, 6},
       {"", "", "", "CON", "Index", "INDEX"},
       {"0004 CON.djvu", "0005 Index.djvu", "0006 INDEX.djvu"}},
      {"a title that is another saved page's number", {1, 2}, {"0002", ""}, {"0001 0002.djvu", "0002.djvu"}},
      {"titles with nothing left of them", {1, 2}, {"   ", "..."}, {"0001.djvu", "0002.djvu"}},
      {"a long title", {1}, {long_title}, {"0001 " + std::string(kMaxTitleNameBytes, 'x') + ".djvu"}},
      {"a page past the titles read", {2, 5}, {"a", "b"}, {"0002 b.djvu", "0005.djvu"}},
      {"page 10000 on", {9999, 10000}, std::vector<std::string>(10000, "p"), {"9999 p.djvu", "10000 p.djvu"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> names = numbered_page_file_names(c.pages, c.titles);
    EXPECT_EQ(names, c.names);
    std::set<std::string> folded;
    for (const std::string& name : names) {
      EXPECT_TRUE(folded.insert(folded_name(name)).second) << name;
      // A leading number stops even a title such as CON from forming a device's name.
      EXPECT_FALSE(is_reserved_on_windows(name)) << name;
    }
  }
}

}  // namespace
