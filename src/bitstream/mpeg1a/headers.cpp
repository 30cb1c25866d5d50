/*
 * Reads the header of an MPEG-1 audio frame in two stages. The syntax function walks the coded
 * fields in bit order and requires their permitted values, then the reader derives the layer, the
 * rates and the channel count from them. `FrameSize` works on the derived values, so it needs
 * `mpeg1a_header_read` to have succeeded first.
 */
#include "bitstream/mpeg1a/headers.h"

#include "standards/mpeg_audio.h"

namespace bitstream {

uint32_t mpeg1a_header::FrameSize() const {
  if (bit_rate == 0 || sampling_rate == 0) return 0;
  const uint32_t slot_size = layer == kMpeg1aLayer1 ? 4 : 1;
  // Rounds down to whole slots before scaling to bytes, as padding adds one slot: four bytes in
  // Layer I, else one. With 1152 samples, 128000 bit/s and 44100 Hz, 144 * 128000 / 44100 gives
  // 417, and padding makes it 418.
  return (FrameSamples() / 8 / slot_size * bit_rate / sampling_rate + padding_bit) * slot_size;
}

void mpeg1a_header_OP(CodecPass& s, mpeg1a_header* h) {
  uint16_t syncword = 0xFFF;
  s.Bits(12, FIELD(syncword));
  SYNTAX_REQUIRE(s, syncword, ==, (0b111111111111));
  s.Bits(1, FIELD(h->ID));
  SYNTAX_REQUIRE(s, h->ID, ==, 1);
  s.Bits(2, FIELD(h->Layer));
  SYNTAX_REQUIRE(s, h->Layer, !=, 0b00);
  s.Bits(1, FIELD(h->protection_bit));
  s.Bits(4, FIELD(h->bitrate_index));
  SYNTAX_REQUIRE(s, h->bitrate_index, <=, 0b1110);
  s.Bits(2, FIELD(h->sampling_frequency));
  SYNTAX_REQUIRE(s, h->sampling_frequency, !=, 0b11);
  s.Bits(1, FIELD(h->padding_bit));
  s.Bits(1, FIELD(h->private_bit));
  s.Bits(2, FIELD(h->mode));
  s.Bits(2, FIELD(h->mode_extension));
  s.Bits(1, FIELD(h->copyright));
  s.Bits(1, FIELD(h->original_home));
  s.Bits(2, FIELD(h->emphasis));
  SYNTAX_REQUIRE(s, h->emphasis, !=, 0b10);
}

Result mpeg1a_header_read(BitstreamContext& context, mpeg1a_header* header) {
  *header = {};
  if (const Result result = mpeg1a_header_OP_READ(context, header)) return result;
  // Turns the coded 3, 2, 1 into 0, 1, 2, the order of `Mpeg1aLayer` and the row of the bit rate
  // table.
  header->layer = 3U - header->Layer;
  header->bit_rate = 1000U * standards::mpeg_audio::kMpeg1BitRates[header->layer][header->bitrate_index];
  header->sampling_rate = standards::mpeg_audio::kMpeg1SamplingRates[header->sampling_frequency];
  header->channel_count = header->mode == kMpeg1aSingleChannel ? 1 : 2;
  return kOk;
}

}  // namespace bitstream
