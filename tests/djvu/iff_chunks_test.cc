#include "djvu/iff_chunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "djvu/big_endian.h"

namespace {

// A chunk: id, big-endian size, data, and a pad byte after odd-sized data
// unless pad is false.
std::string chunk(const std::string& id, const std::string& data, bool pad = true) {
  std::string bytes = id + big_endian_bytes(static_cast<std::uint32_t>(data.size())) + data;
  if (pad && data.size() % 2 != 0) bytes += '\0';
  return bytes;
}

// The walk of bytes from `begin` on, a chunk at a time: "ID@OFFSET+SIZE"
// for each chunk, then how it ended.
std::string walked(const std::string& bytes, IffChunkWalk::AtSizeZero at_size_zero, std::size_t begin = 0) {
  IffChunkWalk chunks(begin, bytes.size(), at_size_zero);
  std::string walk;
  IffChunk found{};
  for (;;) {
    switch (chunks.next(bytes, found)) {
      case IffChunkWalk::Step::kChunk:
        walk += std::string(found.id) + "@" + std::to_string(found.offset) + "+" +
                std::to_string(found.size) + " ";
        break;
      case IffChunkWalk::Step::kEnd:
        return walk + "end";
      case IffChunkWalk::Step::kCutShort:
        return walk + "cut short";
      case IffChunkWalk::Step::kTooLarge:
        return walk + "too large";
    }
  }
}

TEST(IffChunkWalk, WalksChunksPaddedToAnEvenSizeAndTellsWhereTheyDoNotFit) {
  constexpr auto kGoOn = IffChunkWalk::AtSizeZero::kGoOn;
  constexpr auto kStop = IffChunkWalk::AtSizeZero::kStop;
  const std::string two = chunk("INFO", "abc") + chunk("Sjbz", "de");
  const struct {
    const char* what;
    std::string bytes;
    IffChunkWalk::AtSizeZero at_size_zero;
    std::string walk;
  } cases[] = {
      {"nothing", "", kGoOn, "end"},
      {"two chunks, the first padded", two, kGoOn, "INFO@0+3 Sjbz@12+2 end"},
      {"the last chunk's pad left out", chunk("INFO", "ab") + chunk("Sjbz", "cde", false), kGoOn,
       "INFO@0+2 Sjbz@10+3 end"},
      {"the last chunk's pad there", chunk("Sjbz", "cde"), kGoOn, "Sjbz@0+3 end"},
      {"a header cut short", two + "INFO", kGoOn, "INFO@0+3 Sjbz@12+2 cut short"},
      {"data past the end", two + chunk("INFO", "abcd").substr(0, 11), kGoOn, "INFO@0+3 Sjbz@12+2 too large"},
      {"a pad past the end of data that fits", chunk("INFO", "abc", false) + "x", kGoOn, "INFO@0+3 end"},
      {"a chunk of size 0 as any other", chunk("INFO", "") + two, kGoOn, "INFO@0+0 INFO@8+3 Sjbz@20+2 end"},
      {"a chunk of size 0 that ends the list", two + chunk("INFO", "") + chunk("Sjbz", "x"), kStop,
       "INFO@0+3 Sjbz@12+2 end"},
      {"the list's end, with a chunk of size 0 cut short after it", two + chunk("INFO", "") + "ab", kStop,
       "INFO@0+3 Sjbz@12+2 end"},
      {"a size past 32 bits' reach of the rest", "INFO\xff\xff\xff\xff", kGoOn, "too large"},
  };
  for (const auto& c : cases) EXPECT_EQ(walked(c.bytes, c.at_size_zero), c.walk) << c.what;
}

TEST(IffChunkWalk, WalksFromAnOffsetAndGivesOffsetsInTheWholeBytes) {
  const std::string bytes =
      "AT&TFORM" + big_endian_bytes(18) + "DJVU" + chunk("INFO", "abc") + chunk("Sjbz", "");
  EXPECT_EQ(walked(bytes, IffChunkWalk::AtSizeZero::kGoOn, 16), "INFO@16+3 Sjbz@28+0 end");
  EXPECT_EQ(walked(bytes, IffChunkWalk::AtSizeZero::kStop, 16), "INFO@16+3 end");
}

// A walk whose headers are read one at a time, as from a file: look() says
// what comes before a header is read, take() reads it.
TEST(IffChunkWalk, TakesHeadersReadOneAtATime) {
  const std::string bytes =
      chunk("INCL", "shared.djvi") + chunk("INFO", "abcd") + chunk("Sjbz", "abc", false);
  IffChunkWalk chunks(0, bytes.size(), IffChunkWalk::AtSizeZero::kStop);
  ASSERT_EQ(chunks.look(), IffChunkWalk::Step::kChunk);
  const std::string header = bytes.substr(0, kIffChunkHeaderSize);
  IffChunk found{};
  ASSERT_EQ(chunks.take(header, found), IffChunkWalk::Step::kChunk);
  EXPECT_EQ(found.id, "INCL");
  EXPECT_EQ(found.offset, 0U);
  EXPECT_EQ(found.data(), 8U);
  EXPECT_EQ(found.end(), 19U);
  EXPECT_EQ(chunks.at(), 20U);
  ASSERT_EQ(chunks.look(), IffChunkWalk::Step::kChunk);
  EXPECT_EQ(chunks.take("INFO" + big_endian_bytes(16), found), IffChunkWalk::Step::kTooLarge);
  ASSERT_EQ(chunks.take(bytes.substr(20, kIffChunkHeaderSize), found), IffChunkWalk::Step::kChunk);
  ASSERT_EQ(chunks.take(bytes.substr(32, kIffChunkHeaderSize), found), IffChunkWalk::Step::kChunk);
  // No further than the end, where the last pad is left out.
  EXPECT_EQ(chunks.at(), bytes.size());
  EXPECT_EQ(chunks.look(), IffChunkWalk::Step::kEnd);

  IffChunkWalk stopped(0, bytes.size(), IffChunkWalk::AtSizeZero::kStop);
  EXPECT_EQ(stopped.take("INFO" + big_endian_bytes(0), found), IffChunkWalk::Step::kEnd);
  EXPECT_EQ(stopped.look(), IffChunkWalk::Step::kEnd);

  // A header taken where none fits is not read: no size can wrap past the end.
  EXPECT_EQ(chunks.take("INFO" + big_endian_bytes(4), found), IffChunkWalk::Step::kEnd);
  IffChunkWalk short_of_a_header(0, kIffChunkHeaderSize - 1, IffChunkWalk::AtSizeZero::kStop);
  EXPECT_EQ(short_of_a_header.take("INFO" + big_endian_bytes(4), found), IffChunkWalk::Step::kCutShort);
  EXPECT_EQ(short_of_a_header.at(), 0U);
}

}  // namespace
