#include "djvu/iff_chunks.h"

#include <algorithm>

#include "djvu/big_endian.h"

IffChunkWalk::Step IffChunkWalk::look() const {
  if (at_ >= end_) return Step::kEnd;
  if (end_ - at_ < kIffChunkHeaderSize) return Step::kCutShort;
  return Step::kChunk;
}

IffChunkWalk::Step IffChunkWalk::take(std::string_view header, IffChunk& chunk) {
  // Where look() would not say kChunk, what lies ahead is no chunk.
  if (const Step ahead = look(); ahead != Step::kChunk) return ahead;
  const std::uint32_t size = read_big_endian(header, 4);
  if (size == 0 && at_size_zero_ == AtSizeZero::kStop) {
    at_ = end_;
    return Step::kEnd;
  }
  if (size > end_ - at_ - kIffChunkHeaderSize) return Step::kTooLarge;
  chunk = {header.substr(0, 4), at_, size};
  // The last chunk's pad may be left out.
  at_ = std::min(end_, chunk.end() + size % 2);
  return Step::kChunk;
}

IffChunkWalk::Step IffChunkWalk::next(std::string_view bytes, IffChunk& chunk) {
  const Step step = look();
  if (step != Step::kChunk) return step;
  return take(bytes.substr(static_cast<std::size_t>(at_), kIffChunkHeaderSize), chunk);
}
