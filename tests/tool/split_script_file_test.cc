/*
 * Checks how the split script is named and written. format_page_number pads to four digits,
 * page_file_name appends .djvu, and is_page_file_name accepts exactly those names. Each page entry
 * is a select line and a save-page-with line, each offered as its own write. Opening the script
 * empties an earlier one, but a read-only script is neither written nor closed.
 */
#include "tool/split_script_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/virtual_file_system.h"

namespace {

using Strings = std::vector<std::string>;

// Opens the split script on the disk, writes the page's entry, and closes it.
void write_script_with_entry(VirtualFileSystem& disk, std::int32_t page) {
  // There is no explicit close: the TextWriter closes the file when it leaves scope, and the
  // contents checks in the callers rely on that.
  TextWriter script(disk);
  open_split_script(script);
  write_page_entry(script, page);
}

TEST(FormatPageNumber, FillsFourDigitsWithZerosAndWidensForLargerNumbers) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {1, "0001"},   {9, "0009"},    {10, "0010"},   {99, "0099"},     {100, "0100"},
      {999, "0999"}, {1000, "1000"}, {9999, "9999"}, {10000, "10000"}, {2147483647, "2147483647"},
  };
  for (const auto& [page, field] : cases) {
    EXPECT_EQ(format_page_number(page).view(), field) << "page " << page;
  }
}

// The one name of a page's file, which both programs give it, and the
// names a run takes for pages.
TEST(PageFileName, IsThePageNumberFieldThenDjvuAndNothingElseReadsAsOne) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {1, "0001.djvu"},
      {7, "0007.djvu"},
      {9999, "9999.djvu"},
      {10000, "10000.djvu"},
      {2147483647, "2147483647.djvu"},
  };
  for (const auto& [page, name] : cases) {
    EXPECT_EQ(page_file_name(page).view(), name) << "page " << page;
    // Every name that page_file_name makes must be accepted back, so the two functions cannot
    // drift apart.
    EXPECT_TRUE(is_page_file_name(name)) << name;
  }
  // Short fields, other suffixes, upper case, signs, spaces and letters in the field are all
  // rejected; a field of fewer than four digits is never a page name.
  for (const char* name : {"", ".djvu", "7.djvu", "007.djvu", "0007", "0007.djv", "0007.DJVU", "00a7.djvu",
                           "0007.djvu.djvu", "-007.djvu", "0007 .djvu", "document.djvu"})
    EXPECT_FALSE(is_page_file_name(name)) << name;
}

TEST(WritePageEntry, WritesTheSelectLineAndTheSaveLineEachInOneRequest) {
  const std::pair<std::int32_t, Strings> cases[] = {
      {7, {"select 7\r\n", "save-page-with  output/0007.djvu\r\n"}},
      {10, {"select 10\r\n", "save-page-with  output/0010.djvu\r\n"}},
      {9999, {"select 9999\r\n", "save-page-with  output/9999.djvu\r\n"}},
      {12345, {"select 12345\r\n", "save-page-with  output/12345.djvu\r\n"}},
  };
  for (const auto& [page, lines] : cases) {
    VirtualFileSystem disk;
    {
      TextWriter script(disk);
      open_split_script(script);
      write_page_entry(script, page);
      // Checked before the TextWriter closes, so each line must already have been written on its
      // own rather than held for the close.
      EXPECT_EQ(disk.writes_offered(kSplitScriptFileName), lines) << "page " << page << ", before the close";
    }
    EXPECT_EQ(disk.files[kSplitScriptFileName].contents, lines[0] + lines[1]);
  }
}

TEST(OpenSplitScript, EmptiesAnEarlierScriptButLeavesAReadOnlyOneAlone) {
  VirtualFileSystem disk;
  disk.add_file(kSplitScriptFileName, std::string(5000, 'x'));
  write_script_with_entry(disk, 1);
  EXPECT_EQ(disk.files[kSplitScriptFileName].contents, "select 1\r\nsave-page-with  output/0001.djvu\r\n");

  VirtualFileSystem read_only_disk;
  read_only_disk.add_file(kSplitScriptFileName, "old script", true);
  write_script_with_entry(read_only_disk, 1);
  EXPECT_EQ(read_only_disk.files[kSplitScriptFileName].contents, "old script");
  // The failed create is the only call: no write and no close follow it.
  EXPECT_EQ(read_only_disk.call_log(), Strings{"create script.txt"});
}

}  // namespace
