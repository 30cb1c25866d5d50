/*
 * Reads, measures and writes ADTS headers from a single description of the syntax: the mode of the
 * CodecPass decides what each field call does, so the field order cannot differ between modes. A
 * read runs the fixed header, the variable header and the error check in that order, then derives
 * rates, channels and block lengths from the fields. Building a frame runs the same description
 * twice, once to learn the prefix size and once to write it, because the length field counts the
 * prefix too.
 */
#include "bitstream/aac/adts.h"

namespace bitstream {
namespace {

constexpr size_t kCrcSize = 2;
// This is the largest value that the 13 bits of aac_frame_length can hold.
constexpr size_t kMaxFrameLength = 0x1FFF;
constexpr uint16_t kVariableRate = 0x7FF;
constexpr uint8_t kMaxChannelConfiguration = 7;

// Needs at least two blocks, so `last` is not 0, and the cursor at block 0. With last = 2,
// positions 100 and 250 and 400 bytes left, the lengths without CRC words are 98, 148 and 148. A
// first position of 1 fails, as it leaves no room for the CRC word.
void DeriveBlockLengths(CodecPass& s, adts_header* h) {
  const size_t last = h->number_of_raw_data_blocks_in_frame;
  const size_t remained_bytes = BytesLeft(s.context());
  const size_t last_data_block_position = h->raw_data_block_position[last - 1] + kCrcSize;
  SYNTAX_REQUIRE_THAT(s, remained_bytes > last_data_block_position, kBadData,
                      "remained_bytes(%zu) > last_data_block_position(%zu)", remained_bytes, last_data_block_position);
  for (size_t m = 1; m < last; ++m)
    SYNTAX_REQUIRE(s, h->raw_data_block_position[m], >, h->raw_data_block_position[m - 1]);

  size_t start = 0;
  for (size_t i : s.Each(last + 1, h->raw_data_block_length)) {
    const size_t end = i < last ? h->raw_data_block_position[i] : remained_bytes;
    if (s.Ensure(end >= start + kCrcSize)) h->raw_data_block_length[i] = end - start - kCrcSize;
    start = end;
  }
}

/// What a frame holds before its payload.
Result FramePrefix(BitstreamContext& context, CodecPass::Mode mode, adts_header& header, program_config_element& pce) {
  CodecPass s(context, mode, kAacSyntax);
  adts_header_OP(s, &header);
  if (header.channel_configuration == 0) {
    // Channel configuration 0 names no layout, so the prefix carries a program config element
    // behind its element id.
    s.Reserved(kAacElementIdBits, kAacIdPce);
    program_config_element_OP(s, &pce);
  }
  return s.result();
}

}  // namespace

void adts_fixed_header_OP(CodecPass& s, adts_header* h) {
  uint16_t syncword = 0xFFF;
  s.Bits(12, FIELD(syncword));
  SYNTAX_REQUIRE(s, syncword, ==, (0b111111111111));
  s.Bits(1, FIELD(h->ID));
  s.Bits(2, FIELD(h->layer));
  SYNTAX_REQUIRE(s, h->layer, ==, 0b00);
  s.Bits(1, FIELD(h->protection_absent));
  s.Bits(2, FIELD(h->profile));
  s.Bits(4, FIELD(h->sampling_frequency_index));
  // Index 15 would announce an explicit frequency, for which this header has no field.
  SYNTAX_REQUIRE(s, h->sampling_frequency_index, !=, 0xf);
  s.Bits(1, FIELD(h->private_bit));
  s.Bits(3, FIELD(h->channel_configuration));
  s.Bits(1, FIELD(h->original_copy));
  s.Bits(1, FIELD(h->home));
}

void adts_variable_header_OP(CodecPass& s, adts_header* h) {
  s.Bits(1, FIELD(h->copyright_identification_bit));
  s.Bits(1, FIELD(h->copyright_identification_start));
  s.Bits(13, FIELD(h->aac_frame_length));
  s.Bits(11, FIELD(h->adts_buffer_fullness));
  s.Bits(2, FIELD(h->number_of_raw_data_blocks_in_frame));
}

void adts_header_error_check_OP(CodecPass& s, adts_header* h) {
  const CodecPass::Scope scope(s, __func__);
  if (h->protection_absent) return;
  for (size_t i : s.Each(h->number_of_raw_data_blocks_in_frame, h->raw_data_block_position)) {
    s.Bits(16, FIELD(h->raw_data_block_position[i]));
  }
  s.Bits(16, FIELD(h->crc_check));
  // With a single block there is no position to start from, and DeriveBlockLengths would index
  // before the array.
  if (s.checking() && h->number_of_raw_data_blocks_in_frame != 0) DeriveBlockLengths(s, h);
}

void adts_header_OP(CodecPass& s, adts_header* h) {
  adts_fixed_header_OP(s, h);
  adts_variable_header_OP(s, h);
  adts_header_error_check_OP(s, h);  // With one block this is the adts_error_check: the CRC word alone.
  if (s.checking() && h->channel_configuration == 0) {
    program_config_element pce;
    // The context is passed by value, so the cursor stays before the element and the block's own
    // reader still finds it.
    s.Fail(PeekProgramConfig(s.context(), &pce));
    h->channel_count = pce.channel_count;
  }
}

Result adts_header_read(BitstreamContext& context, adts_header* header) {
  *header = {};
  if (const Result result = adts_header_OP_READ(context, header)) return result;
  header->header_size = static_cast<uint64_t>(context.cursor - context.begin);
  header->sampling_rate = aac_sampling_rate(header->sampling_frequency_index, header->ID);
  // Configuration 0 must not overwrite the count that the look-ahead in adts_header_OP may have
  // found.
  if (header->channel_configuration != 0) header->channel_count = aac_channel_count(header->channel_configuration);
  const uint32_t object_type = header->profile + kAacMain;
  if (header->ID && object_type == kAacLtp) return kBadData;  // MPEG-2 has no such profile.
  header->object_type = object_type;
  return header->sampling_rate != 0 ? kOk : kBadData;
}

void adts_raw_data_block_error_check_OP(CodecPass& s, adts_header* h, size_t block) {
  // An unprotected frame returns before the index is checked; in a protected one, a block index of
  // 4 or more fails the pass.
  if (h->protection_absent || !s.Ensure(block < h->raw_data_block_crc_check.size())) return;
  s.Bits(16, FIELD(h->raw_data_block_crc_check[block]));
}

Result PeekProgramConfig(BitstreamContext context, program_config_element* element) {
  if (PeekBits(context, kAacElementIdBits) != kAacIdPce) return kOk;
  SkipBits(context, kAacElementIdBits);
  return program_config_element_read(context, element);
}

Result adts_frame_write(std::vector<uint8_t>& frame, const audio_specific_config& config,
                        std::span<const uint8_t> payload) {
  // `payload` must not point into `frame`, whose contents are dropped here and whose storage may
  // move on the resize.
  frame.clear();
  // The 2-bit profile covers only four object types, so any other, such as 5 for SBR, is labelled
  // as LC.
  const uint32_t object_type = InRange(config.audioObjectType, kAacMain, kAacLtp) ? config.audioObjectType : kAacLc;
  adts_header header{.protection_absent = 1,
                     .profile = static_cast<uint8_t>(object_type - kAacMain),
                     .sampling_frequency_index = config.samplingFrequencyIndex,
                     .channel_configuration = config.channelConfiguration,
                     .adts_buffer_fullness = kVariableRate};
  program_config_element pce = config.pce;

  BitstreamContext context;
  // The frame length is still 0 in this pass, which does no harm: its field takes 13 bits whatever
  // the value.
  if (const Result result = FramePrefix(context, CodecPass::Mode::kMeasure, header, pce)) return result;
  // Without a program config element the prefix takes 7 bytes, so a payload of 100 gives 107, and
  // 8,184 is the largest that fits.
  const size_t length = context.size + payload.size();
  if (length > kMaxFrameLength || header.sampling_frequency_index >= kAacExplicitFrequency ||
      header.channel_configuration > kMaxChannelConfiguration) {
    return kBadData;
  }
  header.aac_frame_length = static_cast<uint16_t>(length);

  return CatchOutOfMemory([&] {
    frame.resize(length);
    // The payload goes to the end of the buffer, which leaves exactly the measured prefix size
    // free in front for the write pass.
    std::copy_backward(payload.begin(), payload.end(), frame.end());
    context = WriteContext(frame);
    return FramePrefix(context, CodecPass::Mode::kWrite, header, pce);
  });
}

}  // namespace bitstream
