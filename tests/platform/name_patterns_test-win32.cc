// Patterns expanded by the real Windows calls, in a folder of the test's own.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/name_patterns.h"
#include "platform/wide_text-win32.h"
#include "tool/scratch_directory.h"

namespace {

using Strings = std::vector<std::string>;

// The fixture also makes files that the listings must leave out: hidden.djvu and system.djvu by
// their attributes, and folder.djvu and books because they are folders.
class RealNamePatternsOnWindows : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // Names beyond ASCII are made through to_wide and the wide calls, so they land on disk as the
    // same names the patterns are later matched against.
    for (const char* name : {"Книга.djvu", "азбука.djvu", "Book.djvu", "atlas.djvu", "b1.djvu", "b22.djvu",
                             "notes.txt", "hidden.djvu", "system.djvu"})
      make_file(name);
    make_folder("folder.djvu");
    make_folder("books");
    make_file("books\\Глава.djvu");
    make_file("books\\x.djvu");
    set_attribute("hidden.djvu", FILE_ATTRIBUTE_HIDDEN);
    set_attribute("system.djvu", FILE_ATTRIBUTE_SYSTEM);
  }

  // CREATE_NEW fails when the name already exists, so a name listed twice stops the setup here.
  static void make_file(const std::string& name) {
    const HANDLE file = CreateFileW(to_wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    CloseHandle(file);
  }
  static void make_folder(const std::string& name) {
    ASSERT_TRUE(CreateDirectoryW(to_wide(name).c_str(), nullptr)) << name;
  }
  // Reading the attribute back makes a system that drops it fail here, rather than later as an
  // unexpected hidden.djvu or system.djvu in a listing.
  static void set_attribute(const std::string& name, DWORD attribute) {
    const std::wstring wide = to_wide(name);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), attribute)) << name;
    ASSERT_EQ(GetFileAttributesW(wide.c_str()) & attribute, attribute) << name << " kept no such attribute";
  }

  RealNamePatterns patterns;
};

// The "*" case shows that only plain files are listed: neither the two folders nor the hidden or
// system file appears. A pattern whose folder holds a wildcard, as "*\\x.djvu", is taken as a
// plain name.
TEST_F(RealNamePatternsOnWindows, GivesTheFilesThatDirListsInTheOrderOfTheirNamesInAnyCase) {
  const struct {
    std::string pattern;
    Strings names;
  } cases[] = {
      // In the order of the names in upper case: "азбука" before "Книга",
      // which the order of the characters alone would turn round.
      {"*.djvu", {"atlas.djvu", "b1.djvu", "b22.djvu", "Book.djvu", "азбука.djvu", "Книга.djvu"}},
      {"B*.DJVU", {"b1.djvu", "b22.djvu", "Book.djvu"}},
      {"b?.djvu", {"b1.djvu"}},
      {"*", {"atlas.djvu", "b1.djvu", "b22.djvu", "Book.djvu", "notes.txt", "азбука.djvu", "Книга.djvu"}},
      {"books\\*.djvu", {"books\\x.djvu", "books\\Глава.djvu"}},
      {"books/*", {"books/x.djvu", "books/Глава.djvu"}},
      {".\\books\\Г*", {".\\books\\Глава.djvu"}},
      {"folder.*", {}},
      {"*.none", {}},
      {"missing\\*.djvu", {}},
      // No pattern: the name as it is, whether there is a file or not.
      {"missing.djvu", {"missing.djvu"}},
      {"*\\x.djvu", {"*\\x.djvu"}},
  };
  // An ASSERT stops at the first pattern for which names_matching fails outright, which is not the
  // same as matching nothing.
  for (const auto& test : cases) {
    const std::optional<Strings> names = patterns.names_matching(test.pattern);
    ASSERT_TRUE(names) << test.pattern << ": " << patterns.last_error();
    EXPECT_EQ(*names, test.names) << test.pattern;
  }
}

// The folder part of an absolute pattern comes back character for character before each name; it
// is not made relative or normalized.
TEST_F(RealNamePatternsOnWindows, KeepsAFullPathAsTyped) {
  wchar_t current[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0U);
  const std::string folder = to_utf8(current) + "\\books\\";
  const std::optional<Strings> names = patterns.names_matching(folder + "*");
  ASSERT_TRUE(names) << patterns.last_error();
  EXPECT_EQ(*names, (Strings{folder + "x.djvu", folder + "Глава.djvu"}));
}

}  // namespace
