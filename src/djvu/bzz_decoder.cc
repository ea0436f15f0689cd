#include "djvu/bzz_decoder.h"

#include <array>
#include <cstdint>
#include <vector>

#include "djvu/zp_decoder.h"

namespace {

// The contexts of the position of a symbol in the move-to-front list: the
// first two bits by what the last position was, then a bit per range of
// positions and a binary tree of contexts within it.
constexpr std::size_t kContexts = 262;
// The largest block the format has: 4 MiB, its end included (DjVu
// Reference, appendix 4; DjVuLibre's bzz -e4096 writes no larger).
constexpr std::uint32_t kMaxBlockSize = std::uint32_t{4} << 20;

using Contexts = std::array<ZpDecoder::Context, kContexts>;

// What a stream may give: no more than max_bytes, and with
// max_per_byte_read, past the first MiB, no more than that many bytes for
// each byte of the stream read so far.
struct Limits {
  std::size_t max_bytes;
  std::size_t max_per_byte_read;
  bool gives_too_much(std::size_t given, const ZpDecoder& zp) const {
    constexpr std::size_t kAlwaysGiven = std::size_t{1} << 20;
    return max_per_byte_read != 0 && given > kAlwaysGiven && given / max_per_byte_read > zp.bytes_read();
  }
};
// How often a block's decoding looks at what it has given so far.
constexpr std::uint32_t kSymbolsBetweenLooks = 1 << 16;

// A number of `bits` bits, without contexts.
std::uint32_t decode_raw(ZpDecoder& zp, int bits) {
  std::uint32_t n = 1;
  const std::uint32_t end = 1U << bits;
  while (n < end) n = n << 1 | static_cast<std::uint32_t>(zp.decode_pass_through());
  return n - end;
}

// A number of `bits` bits, through the binary tree of contexts that starts
// at `first`.
std::uint32_t decode_binary(ZpDecoder& zp, Contexts& contexts, std::size_t first, int bits) {
  std::uint32_t n = 1;
  const std::uint32_t end = 1U << bits;
  while (n < end) n = n << 1 | static_cast<std::uint32_t>(zp.decode(contexts[first + n - 1]));
  return n - end;
}

// The position in the move-to-front list of the next symbol, after one at
// `last`; 256 for the block's end.
std::uint32_t decode_position(ZpDecoder& zp, Contexts& contexts, std::uint32_t last) {
  const std::size_t first = last <= 1 ? last : 2;
  if (zp.decode(contexts[first])) return 0;
  if (zp.decode(contexts[first + 3])) return 1;
  // Ranges 2-3, 4-7, ... 128-255: a context that says whether the position
  // is in the range, then its tree of contexts.
  std::size_t context = 6;
  for (int bits = 1; bits <= 7; ++bits) {
    if (zp.decode(contexts[context])) return (1U << bits) + decode_binary(zp, contexts, context + 1, bits);
    context += std::size_t{1} << bits;
  }
  return 256;
}

// One block into out; false at the end of the stream (a block of size 0)
// or where the block is not sound.
bool decode_block(ZpDecoder& zp, Contexts& contexts, const Limits& limits, std::string& out, bool& ended,
                  BzzFault& fault) {
  const std::uint32_t size = decode_raw(zp, 24);
  if (size == 0) {
    ended = true;
    return true;
  }
  // The block holds size - 1 bytes and its end.
  if (size > kMaxBlockSize) return false;
  if (size - 1 > limits.max_bytes - out.size()) {
    fault = BzzFault::kMoreThanAllowed;
    return false;
  }
  int speed = 0;
  if (zp.decode_pass_through()) speed = zp.decode_pass_through() ? 2 : 1;

  std::array<std::uint8_t, 256> front{};
  for (std::size_t i = 0; i < front.size(); ++i) front[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint32_t, 4> frequency{};
  std::uint32_t added = 4;
  std::uint32_t position = 3;
  std::int64_t end_at = -1;
  std::vector<std::uint8_t> data(size);
  for (std::uint32_t i = 0; i < size; ++i) {
    // A stream cut short is not read on for ever as bits of 1.
    if (zp.ran_out()) return false;
    if (i % kSymbolsBetweenLooks == 0 && limits.gives_too_much(out.size() + i, zp)) {
      fault = BzzFault::kMoreThanItsBytesHold;
      return false;
    }
    position = decode_position(zp, contexts, position);
    if (position == 256) {
      if (end_at >= 0) return false;  // two ends
      data[i] = 0;
      end_at = i;
      continue;
    }
    const std::uint8_t symbol = front[position];
    data[i] = symbol;
    // The symbol moves towards the front by how often it came lately.
    added += added >> speed;
    if (added > 0x10000000) {
      added >>= 24;
      for (std::uint32_t& f : frequency) f >>= 24;
    }
    const std::uint32_t count = added + (position < 4 ? frequency[position] : 0);
    std::uint32_t k = position;
    for (; k > 3; --k) front[k] = front[k - 1];
    for (; k > 0 && count >= frequency[k - 1]; --k) {
      front[k] = front[k - 1];
      frequency[k] = frequency[k - 1];
    }
    front[k] = symbol;
    frequency[k] = count;
  }
  if (end_at <= 0 || end_at >= static_cast<std::int64_t>(size)) return false;

  // The inverse Burrows-Wheeler transform: each symbol's rank among its
  // equals, and where each symbol's run starts once sorted, the end first.
  std::vector<std::uint32_t> rank(size);
  std::array<std::uint32_t, 256> start{};
  for (std::uint32_t i = 0; i < size; ++i) {
    if (i == static_cast<std::uint32_t>(end_at)) continue;
    rank[i] = start[data[i]]++;
  }
  std::uint32_t next = 1;
  for (std::uint32_t& s : start) {
    const std::uint32_t count = s;
    s = next;
    next += count;
  }
  std::string block(size - 1, '\0');
  std::uint32_t k = 0;
  for (std::uint32_t last = size - 1; last > 0;) {
    --last;
    block[last] = static_cast<char>(data[k]);
    k = start[data[k]] + rank[k];
    if (k >= size) return false;
  }
  if (k != static_cast<std::uint32_t>(end_at)) return false;
  out += block;
  return true;
}

}  // namespace

std::optional<std::string> decode_bzz(std::string_view stream, std::size_t max_bytes, BzzFault* fault,
                                      std::size_t max_per_byte_read) {
  ZpDecoder zp(stream);
  Contexts contexts{};
  const Limits limits{max_bytes, max_per_byte_read};
  std::string out;
  BzzFault why = BzzFault::kNotSound;
  for (bool ended = false; !ended;) {
    if (!decode_block(zp, contexts, limits, out, ended, why) || zp.ran_out()) {
      if (fault) *fault = why;
      return std::nullopt;
    }
    if (limits.gives_too_much(out.size(), zp)) {
      if (fault) *fault = BzzFault::kMoreThanItsBytesHold;
      return std::nullopt;
    }
  }
  return out;
}
