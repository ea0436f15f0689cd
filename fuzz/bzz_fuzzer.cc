// libFuzzer target: BZZ decoding on any bytes. What it gives is never more
// than it was allowed, the same each time, and the same with a larger
// allowance, as the allowance only bounds the work.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "djvu/bzz_decoder.h"
#include "oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte sets the allowance: up to 64 KiB, in steps of 256.
  const std::size_t allowed = std::size_t{data[0]} * 256;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<std::string> bytes = decode_bzz(stream, allowed);
  if (bytes && bytes->size() > allowed) fail("more bytes than allowed");
  if (decode_bzz(stream, allowed) != bytes) fail("another result from the same stream");
  const std::optional<std::string> with_more = decode_bzz(stream, allowed + 65536);
  if (bytes && with_more != bytes) fail("a larger allowance changed what a whole stream gives");
  return 0;
}
