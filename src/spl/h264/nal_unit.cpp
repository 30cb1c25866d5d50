#include "spl/h264/nal_unit.h"

#include "spl/h264/annex_b.h"

namespace SPL_H264 {
namespace {

constexpr uint8_t kForbiddenZeroBit = 0x80;

bool StoreHeaderByte(H264HdrNU& header, uint8_t byte, uint8_t expected_type) {
  header.nal_ref_idc = byte >> 5 & 3;
  header.nal_unit_type = byte & 0x1F;
  return expected_type == kNalUnspecified || header.nal_unit_type == expected_type;
}

}  // namespace

bool H264HdrNU::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!ParseStartCode(data, size) || (data[start_code_length] & kForbiddenZeroBit)) return false;
  if (nal_unit_type == kNalUnspecified || nal_unit_type > kNalDepthSliceExtension) return false;
  return SetValid();
}

bool H264HdrNU::ParseStartCode(const uint8_t* data, uint32_t size, uint8_t expected_type) {
  const uint8_t length = StartCodeLength(data, size);
  if (length == 0 || length == size) return false;
  start_code_length = length;
  return StoreHeaderByte(*this, data[length], expected_type);
}

bool H264HdrNU::ParseHeaderByte(const uint8_t* nal, uint32_t size, uint8_t expected_type) {
  return size != 0 && StoreHeaderByte(*this, nal[0], expected_type) && !(nal[0] & kForbiddenZeroBit);
}

bool H264HdrAccessUD::Parse(const uint8_t* data, uint32_t size) {
  return ParseStartCode(data, size, kNalAccessUnitDelimiter) &&
         ParseNal(data + start_code_length, size - start_code_length);
}

bool H264HdrAccessUD::ParseNal(const uint8_t* nal, uint32_t size) {
  return ParseHeaderByte(nal, size, kNalAccessUnitDelimiter) && SetValid();
}

bool H264HdrFiller::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  return ParseStartCode(data, size, kNalFiller) && SetValid();
}

}  // namespace SPL_H264
