#ifndef DJVU_SPLIT_SCRIPT_IFF_CHUNKS_H_
#define DJVU_SPLIT_SCRIPT_IFF_CHUNKS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// A chunk's header: its four-byte id, then the size of its data, big-endian.
inline constexpr std::size_t kIffChunkHeaderSize = 8;

// One chunk of a list, as its header tells.
struct IffChunk {
  std::string_view id;   // into the header it was read from
  std::uint64_t offset;  // of its header
  std::uint32_t size;    // of its data, without header or pad
  std::uint64_t data() const { return offset + kIffChunkHeaderSize; }
  // Where its data ends, before the pad.
  std::uint64_t end() const { return data() + size; }
};

// A list of chunks from one offset to another, walked a chunk at a time:
// each chunk follows the one before it, padded to an even length, whose pad
// may be left out after the last one. The offsets are whatever the caller
// reads the bytes by: in a buffer or in a file.
class IffChunkWalk {
 public:
  // What a chunk of size 0 does: it is a chunk as any other, or, as
  // djvused reads a list of chunks, the list's end.
  enum class AtSizeZero { kGoOn, kStop };
  enum class Step {
    kChunk,     // a chunk, whose data lies within the list
    kEnd,       // no more chunks
    kCutShort,  // less than a chunk's header left
    kTooLarge,  // a chunk whose data runs past the list's end
  };

  IffChunkWalk(std::uint64_t begin, std::uint64_t end, AtSizeZero at_size_zero)
      : at_(begin), end_(end), at_size_zero_(at_size_zero) {}

  // The offset of the next chunk's header.
  std::uint64_t at() const { return at_; }
  // What comes at at(), before its header is read: kEnd, kCutShort, or
  // kChunk where a header's bytes are there to be read.
  Step look() const;
  // Takes the chunk whose header (kIffChunkHeaderSize bytes) lies at at(),
  // where look() says kChunk: kChunk, with the chunk, the walk moved past
  // it; kTooLarge; or kEnd at a chunk of size 0 that ends the list. Where
  // look() says otherwise, what it says, and the walk stays.
  Step take(std::string_view header, IffChunk& chunk);
  // look() and take() in one, for a list whose bytes lie in `bytes`, at the
  // walk's offsets.
  Step next(std::string_view bytes, IffChunk& chunk);

 private:
  std::uint64_t at_;
  std::uint64_t end_;
  AtSizeZero at_size_zero_;
};

#endif  // DJVU_SPLIT_SCRIPT_IFF_CHUNKS_H_
