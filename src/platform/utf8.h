#ifndef DJVU_SPLIT_SCRIPT_UTF8_H_
#define DJVU_SPLIT_SCRIPT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

// What decode_utf8 gives for a byte that starts no character.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character that starts at text[at] (at < text.size()), and its length
// in bytes; kNotUtf8 and 1 for a byte that starts none. UTF-8 as Unicode
// has it: overlong forms, surrogates and what lies past U+10FFFF are none.
char32_t decode_utf8(std::string_view text, std::size_t at, std::size_t& length);

// Whether the bytes are UTF-8 throughout, as decode_utf8 reads it.
bool is_utf8(std::string_view text);

// Appends a character (no surrogate, at most U+10FFFF) in UTF-8.
void encode_utf8(char32_t code, std::string& out);

#endif  // DJVU_SPLIT_SCRIPT_UTF8_H_
