#ifndef DJVU_SPLIT_SCRIPT_BIG_ENDIAN_H_
#define DJVU_SPLIT_SCRIPT_BIG_ENDIAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Numbers as DjVu's chunks hold them: most significant byte first.

// The count bytes at `at`, which the caller has checked are there.
inline std::uint32_t read_big_endian(std::string_view bytes, std::size_t at = 0, std::size_t count = 4) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline std::string big_endian_bytes(std::uint32_t value, int count = 4) {
  std::string bytes;
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xFF);
  return bytes;
}

#endif  // DJVU_SPLIT_SCRIPT_BIG_ENDIAN_H_
