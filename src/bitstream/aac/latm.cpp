/*
 * Codes the LOAS frame header, and reads the LATM element inside it: its stream configuration,
 * payload lengths and payloads. `AudioMuxElement` leads, and a configuration it reads stays in the
 * `latm_mux` for later elements that say they use the same one. So elements must be read in stream
 * order with the same `latm_mux`. The header can also be sized and written, whereas the multiplex
 * functions here are run only as reads.
 */
#include "bitstream/aac/latm.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {
namespace {

constexpr CodecSyntax kLatmSyntax{.log_source = log_sources::kLatmHeaders, .escaped = false, .bounded = true};

/// frameLengthType.
enum FrameLengthType : uint8_t {
  kVariableLength = 0,
  kFixedLength = 1,
  kCelpTwoRates = 3,
  kCelpFixed = 4,
  kCelpFourRates = 5,
  kHvxcFixed = 6,
  kHvxcFourRates = 7,
};

void StreamConfig(CodecPass& s, stream_mux_config::Stream* h) {
  // No alignment, as `frameLengthType` follows at the very next bit. Not strict either, because
  // the bits behind the configuration belong to the multiplex and must not be taken for a sync
  // value.
  audio_specific_config_OP(s, &h->asc, false, false);
  s.Bits(3, FIELD(h->frameLengthType));
  if (h->frameLengthType == kVariableLength) s.Bits(8, FIELD(h->latmBufferFullness));
  if (h->frameLengthType == kFixedLength) s.Bits(9, FIELD(h->frameLength));
  if (InRange(h->frameLengthType, kCelpTwoRates, kCelpFourRates)) s.Bits(6, FIELD(h->CELPframeLengthTableIndex));
  if (h->frameLengthType >= kHvxcFixed) s.Bits(1, FIELD(h->HVXCframeLengthTableIndex));
}

void OtherDataLength(CodecPass& s, stream_mux_config* h) {
  const uint64_t remaining_bits = BitsLeft(s.context());
  // Each round reads a continuation bit and 8 more bits of the length, highest first: 1 and then
  // 44 give 1 << 8 | 44 = 300. The check in each round ends the loop once the length exceeds the
  // bits that were left at the start.
  for (uint8_t otherDataLenEsc = 1; otherDataLenEsc && s.ok();) {
    uint8_t otherDataLenTmp = 0;
    s.Bits(1, FIELD(otherDataLenEsc));
    s.Bits(8, FIELD(otherDataLenTmp));
    h->otherDataLenBits = h->otherDataLenBits << 8 | otherDataLenTmp;
    SYNTAX_REQUIRE(s, remaining_bits, >=, h->otherDataLenBits);
  }
}

void stream_mux_config_OP(CodecPass& s, stream_mux_config* h) {
  const CodecPass::Scope scope(s, __func__);
  // Clearing the old configuration first means that a failed read leaves `valid` at 0, so later
  // elements can't go on with a mixture of old and new fields. It also sets `otherDataLenBits` to
  // 0, from which the length is built up.
  stream_mux_config_reset(h);
  s.Bits(1, FIELD(h->audioMuxVersion));
  if (h->audioMuxVersion) s.Bits(1, FIELD(h->audioMuxVersionA));
  if (!h->audioMuxVersionA) {
    s.Ensure(!h->audioMuxVersion, kNotImplemented);
    s.Bits(1, FIELD(h->allStreamsSameTimeFraming));
    s.Ensure(h->allStreamsSameTimeFraming, kNotImplemented);
    s.Bits(6, FIELD(h->numSubFrames));
    s.Bits(4, FIELD(h->numProgram));
    s.Ensure(h->numProgram == 0, kNotImplemented);
    s.Bits(3, FIELD(h->numLayer));
    s.Ensure(h->numLayer == 0, kNotImplemented);
    StreamConfig(s, &h->stream);
    s.Bits(1, FIELD(h->otherDataPresent));
    if (h->otherDataPresent) OtherDataLength(s, h);
    s.Bits(1, FIELD(h->crcCheckPresent));
    if (h->crcCheckPresent) s.Bits(8, FIELD(h->crcCheckSum));
  }
  h->valid = s.ok();
}

void PayloadLengthInfo_OP(CodecPass& s, const stream_mux_config* config, latm_subframe* h) {
  constexpr uint8_t kMore = 255;
  const uint8_t type = config->stream.frameLengthType;
  if (type == kCelpTwoRates || type == kCelpFourRates || type == kHvxcFourRates)
    s.Bits(2, FIELD(h->MuxSlotLengthCoded));
  if (type != kVariableLength) return;
  h->MuxSlotLengthBytes = 0;
  // Bytes are added up until one is not 255: 255, 255, 10 give 520, and a length of exactly 255 is
  // coded as 255, 0. `tmp` starts at 255 only to enter the loop.
  for (uint8_t tmp = kMore; tmp == kMore && s.ok();) {
    s.Bits(8, FIELD(tmp));
    if (s.ok()) h->MuxSlotLengthBytes += tmp;
    const auto remained_bytes = static_cast<uint32_t>(std::min<size_t>(BytesLeft(s.context()), INT32_MAX));
    SYNTAX_REQUIRE_THAT(s, remained_bytes >= h->MuxSlotLengthBytes, kBadData,
                        "remained_bytes(%u) >= h->MuxSlotLengthBytes[streamID](%u)", remained_bytes,
                        h->MuxSlotLengthBytes);
  }
}

void AudioMuxElement(CodecPass& s, latm_mux* h, bool muxConfigPresent) {
  // Clearing each payload empties those beyond this element's count as well, while the vectors
  // keep their capacity for reuse.
  for (latm_subframe& subframe : h->subframes) subframe.payload.clear();
  const stream_mux_config& config = h->config;
  if (muxConfigPresent) {
    s.Bits(1, FIELD(h->useSameStreamMux));
    // `s.ok()` matters because `stream_mux_config_OP` wipes the kept configuration at once, and
    // after a failed read the flag says nothing.
    if (s.ok() && !h->useSameStreamMux) stream_mux_config_OP(s, &h->config);
  }
  if (!s.Ensure(config.valid)) return;
  // The field holds the count less one, so 0 means one subframe. The vector only grows, which
  // keeps the buffers of the larger elements.
  const size_t count = config.numSubFrames + 1U;
  if (h->subframes.size() < count) h->subframes.resize(count);

  if (!config.audioMuxVersionA) {
    for (size_t i : s.Each(count, h->subframes)) {
      latm_subframe& subframe = h->subframes[i];
      PayloadLengthInfo_OP(s, &config, &subframe);
      // Other types give no length in bytes, so the pass has to end before `MuxSlotLengthBytes` is
      // used for the payload.
      s.Ensure(config.stream.frameLengthType == kVariableLength, kNotImplemented);
      s.Bytes(subframe.MuxSlotLengthBytes, subframe.payload);
    }
    if (s.ok()) SkipBits(s.context(), config.otherDataLenBits);
  }
  s.Align(0);
}

template <class Function>
constexpr auto Reading(Function function) {
  return CodecOperation(function, CodecPass::Mode::kRead, kLatmSyntax);
}

}  // namespace

