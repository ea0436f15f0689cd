// libFuzzer target: a directory (the DIRM chunk's contents) on any bytes.
// Where it is read, it lists as many files as its count says, each of a
// known kind, its ids and names whole strings; where it is not, it says why.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "djvu/big_endian.h"
#include "djvu/djvu_directory.h"
#include "oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view chunk(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::optional<Directory> directory = read_directory(chunk, why);
  if (!directory) {
    if (why.empty()) fail("refused without a reason");
    return 0;
  }
  if (!why.empty()) fail("read, with a reason not to");
  if (chunk.size() < 3 || directory->entries.size() != read_big_endian(chunk, 1, 2))
    fail("another number of files than the count");
  if (directory->bundled != ((static_cast<unsigned char>(chunk[0]) & 0x80) != 0))
    fail("bundled or not against its flag");
  for (const DirectoryEntry& entry : directory->entries) {
    if (entry.id.find('\0') != std::string::npos || entry.name.find('\0') != std::string::npos ||
        entry.title.find('\0') != std::string::npos)
      fail("a string that runs past its end");
    if (entry.size > 0xFFFFFF) fail("a size larger than its three bytes hold");
    if (!directory->bundled && entry.offset != 0) fail("an offset in an indirect directory");
  }
  return 0;
}
