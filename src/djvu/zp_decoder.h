#ifndef DJVU_SPLIT_SCRIPT_ZP_DECODER_H_
#define DJVU_SPLIT_SCRIPT_ZP_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// The Z'-coder's decoder of the DjVu format, an approximate binary
// arithmetic coder (DjVu Reference, version 3, appendix 3: its decoder's
// pseudo-code for the register updates, renormalization and pass-through
// mode, and table 9 for the states, in zp_decoder.cc). Past the end of its
// input it reads bits of 1, as the format says, for a few bytes (ran_out).
// Three steps differ from the Reference's figures, whose streams as DjVuLibre's tools write them
// decode only this way (the tests hold such streams): the more probable
// symbol is taken where C >= Z; its state moves on only where the step
// renormalizes (Z >= 0x8000); and a pass-through bit splits at
// 0x8000 + A/2.
class ZpDecoder {
 public:
  // A context: the index of its probability state, 0 at first.
  using Context = std::uint8_t;

  explicit ZpDecoder(std::string_view input);

  // One bit in its context, whose state it updates.
  bool decode(Context& context);
  // One bit with no context (pass-through mode).
  bool decode_pass_through();
  // Whether it has read further past its input's end than a whole stream
  // needs: the stream was cut short, and what it decodes is no longer the
  // encoder's.
  bool ran_out() const;
  // How many bytes of its input it has read.
  std::size_t bytes_read() const;

 private:
  bool next_bit();
  void renormalize();

  std::string_view input_;
  std::size_t position_ = 0;  // the next byte to read
  std::uint32_t byte_ = 0;    // the byte whose bits are being read
  int bits_left_ = 0;         // of byte_
  std::uint32_t a_ = 0;
  std::uint32_t c_ = 0;
};

#endif  // DJVU_SPLIT_SCRIPT_ZP_DECODER_H_
