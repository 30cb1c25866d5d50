/*
 * Turns candidate frames from the AudioFramer base into raw AAC blocks or ADTS frames. In either
 * reader TakeCandidate parses the framing header, lets Judge weigh the result and the stated
 * length, and sees to the announcement of the format before it delivers anything from a whole
 * frame. AacFramer holds the choice of output. The parsed header stays in the reader, where
 * parameter queries can draw on it.
 */
#include "bitstream/readers/aac_readers.h"

#include "platform/big_endian.h"

namespace bitstream {
namespace {

constexpr uint32_t kFrameSamples = 1024;
constexpr size_t kBufferSize = 16384;

constexpr AudioFraming kAdtsFraming{.format = FORMAT_AAC_ADTS,
                                    .header_param = SR_PARAM_ADTS_HEADER,
                                    .sync_mask = kAdtsSyncMask,
                                    .sync_value = kAdtsSync,
                                    .min_frame_size = kAdtsMinHeaderSize,
                                    .buffer_size = kBufferSize,
                                    .frame_samples = kFrameSamples};

constexpr AudioFraming kLoasFraming{.format = FORMAT_AAC_LOAS,
                                    .header_param = SR_PARAM_LATM_MUX_ELEMENT,
                                    .sync_mask = kLoasSyncMask,
                                    .sync_value = kLoasSync,
                                    .min_frame_size = kLoasHeaderSize,
                                    .buffer_size = kBufferSize,
                                    .frame_samples = kFrameSamples,
                                    .passthrough_starts_at_zero = false};

/// The block positions of a protected frame are checked against the data, so they can be read only from all of it.
bool AwaitsBlocks(std::span<const uint8_t> candidate) {
  // In the 56 bits of the fixed and the variable header.
  const uint64_t bits = PeekBits(ReadContext(candidate), 56);
  // Shifts count from the end of the 56 bits: protection_absent is bit 15 of the header, the
  // length starts at bit 30, and the block count fills the last two.
  const bool protection_absent = bits >> 40 & 1;
  const size_t aac_frame_length = bits >> 13 & BitMask(13);
  const bool several_blocks = bits & BitMask(2);
  return !protection_absent && several_blocks && candidate.size() < aac_frame_length;
}

}  // namespace

Result AacFramer::SetParamI32(uint32_t id, uint32_t value) {
  return id == SR_PARAM_AAC_OUTPUT_ADTS ? Keep(output_adts_, value) : AudioFramer::SetParamI32(id, value);
}

Result AacFramer::GetParamI32(uint32_t id, uint32_t& value) {
  return id == SR_PARAM_AAC_OUTPUT_ADTS ? Answer(value, output_adts_) : AudioFramer::GetParamI32(id, value);
}

AdtsFrameReader::AdtsFrameReader(const Client& client) : AacFramer(client, kAdtsFraming, true) {}

AudioFramer::Verdict AdtsFrameReader::TakeCandidate(std::span<const uint8_t> candidate) {
  // Asked before the header is read, since that read would fail on a frame whose blocks have
  // merely not all arrived.
  if (AwaitsBlocks(candidate)) return Verdict::kIncomplete;
  BitstreamContext context = ReadContext(candidate);
  const Result result = adts_header_read(context, &header_);
  const Verdict verdict = Judge(result, candidate.size(), header_.aac_frame_length);
  if (verdict != Verdict::kFrame) return verdict;

  AnnounceHeader();
  // The verdict is still kFrame; the data are just not delivered.
  if (channels() == 0 && !header_.ID) return verdict;
  if (output_adts()) {
    DeliverUnit(candidate);
  } else {
    DeliverBlocks(context);
  }
  return verdict;
}

void AdtsFrameReader::AnnounceHeader() {
  // A program config element need not be repeated in every frame.
  if (!FormatDiffers(header_.sampling_rate, header_.channel_count ? header_.channel_count : channels())) return;
  // Two bytes of 5 bits object type, 4 bits frequency index, 4 bits channels and 3 zero bits: type
  // 2, index 3 and 2 channels give 0x1190. They are stored before Announce, so a query that
  // follows finds the new format.
  const uint32_t config =
      header_.object_type << 11 | header_.sampling_frequency_index << 7 | header_.channel_configuration << 3;
  platform::StoreBe16(config_bytes_.emplace().data(), static_cast<uint16_t>(config));
  Announce(header_.sampling_rate, header_.channel_count, kFrameSamples);
}

void AdtsFrameReader::DeliverBlocks(BitstreamContext& context) {
  // Only a protected frame tells where its blocks lie; reading its header has shown that they lie inside it.
  const bool located = !header_.protection_absent && header_.number_of_raw_data_blocks_in_frame != 0;
  // The field holds the number of blocks less one, so a 2 gives three rounds. Without positions
  // there is one round, which takes all the remaining bytes as one unit.
  for (size_t i = 0; i <= (located ? header_.number_of_raw_data_blocks_in_frame : 0); ++i) {
    const auto block = RemainingBytes(context).first(located ? header_.raw_data_block_length[i] : BytesLeft(context));
    if (!block.empty()) DeliverUnit(block);
    SkipBits(context, 8 * block.size());
    // Moves past the check that follows the block, so the next round starts at the next block.
    if (located) adts_raw_data_block_error_check_read(context, &header_, i);
  }
}

Result AdtsFrameReader::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  if (id != SR_PARAM_CODEC_CONFIG) return AacFramer::GetParamPair(id, first, second);
  return config_bytes_ ? AnswerObject(first, second, config_bytes_->data(), config_bytes_->size()) : kNotAvailable;
}

LoasStreamReader::LoasStreamReader(const Client& client) : AacFramer(client, kLoasFraming, false) {}

AudioFramer::Verdict LoasStreamReader::TakeCandidate(std::span<const uint8_t> candidate) {
  BitstreamContext context = ReadContext(candidate);
  uint16_t audioMuxLengthBytes = 0;
  const Result result = audio_sync_stream_read(context, &audioMuxLengthBytes);
  // The stated length leaves out the LOAS header, which is added to get the size of the whole
  // frame.
  const Verdict verdict = Judge(result, candidate.size(), kLoasHeaderSize + audioMuxLengthBytes);
  // The mux element is parsed from whole frames only, as mux_ lives on between them and a LATM
  // element may reuse an earlier configuration.
  if (verdict == Verdict::kFrame && latm_audio_mux_element_read(context, &mux_, true) == kOk) DeliverPayloads();
  return verdict;
}

void LoasStreamReader::DeliverPayloads() {
  const audio_specific_config& asc = mux_.config.stream.asc;
  Announce(asc.sampling_rate, asc.channel_count, kFrameSamples);
  for (const latm_subframe& subframe : mux_.subframes) {
    if (subframe.payload.empty()) continue;
    // A failed write ends the delivery here, so the subframes after it are left out too.
    if (output_adts() && adts_frame_write(adts_frame_, asc, subframe.payload) != kOk) return;
    DeliverUnit(output_adts() ? adts_frame_ : subframe.payload);
  }
}

Result LoasStreamReader::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  if (id != SR_PARAM_CODEC_CONFIG) return AacFramer::GetParamPair(id, first, second);
  if (!mux_.config.valid) return kNotAvailable;
  // Serialized anew for each query, into a member so that the bytes outlive the call.
  config_.asc = mux_.config.stream.asc;
  if (const Result result = config_.Serialize(config_bytes_)) return result;
  return AnswerObject(first, second, config_bytes_.data(), config_bytes_.size());
}

}  // namespace bitstream