void audio_sync_stream_OP(CodecPass& s, uint16_t* audioMuxLengthBytes) {
  // 0x56E0 >> 5 is 0x2B7, the sync word without the 5 length bits that share its 16 bits. With the
  // 13-bit length this makes 24 bits, the 3 bytes of `kLoasHeaderSize`, and a length can be 8191
  // at most.
  uint16_t syncword = kLoasSync >> 5;
  s.Bits(11, FIELD(syncword));
  SYNTAX_REQUIRE(s, syncword, ==, (0x2b7));
  s.Bits(13, "audioMuxLengthBytes", *audioMuxLengthBytes);
}

Result audio_sync_stream_size(BitstreamContext& context) {
  // The length field has a fixed width, so the value doesn't affect the size.
  uint16_t any_length = 0;
  return audio_sync_stream_OP_SIZE(context, &any_length);
}

Result audio_sync_stream_write(BitstreamContext& context, uint16_t audioMuxLengthBytes) {
  return audio_sync_stream_OP_WRITE(context, &audioMuxLengthBytes);
}

void stream_mux_config_reset(stream_mux_config* config) { *config = {}; }

Result stream_mux_config_OP_READ(BitstreamContext& context, stream_mux_config* config) {
  return Reading(stream_mux_config_OP)(context, config);
}

Result PayloadLengthInfo_OP_READ(BitstreamContext& context, const stream_mux_config* config, latm_subframe* subframe) {
  return Reading(PayloadLengthInfo_OP)(context, config, subframe);
}

Result latm_audio_mux_element_read(BitstreamContext& context, latm_mux* mux, bool muxConfigPresent) {
  return Reading(AudioMuxElement)(context, mux, muxConfigPresent);
}

void latm_mux_free(latm_mux* mux) {
  if (mux) *mux = {};
}

}  // namespace bitstream
