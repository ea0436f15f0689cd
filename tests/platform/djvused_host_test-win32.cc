// Where work folders go on Windows (and under Wine, whose drives C: and Z:
// are volumes of their own): the user's TEMP first where it shares the
// folder's volume, the drive's root, where every user may make folders,
// after it.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/djvused_host.h"
#include "platform/wide_text-win32.h"

namespace {

std::string temporary_folder() {
  std::wstring temporary(MAX_PATH + 1, L'\0');
  temporary.resize(GetTempPathW(static_cast<DWORD>(temporary.size()), temporary.data()));
  return to_utf8(temporary);
}

TEST(RealDjvusedHostOnWindows, PutsTheUsersTemporaryFolderFirstWhereItSharesTheVolume) {
  const std::string temporary = temporary_folder();
  ASSERT_GE(temporary.size(), 3U);
  ASSERT_EQ(temporary[1], ':');
  const std::string root = temporary.substr(0, 3);
  // A drive other than TEMP's: Z:, Wine's root, unless TEMP is there.
  const std::string other_root = temporary[0] == 'Z' || temporary[0] == 'z' ? "Y:\\" : "Z:\\";
  const struct {
    const char* label;
    std::string folder;
    std::vector<std::string> expected;
  } cases[] = {
      {"on TEMP's volume", root + "Books\\\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0-pages", {temporary, root}},
      {"on another drive", other_root + "Books\\book-pages", {other_root, temporary}},
      {"on a network share", "\\\\server\\books\\book-pages", {temporary}},
  };
  RealDjvusedHost host;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    EXPECT_EQ(host.places_for_work_folders(test.folder), test.expected);
  }
}

}  // namespace
