/*
 * Splits payloads into NAL units by the length in front of each, hands them to the consumer and
 * passes on any event that comes back. Process first passes over the bytes that the last unit
 * still owes, then ReportUnits walks the rest. They share carry_, which outlives a payload, and
 * offset_, which starts anew with each.
 */
#include "spl/h264/nalu_processor.h"

#include <algorithm>

namespace SPL_H264 {
namespace {

constexpr uint32_t kDefaultLengthSize = 4;
/// A greater length is taken for damage.
constexpr uint32_t kMaxUnitSize = 999'996;

}  // namespace

bool H264ParserProcessorNALU::Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                                      bool unit_start) {
  if (discontinuity) carry_ = 0;
  if (size < 1) return true;
  offset_ = 0;
  pending_skip_ = 0;
  if (!unit_start && carry_ == 0) return false;

  const auto length = static_cast<uint32_t>(size);
  const uint32_t carried = std::min(carry_, length);
  carry_ -= carried;
  ReportUnits(position + carried, data + carried, length - carried);
  // Only a unit that began in this payload and was cut off gets here, not the middle of an older
  // one.
  if (carry_ != 0 && carried < length) pending_skip_ = length;
  return true;
}

void H264ParserProcessorNALU::ReportUnits(uint64_t position, const uint8_t* data, uint32_t size) {
  const uint32_t length_size = consumer_.GetNalLengthSize() != 0 ? consumer_.GetNalLengthSize() : kDefaultLengthSize;
  while (size - offset_ >= length_size) {
    const uint8_t* const prefix = data + offset_;
    const uint32_t unit_size = SPL::BitstreamReader(prefix, length_size).ReadBits(8 * length_size);
    // carry_ is 0 here, so after a damaged length payloads are dropped until one starts a unit.
    if (unit_size > kMaxUnitSize) return;

    const uint32_t present = std::min(unit_size, size - offset_ - length_size);
    if (present != 0) {
      SPL::BaseEvent* const event = consumer_.OnNALUnit(position + offset_, prefix + length_size, present);
      if (event) Receiver().OnEvent(event, &skip_);
    }
    // With a length of 1000 and 600 bytes behind it, 600 are reported and the next payload begins
    // with 400 to pass over.
    carry_ = unit_size - present;
    if (carry_ != 0) return;
    offset_ += length_size + unit_size;
  }
}

void H264ParserProcessorNALU::Reset() {
  carry_ = 0;
  ParserProcessor::Reset();
}

std::unique_ptr<SPL::ParserProcessorBase> H264ParserProcessorNALU::CreateNew() const {
  return std::make_unique<H264ParserProcessorNALU>();
}

}  // namespace SPL_H264
