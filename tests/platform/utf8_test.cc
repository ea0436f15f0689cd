/*
 * Checks decode_utf8, is_utf8 and encode_utf8 against a table of byte sequences that sit at the
 * edges of each encoded length and of the surrogate range, together with sequences each function
 * must refuse. It then checks is_utf8 on whole paths and decode_utf8 at an offset. decode_utf8
 * returns the code of the character and sets the number of bytes it used.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, DecodesEachCharacterAndRefusesOverlongFormsSurrogatesAndWhatLiesPastUnicode) {
  // Every refused sequence expects kNotUtf8 with a length of 1, so a decoder that fails steps past
  // exactly one byte, whatever the lead byte promised.
  const struct {
    const char* what;
    std::string bytes;
    char32_t code;  // of the character at the start
    std::size_t length;
  } cases[] = {
      {"ASCII", "a", 'a', 1},
      {"the last of two bytes", "\xdf\xbf", 0x7FF, 2},
      {"the first of three bytes", "\xe0\xa0\x80", 0x800, 3},
      {"a Cyrillic letter", "\xd0\xba", 0x43A, 2},
      {"the last before the surrogates", "\xed\x9f\xbf", 0xD7FF, 3},
      {"the first after them", "\xee\x80\x80", 0xE000, 3},
      {"the first of four bytes", "\xf0\x90\x80\x80", 0x10000, 4},
      {"the last of Unicode", "\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"a slash, overlong in two bytes", "\xc0\xaf", kNotUtf8, 1},
      {"overlong in two bytes", "\xc1\xbf", kNotUtf8, 1},
      {"overlong in three bytes", "\xe0\x9f\xbf", kNotUtf8, 1},
      {"overlong in four bytes", "\xf0\x8f\xbf\xbf", kNotUtf8, 1},
      {"the first surrogate", "\xed\xa0\x80", kNotUtf8, 1},
      {"the last surrogate", "\xed\xbf\xbf", kNotUtf8, 1},
      {"past U+10FFFF", "\xf4\x90\x80\x80", kNotUtf8, 1},
      {"a lead byte past U+10FFFF", "\xf5\x80\x80\x80", kNotUtf8, 1},
      {"a continuation byte alone", "\x80", kNotUtf8, 1},
      {"a character cut short", "\xe2\x82", kNotUtf8, 1},
      {"a character broken by ASCII",
       "\xe2\x82"
       "a",
       kNotUtf8, 1},
  };
  // Each case runs through all three functions, so decoding, the whole-text check and encoding
  // must agree on what is valid.
  for (const auto& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(decode_utf8(c.bytes, 0, length), c.code) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
    EXPECT_EQ(is_utf8(c.bytes), c.code != kNotUtf8) << c.what;
    // A refused sequence has no code to encode, so only valid cases reach the round trip.
    if (c.code == kNotUtf8) continue;
    std::string encoded;
    // The encoded bytes must equal the table's bytes exactly, which holds only if encode_utf8
    // writes the shortest form that decode_utf8 accepts.
    encode_utf8(c.code, encoded);
    EXPECT_EQ(encoded, c.bytes) << c.what;
  }
}

TEST(Utf8, TellsTextThatIsUtf8Throughout) {
  EXPECT_TRUE(is_utf8(""));
  EXPECT_TRUE(is_utf8("/books/\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0.djvu"));
  EXPECT_FALSE(is_utf8("/books/\xe9t\xe9.djvu"));  // Latin-1
  EXPECT_FALSE(
      is_utf8("/books/a\xc0\xaf"
              "b.djvu"));
  // A lead byte at the very end of the text, with nothing after it, makes the whole text fail.
  EXPECT_FALSE(is_utf8("/books/\xd0"));
  std::size_t length = 0;
  // Decoding starts at offset 1, past the 'a'. The length counts from there, so it is 2 and not 3.
  EXPECT_EQ(decode_utf8("a\xd0\xba", 1, length), 0x43AU);
  EXPECT_EQ(length, 2U);
}

}  // namespace
