/*
 * Recognises an HEVC NAL unit by its start code and two-byte header, and opens a reader on the
 * payload behind them.
 */
#include "spl/hevc/nal_unit.h"

#include "spl/h264/annex_b.h"

namespace SPL_HEVC {
namespace {

constexpr uint32_t kHeaderSize = 2;
constexpr uint8_t kForbiddenZeroBit = 0x80;
constexpr uint8_t kLayerIdHighBit = 0x01;

}  // namespace

uint8_t HEVCNalUnit::GetStartCodeLength(const uint8_t* data, uint32_t size) {
  return SPL_H264::StartCodeLength(data, size);
}

const uint8_t* HEVCNalUnit::ParseHeader(const uint8_t* data, uint32_t size) {
  Reset();
  const uint8_t length = GetStartCodeLength(data, size);
  // The six-bit layer id straddles both bytes. Its top bit is the lowest of the first byte, so one
  // mask of 0x81 covers both refusals.
  if (length == 0 || size < length + kHeaderSize || (data[length] & (kForbiddenZeroBit | kLayerIdHighBit))) {
    return nullptr;
  }
  start_code_length = length;
  // The top bit is known to be clear, so the shift leaves just the type: 0x42 gives 33, an SPS.
  nal_unit_type = data[length] >> 1;
  return data + length + kHeaderSize;
}

std::optional<SPL::BitstreamReader> HEVCNalUnit::OpenPayload(const uint8_t* data, uint32_t size, NalUnitType type) {
  const uint8_t* payload = ParseHeader(data, size);
  if (!payload || nal_unit_type != type) return std::nullopt;
  return SPL_H264::BoundedRbspReader(payload, static_cast<uint32_t>(data + size - payload));
}

bool HEVCHdrAccessUD::Parse(const uint8_t* data, uint32_t size) {
  return SetValid(ParseHeader(data, size) && nal_unit_type == kNalAccessUnitDelimiter);
}

}  // namespace SPL_HEVC
