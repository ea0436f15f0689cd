#ifndef DJVU_SPLIT_SCRIPT_BZZ_DECODER_H_
#define DJVU_SPLIT_SCRIPT_BZZ_DECODER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The bytes that a BZZ stream holds, the DjVu format's general-purpose
// compression (DjVu Reference, version 3, appendix 4): blocks, each
// Burrows-Wheeler transformed and ZP-coded, up to a block of size 0.
// Nothing where the stream is not whole and sound, or where it would give
// more than max_bytes, or, with max_per_byte_read, more than that many
// bytes for each byte of the stream read so far, once past its first MiB
// (fault then says which, where given). The work and the memory it
// takes are bounded by max_bytes, by the largest block the format has and
// by the stream's own length, whatever sizes the stream claims.
//
// Where each step comes from, so that it can be checked against the
// Reference alone (appendix 4, "BZZ coding"; the coder is appendix 3's):
// a block's size, 24 bits of the coder's pass-through mode, and its
// estimation speed, one or two more; then each symbol's position in the
// move-to-front list, through the fixed tree of contexts the appendix draws
// (position 0, position 1, then a context per range 2-3 ... 128-255 and a
// binary tree within it), the first contexts chosen by the last position;
// the list's update, which moves the symbol forward by its running
// frequency estimate as the appendix's pseudo-code does, step for step; and
// the inverse Burrows-Wheeler transform from the position of the end
// marker. Any decoder of the format makes the same updates of the same
// state, or it decodes other bytes; the tests hold streams that DjVuLibre's
// bzz -e wrote.
enum class BzzFault { kNotSound, kMoreThanAllowed, kMoreThanItsBytesHold };
std::optional<std::string> decode_bzz(std::string_view stream, std::size_t max_bytes,
                                      BzzFault* fault = nullptr, std::size_t max_per_byte_read = 0);

#endif  // DJVU_SPLIT_SCRIPT_BZZ_DECODER_H_
