/*
 * Decodes one UTF-8 character at a given byte position, rejecting overlong forms, surrogates and
 * values past U+10FFFF. Encodes a code point into one to four bytes. Checks a whole string by
 * stepping through it with the lengths the decoder reports.
 */
#include "platform/utf8.h"

char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t count = 0;
  char32_t value = 0;
  char32_t least = 0;
  // C0 and C1 could only start overlong two-byte forms, so this range begins at C2; least catches
  // longer overlong forms, e.g. E0 80 80 decodes to 0, below 0x800.
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3, value = lead & 0x07, least = 0x10000;
  } else {
    return kNotUtf8;
  }
  // at + count is the index of the last continuation byte, which must lie inside text.
  if (at + count >= text.size()) return kNotUtf8;
  for (std::size_t index = 1; index <= count; ++index) {
    if ((byte(at + index) & 0xC0) != 0x80) return kNotUtf8;
    value = value << 6 | (byte(at + index) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kNotUtf8;
  length = count + 1;
  return value;
}

void encode_utf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    if (decode_utf8(text, at, length) == kNotUtf8) return false;
    at += length;
  }
  return true;
}
