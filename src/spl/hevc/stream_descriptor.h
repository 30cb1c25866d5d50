// Recognises an HEVC stream and holds its codec parameters.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/hevc/pps.h"
#include "spl/hevc/sps.h"
#include "spl/hevc/vps.h"

namespace SPL_HEVC {

/// The data are the byte stream from the VPS up to the first slice.
class HEVCDescriptor : public SPL::StreamDescriptorOf<HEVCDescriptor> {
 public:
  /// Looks for a VPS, an SPS and a PPS close together, and a slice behind them. A long run of sound slices without
  /// parameter sets also gives true, but leaves the descriptor not valid.
  bool Detect(const uint8_t* data, uint32_t size);
  /// The first `count` of the `size` bytes at `data` are dropped: their slices still count towards a run.
  void LetGo(const uint8_t* data, uint32_t size, uint32_t count);

  HEVCHdrVPS vps;
  HEVCHdrSPS sps;
  HEVCHdrPPS pps;

 private:
  /// Recognises HEVC by its slices alone.
  class SliceCensus {
   public:
    /// Of the unit whose start code is at `data`.
    void Count(const uint8_t* data, uint32_t size);
    bool IsConvincing() const { return !bad_seen_ && slices_ >= kMinSlices && irap_slices_ >= kMinIrapSlices; }

   private:
    static constexpr uint32_t kMinSlices = 351;
    static constexpr uint32_t kMinIrapSlices = 6;

    uint32_t slices_ = 0;
    uint32_t irap_slices_ = 0;
    bool bad_seen_ = false;
  };

  SliceCensus let_go_;  // of the slices of the bytes dropped
};

}  // namespace SPL_HEVC
