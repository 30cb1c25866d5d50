/*
 * Takes an SEI unit apart into messages and decodes those of known types into records.
 * ParsePayloads copies the unit without its escape bytes into a buffer and walks the copy; for
 * each message it reads type and size, lets DecodePayload fill the record and sets a bit in
 * payload_types_. It clears that mask at the start but not the records, so a record whose bit is
 * not set may stem from an earlier unit.
 */
#include "spl/h264/sei.h"

#include <algorithm>
#include <optional>
#include <span>

#include "platform/start_code.h"
#include "spl/h264/annex_b.h"

namespace SPL_H264 {
namespace {

constexpr uint8_t kTrailingBits = 0x80;

/// Takes a payloadType or payloadSize, coded as a run of 0xFF and a last byte, off the front of `bytes`.
std::optional<uint64_t> TakeSum(std::span<const uint8_t>& bytes) {
  uint64_t sum = 0;
  while (!bytes.empty()) {
    const uint8_t byte = bytes.front();
    bytes = bytes.subspan(1);
    // FF FF 05 gives 255 + 255 + 5 = 515; a run that the data cuts off gives nothing.
    sum += byte;
    if (byte != 0xFF) return sum;
  }
  return std::nullopt;
}

}  // namespace

void H264HdrSEI::Reset() {
  payload_types_ = 0;
  H264HdrNU::Reset();
}

bool H264HdrSEI::Parse(const uint8_t* data, uint32_t size, const H264HdrSeqParSet& sps) {
  return ParseUnit(*this, kNalSei, data, size, sps);
}

bool H264HdrSEI::ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps) {
  return ParseHeaderByte(nal, size, kNalSei) && ParsePayloads(nal + 1, size - 1, sps);
}

bool H264HdrSEI::ParsePayloads(const uint8_t* rbsp, uint32_t size, const H264HdrSeqParSet& sps) {
  Reset();
  size = BytesInNalUnit(rbsp, size);
  if (unescaped_.size() < size) unescaped_.resize(size);
  // The buffer may be longer than this unit and hold older bytes behind it, so the view takes just
  // the length written.
  std::span<const uint8_t> rest(unescaped_.data(), RemoveEmulationPrevention(rbsp, size, unescaped_.data()));

  while (!rest.empty() && rest.front() != kTrailingBits) {
    const std::optional<uint64_t> type = TakeSum(rest);
    const std::optional<uint64_t> payload_size = TakeSum(rest);
    // The size must be checked before it is narrowed to 32 bits and used to cut `rest`. On
    // failure, messages already decoded keep their records and bits, but SetValid is not reached.
    if (!type || !payload_size || *payload_size > rest.size()) return false;
    if (*payload_size == 0) break;
    // The bound also keeps the shift below within the 64-bit mask.
    if (*type <= kSeiLastRecordedType) {
      SPL::BitstreamReader reader(rest.data(), static_cast<uint32_t>(*payload_size));
      DecodePayload(*type, reader, sps);
      payload_types_ |= uint64_t{1} << *type;
    }
    // Moves on by the coded size, however much of the payload the decoder has read.
    rest = rest.subspan(*payload_size);
  }
  return payload_types_ != 0 && SetValid();
}

void H264HdrSEI::DecodePayload(uint64_t type, SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps) {
  switch (type) {
    case kSeiBufferingPeriod:
      return buffering_period.Read(reader, sps);
    case kSeiPicTiming:
      return pic_timing.Read(reader, sps);
    case kSeiPanScanRect:
      return pan_scan_rect.Read(reader);
    case kSeiUserDataRegistered:
      return user_data_registered.Read(reader);
    case kSeiUserDataUnregistered:
      return user_data_unregistered.Read(reader);
    case kSeiRecoveryPoint:
      return recovery_point.Read(reader);
    case kSeiSceneInfo:
      return scene_info.Read(reader);
    case kSeiScalabilityInfo:
      return scalability_info.Read(reader);
    case kSeiLayerDependencyChange:
      return layer_dependency_change.Read(reader);
    case kSeiQualityLayerIntegrityCheck:
      return quality_layer_integrity_check.Read(reader);
    case kSeiSubPicScalableLayer:
      sub_pic_scalable_layer_id = reader.ReadUE();
      break;
    case kSeiParallelDecodingInfo:
      parallel_decoding_seq_parameter_set_id = reader.ReadUE();
      break;
    case kSeiOperationPointsNotPresent:
      num_operation_points_not_present = reader.ReadUE();
      break;
    // Recorded types without a decoder still get their bit, so HasPayloadType reports them.
    default:
      break;
  }
}

uint32_t H264HdrSEI::RemoveEmulationPrevention(const uint8_t* source, uint32_t size, uint8_t* target) {
  // For an empty input, size - 1 would wrap.
  if (size == 0) return 0;
  const uint8_t* const last = source + size - 1;
  uint8_t* out = target;
  // Each match keeps its two zeros and drops the 03, so 00 00 03 01 becomes 00 00 01. The last
  // byte lies outside the search and is copied after the loop.
  for (const uint8_t* escape; (escape = platform::FindZeroZero(source, last, 3)) != last; source = escape + 3) {
    out = std::copy(source, escape + 2, out);
  }
  return static_cast<uint32_t>(std::copy(source, last + 1, out) - target);
}

uint32_t H264HdrSEI::GetRbspLength(const uint8_t* data, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    // In 10 bytes, an 80 at index 6 or later counts at once, one at index 3 only if a start code
    // begins at index 4.
    if (data[i] == kTrailingBits && (size - i < 5 || StartCodeLength(data + i + 1, size - i - 1) != 0)) return i;
  }
  return size;
}

}  // namespace SPL_H264
