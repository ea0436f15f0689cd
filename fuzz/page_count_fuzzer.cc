// libFuzzer target: the page-count reader on arbitrary file contents, read
// both in 512-byte and in 1-byte pieces, checked against the C library.
// For a number of at most 15 characters the count must be strtoll's value
// in the number's own base, clamped to 32 bits; there is no count exactly
// when the text holds only blanks before its end (the file's end or the
// first byte 1A).

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tool/memory_disk.h"
#include "tool/page_count_file.h"
#include "tool/text_reader.h"

namespace {

// The text a text-mode read sees: CR LF as LF, and nothing from the first 1A on.
std::string text_of(std::string_view contents) {
  std::string text;
  for (std::size_t i = 0; i < contents.size() && contents[i] != '\x1A'; ++i) {
    if (contents[i] == '\r' && i + 1 < contents.size() && contents[i + 1] == '\n') continue;
    text += contents[i];
  }
  return text;
}

// The base the count syntax gives the number at text: 16 after "0x" or
// "0X", 8 after any other leading 0, 10 otherwise; a sign may come first.
// strtoll's own base 0 is no oracle: with C23 (glibc 2.38 on, under
// _GNU_SOURCE) it also reads "0b" as a binary prefix, which the count syntax
// does not have: there "0b1" is the octal 0, followed by other text.
int base_of(const char* text) {
  if (*text == '+' || *text == '-') ++text;
  if (text[0] != '0') return 10;
  return text[1] == 'x' || text[1] == 'X' ? 16 : 8;
}

[[noreturn]] void report(const char* what, std::string_view contents, std::size_t read_size) {
  std::fprintf(stderr, "%s (read size %zu) for the %zu bytes:", what, read_size, contents.size());
  for (const char c : contents) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

void check(std::string_view contents, std::size_t read_size) {
  TextDisk disk(contents, read_size);
  TextReader reader(disk);
  reader.open_or_create("n.txt");
  const std::optional<std::int32_t> count = take_page_count(reader);

  const std::string text = text_of(contents);
  const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) {
    if (count) report("a count from blanks only", contents, read_size);
    return;
  }
  if (!count) report("no count from a text that is not blank", contents, read_size);

  const char* number = text.c_str() + start;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(number, &end, base_of(number));
  if (end - number > 15) return;  // the reader takes 15 characters only
  const long long clamped = std::clamp<long long>(value, INT32_MIN, INT32_MAX);
  if (*count != clamped) report("a count other than strtoll's", contents, read_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  check(contents, 512);
  check(contents, 1);
  return 0;
}
