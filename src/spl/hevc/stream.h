// The stream object that receives the header events of an HEVC stream.
#pragma once

#include <cstdint>

#include "spl/frame/stream.h"
#include "spl/h264/parser.h"
#include "spl/hevc/consumer.h"

namespace SPL_HEVC {

/// The kind of the last NAL unit.
enum class EHEVCStreamState : uint32_t { kSPS, kVPS, kPPS, kSlice, kAccessUD, kSEI };

/// Each handler announces its unit and has the processor pass over the start code. The parser is H.264's.
class HEVCStream : public SPL::CodecStream<EHEVCStreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override;

  virtual bool OnHEVCHdrVPS(SPL::BaseEventParser<HEVCHdrVPS>* event, SPL::SkipInfo* skip);
  virtual bool OnHEVCHdrSPS(SPL::BaseEventParser<HEVCHdrSPS>* event, SPL::SkipInfo* skip);
  virtual bool OnHEVCHdrPPS(SPL::BaseEventParser<HEVCHdrPPS>* event, SPL::SkipInfo* skip);
  virtual bool OnHEVCHdrSlice(SPL::BaseEventParser<HEVCHdrSlice>* event, SPL::SkipInfo* skip);
  virtual bool OnHEVCHdrAccessUD(SPL::BaseEventParser<HEVCHdrAccessUD>* event, SPL::SkipInfo* skip);
  virtual bool OnHEVCHdrSEI(SPL::BaseEventParser<HEVCHdrSEI>* event, SPL::SkipInfo* skip);
};

}  // namespace SPL_HEVC
