/*
 * Tests read_page_count and delete_page_count_file on a VirtualFileSystem that can cut reads short
 * or refuse opens, reads, closes and removes. read_count starts each page count at kEarlierValue,
 * so a case that expects nullopt shows that nothing was stored. The tables fix the parsing rules.
 * Leading whitespace is skipped and a 0x1A byte ends the text. A leading 0 or 0x picks octal or
 * hexadecimal. Only the first fifteen characters after the whitespace are read, and values outside
 * the int32 range clamp. Each test also checks that the file is closed afterwards.
 */
#include "tool/page_count_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/virtual_file_system.h"

namespace {

using namespace std::string_literals;
using Fault = VirtualFileSystem::Fault;
using Operation = VirtualFileSystem::Operation;

constexpr std::int32_t kEarlierValue = 424242;  // what "no count" must leave alone
// kMin is written as -kMax - 1 because the literal 2147483648 does not fit in an int32, so
// -2147483648 would negate a wider type.
constexpr std::int32_t kMax = 2147483647;
constexpr std::int32_t kMin = -kMax - 1;

// Runs read_page_count on the disk, starting from kEarlierValue, and returns
// what the page count holds afterwards.
std::int32_t read_count(VirtualFileSystem& disk) {
  TextReader stream(disk);
  std::int32_t page_count = kEarlierValue;
  read_page_count(stream, page_count);
  return page_count;
}

struct CountCase {
  std::string content;
  std::optional<std::int32_t> count;  // nothing: no count is stored
};

// Worked examples: "010" is octal 8, and "08" stops at the 8, giving 0. "000000000000042" has
// fifteen characters and reads as octal 042, which is 34; one more zero pushes the 2 out, leaving
// octal 04. Text that is empty or only whitespace before the end or a 0x1A stores nothing; any
// other text that is not a number stores 0.
const CountCase kCountCases[] = {
    {"42", 42},
    {"  42\r\n", 42},
    {"\r\n\t 7 \r\n", 7},
    {"\v\f7", 7},
    {"+7", 7},
    {"-3", -3},
    {"-0", 0},
    {"010", 8},
    {"0777", 511},
    {"08", 0},
    {"0x1F", 31},
    {"0X1a", 26},
    {"+0x10", 16},
    {"-0x10", -16},
    {"0X", 0},
    {"0xg", 0},
    {"00x5", 0},
    {"12abc", 12},
    {"3.9", 3},
    {"1e3", 1},
    {"12 pages", 12},
    {"12\r\n34", 12},
    {"abc", 0},
    {"x5", 0},
    {"+", 0},
    {"-", 0},
    {"+-5", 0},
    {"- 5", 0},
    {"\xEF\xBB\xBF"s + "42", 0},
    {"\0\0"s, 0},
    {"", std::nullopt},
    {" \r\n\t \n", std::nullopt},
    {"\x1A"s + "42", std::nullopt},
    {"  \x1A"s + "42", std::nullopt},
    {"4\x1A"s + "2", 4},
    {"\r\x1A"s + "5", std::nullopt},
    {"2147483647", kMax},
    {"2147483648", kMax},
    {"-2147483648", kMin},
    {"-2147483649", kMin},
    {"-" + std::string(20, '9'), kMin},
    {std::string(20, '9'), kMax},
    {"0xFFFFFFFF", kMax},
    {"0" + std::string(12, '7'), kMax},
    {"000000000000042", 34},
    {"0000000000000042", 4},
    // The sign and the "0x" count among the fifteen characters.
    {"-0x" + std::string(12, '0') + "1", 0},
    {"  +" + std::string(14, '0') + "9", 0},
};

// Every case is read whole and then one byte per read, so that no rule
// depends on where the file's reads happen to end.
TEST(ReadPageCount, TakesTheFirstNumberByItsPrefixAndClampsIt) {
  for (const std::size_t read_size : {std::size_t{512}, std::size_t{1}}) {
    for (const CountCase& test : kCountCases) {
      SCOPED_TRACE(testing::Message()
                   << "content \"" << testing::PrintToString(test.content) << "\", reads of " << read_size);
      VirtualFileSystem disk;
      disk.add_file(kPageCountFileName, test.content);
      // Every read returns at most read_size bytes, however many the reader asks for.
      disk.fault_for = VirtualFileSystem::on_each(Operation::kRead,
                                                  [read_size](int) { return Fault::cut_short(read_size); });
      const std::int32_t page_count = read_count(disk);

      EXPECT_EQ(page_count, test.count.value_or(kEarlierValue));
      // The reader must close the file on every path, including when parsing stops early.
      EXPECT_FALSE(disk.is_open(kPageCountFileName));
      // Reading never writes back, so a count that was cut off or clamped leaves the file's bytes
      // as they were.
      EXPECT_EQ(disk.files[kPageCountFileName].contents, test.content) << "the file was changed";
    }
  }
}

// A missing count file is created with no contents and closed, and its empty text stores no count.
TEST(ReadPageCount, CreatesAMissingFileEmptyAndStoresNoCount) {
  VirtualFileSystem disk;
  const std::int32_t page_count = read_count(disk);

  EXPECT_EQ(page_count, kEarlierValue);
  ASSERT_TRUE(disk.exists(kPageCountFileName));
  EXPECT_EQ(disk.files[kPageCountFileName].contents, "");
  EXPECT_FALSE(disk.is_open(kPageCountFileName));
}

struct FailureCase {
  const char* what;
  std::string content;
  VirtualFileSystem::FaultPolicy fault_for;
  std::optional<std::int32_t> count;
};

// Each fault ends the text where it happens. A refused open or first read leaves empty text and no
// count. A second read refused after "12" keeps 12. A refused close still stores what was read.
TEST(ReadPageCount, TreatsRefusalsAndReadErrorsAsTheEndOfTheText) {
  const FailureCase cases[] = {
      {"open refused", "42", VirtualFileSystem::refuse_every(Operation::kOpen), std::nullopt},
      {"read error before the number", "  42", VirtualFileSystem::refuse_every(Operation::kRead),
       std::nullopt},
      {"read error inside the number", "1234",
       VirtualFileSystem::on_each(Operation::kRead,
                                  [](int n) { return n == 1 ? Fault::cut_short(2) : Fault::refuse(); }),
       12},
      {"close refused", "42", VirtualFileSystem::refuse_every(Operation::kClose), 42},
  };
  for (const FailureCase& test : cases) {
    SCOPED_TRACE(test.what);
    VirtualFileSystem disk;
    disk.add_file(kPageCountFileName, test.content);
    disk.fault_for = test.fault_for;
    const std::int32_t page_count = read_count(disk);

    EXPECT_EQ(page_count, test.count.value_or(kEarlierValue));
    // Even when the close is refused, the file must not count as open afterwards.
    EXPECT_FALSE(disk.is_open(kPageCountFileName));
  }
}

TEST(ReadPageCount, StoresNoCountForADirectory) {
  VirtualFileSystem disk;
  disk.add_directory(kPageCountFileName);
  const std::int32_t page_count = read_count(disk);

  EXPECT_EQ(page_count, kEarlierValue);
  // Opening a directory fails, and the log shows that no read or close follows.
  EXPECT_EQ(disk.call_log(), std::vector<std::string>{"open n.txt"});
}

// Exactly one remove call is made in every case, even for a missing file. A target that is
// read-only, a directory, or whose removal is refused simply remains.
TEST(DeletePageCountFile, RemovesTheFileUnlessThePlatformRefuses) {
  struct Case {
    const char* what;
    std::function<void(VirtualFileSystem&)> set_up;
    bool remains;
  };
  const Case cases[] = {
      {"ordinary file", [](VirtualFileSystem& disk) { disk.add_file(kPageCountFileName, "5"); }, false},
      {"read-only file", [](VirtualFileSystem& disk) { disk.add_file(kPageCountFileName, "5", true); }, true},
      {"directory", [](VirtualFileSystem& disk) { disk.add_directory(kPageCountFileName); }, true},
      {"deletion refused",
       [](VirtualFileSystem& disk) {
         disk.add_file(kPageCountFileName, "5");
         disk.fault_for = VirtualFileSystem::refuse_every(Operation::kRemove);
       },
       true},
      {"no such file", [](VirtualFileSystem&) {}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    VirtualFileSystem disk;
    test.set_up(disk);

    delete_page_count_file(disk);

    EXPECT_EQ(disk.exists(kPageCountFileName), test.remains);
    EXPECT_EQ(disk.call_log(), std::vector<std::string>{"remove n.txt"});
  }
}

}  // namespace
