// Turns H.264 NAL units into header events, and keeps the parameter sets that slices refer to.
#pragma once

#include <cstdint>

#include "spl/frame/consumer.h"
#include "spl/h264/nal_unit.h"
#include "spl/h264/parameter_set_map.h"
#include "spl/h264/pps.h"
#include "spl/h264/sei.h"
#include "spl/h264/slice.h"
#include "spl/h264/slice_extension.h"
#include "spl/h264/sps.h"
#include "spl/h264/subset_sps.h"

namespace SPL_H264 {

class H264StreamDescriptor;

/// Needs more data for a parameter set or SEI that is cut off.
/// The parameter sets outlast `Reset`. A copy takes the SPSs and PPSs, and no other header.
class H264ParserConsumer : public SPL_VES::WaitingConsumer {
 public:
  H264ParserConsumer() = default;
  // NOLINTNEXTLINE(bugprone-copy-constructor-init): the wait for more data is not copied
  H264ParserConsumer(const H264ParserConsumer& other) : WaitingConsumer() { *this = other; }
  H264ParserConsumer& operator=(const H264ParserConsumer& other);

  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* data, uint32_t available) override;
  /// For a unit without start code. Slices are read with the latest SPS and PPS, whatever their ids; filler data
  /// and the units of SVC and MVC give no event.
  virtual SPL::BaseEvent* OnNALUnit(uint64_t position, const uint8_t* nal, uint32_t size);

  /// Replaces the known SPSs and PPSs by the descriptor's, so that slices parse before the stream repeats them.
  void SetStreamDescriptor(const H264StreamDescriptor& descriptor);
  /// That of the descriptor; 0 when unknown.
  uint32_t GetNalLengthSize() const { return nal_length_size_; }

 private:
  SPL::BaseEvent* OnSlice(uint64_t position, const uint8_t* data, uint32_t available);
  SPL::BaseEvent* OnSliceExtension(uint64_t position, const uint8_t* data, uint32_t available);

  ParameterSetMap<H264HdrSeqParSet> sps_map_;
  ParameterSetMap<H264HdrPictParSet> pps_map_;
  ParameterSetMap<H264HdrSubSetSPS> subset_sps_map_;
  uint32_t nal_length_size_ = 0;

  SPL::HeaderSlot<H264HdrSeqParSet> sps_;
  SPL::HeaderSlot<H264HdrPictParSet> pps_;
  SPL::HeaderSlot<H264HdrSEI> sei_;
  SPL::HeaderSlot<H264HdrSlice> slice_;
  SPL::HeaderSlot<H264HdrAccessUD> delimiter_;
  SPL::HeaderSlot<H264HdrFiller> filler_;
  SPL::HeaderSlot<H264HdrSubSetSPS> subset_sps_;
  SPL::HeaderSlot<H264HdrSliceExt> slice_extension_;
  SPL::HeaderSlot<H264HdrNalPrev> prefix_;
};

}  // namespace SPL_H264
