// HEVC in PES packets, with the running time that its pictures add up to.
#pragma once

#include <cstdint>
#include <utility>

#include "demux/streams/video_stream.h"
#include "spl/h264/parser.h"
#include "spl/hevc/stream.h"
#include "spl/hevc/stream_descriptor.h"

namespace DMX::STREAMS {

class DStreamHEVCPes;

class DStreamHEVCHelper final : public SPL_HEVC::HEVCStream {
 public:
  bool OnHEVCHdrVPS(SPL::BaseEventParser<SPL_HEVC::HEVCHdrVPS>*, SPL::SkipInfo*) override { return StartAccessUnit(); }
  bool OnHEVCHdrSPS(SPL::BaseEventParser<SPL_HEVC::HEVCHdrSPS>*, SPL::SkipInfo*) override { return StartAccessUnit(); }
  bool OnHEVCHdrPPS(SPL::BaseEventParser<SPL_HEVC::HEVCHdrPPS>*, SPL::SkipInfo*) override { return StartAccessUnit(); }
  bool OnHEVCHdrAccessUD(SPL::BaseEventParser<SPL_HEVC::HEVCHdrAccessUD>*, SPL::SkipInfo*) override {
    return StartAccessUnit();
  }
  bool OnHEVCHdrSEI(SPL::BaseEventParser<SPL_HEVC::HEVCHdrSEI>* event, SPL::SkipInfo*) override;
  bool OnHEVCHdrSlice(SPL::BaseEventParser<SPL_HEVC::HEVCHdrSlice>* event, SPL::SkipInfo*) override;

  DStreamHEVCPes* notify = nullptr;

 private:
  bool StartAccessUnit();
};

/// A picture lasts a clock tick of its parameter sets, or as many as its picture timing SEI says. It is counted when
/// the next access unit begins (ITU-T H.265, 7.4.2.4.4), which its first units tell: a picture's first slice may lie
/// beyond the part of a PES packet that goes out with the packet's time stamps, but the units that begin an access
/// unit come first.
class DStreamHEVCPes final : public VideoStream<SPL_H264::H264Parser, SPL_HEVC::HEVCParserConsumer, DStreamHEVCHelper> {
 public:
  DStreamHEVCPes(const StreamIdentifier& id, const SPL_HEVC::HEVCDescriptor* descriptor, IDataDispatcherCallback& sink,
                 uint32_t data_offset);

  /// At a unit that may begin an access unit: the picture before it is complete.
  void OnAccessUnitStart() { accumulated_pts_ += std::exchange(picture_duration_, 0); }
  void OnSEI(const SPL_HEVC::HEVCHdrSEI& sei);
  /// The consumer reports no slice whose parameter sets it lacks.
  void OnSlice(const SPL_HEVC::HEVCHdrSlice& slice);

 private:
  void ResetParsing() override {
    ticks_ = 1;
    picture_duration_ = 0;
  }

  int64_t ticks_ = 1;             // of the picture whose first slice segment comes next
  int64_t picture_duration_ = 0;  // of the last picture, until the next access unit begins
};

}  // namespace DMX::STREAMS
