// Turns HEVC NAL units into header events, and keeps the parameter sets that slices refer to.
#pragma once

#include <cstdint>

#include "spl/frame/consumer.h"
#include "spl/h264/parameter_set_map.h"
#include "spl/hevc/nal_unit.h"
#include "spl/hevc/pps.h"
#include "spl/hevc/sei.h"
#include "spl/hevc/slice.h"
#include "spl/hevc/sps.h"
#include "spl/hevc/vps.h"

namespace SPL_HEVC {

class HEVCDescriptor;

/// Needs more data for a parameter set that is cut off.
/// The parameter sets outlast `Reset`. A copy takes those that are filed, and no other header.
class HEVCParserConsumer : public SPL_VES::WaitingConsumer {
 public:
  HEVCParserConsumer() = default;
  // NOLINTNEXTLINE(bugprone-copy-constructor-init): the wait for more data is not copied
  HEVCParserConsumer(const HEVCParserConsumer& other) : WaitingConsumer() { *this = other; }
  HEVCParserConsumer& operator=(const HEVCParserConsumer& other);

  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* data, uint32_t available) override;

  /// Files the descriptor's parameter sets, so that slices parse before the stream repeats them.
  void SetStreamDescriptor(const HEVCDescriptor& descriptor);

 private:
  SPL::BaseEvent* OnSlice(uint64_t position, const uint8_t* data, uint32_t available);

  SPL_H264::ParameterSetMap<HEVCHdrVPS> vps_map_;
  SPL_H264::ParameterSetMap<HEVCHdrSPS> sps_map_;
  SPL_H264::ParameterSetMap<HEVCHdrPPS> pps_map_;

  SPL::HeaderSlot<HEVCHdrVPS> vps_;
  SPL::HeaderSlot<HEVCHdrSPS> sps_;
  SPL::HeaderSlot<HEVCHdrPPS> pps_;
  SPL::HeaderSlot<HEVCHdrSlice> slice_;
  SPL::HeaderSlot<HEVCHdrAccessUD> delimiter_;
  SPL::HeaderSlot<HEVCHdrSEI> sei_;
};

}  // namespace SPL_HEVC
