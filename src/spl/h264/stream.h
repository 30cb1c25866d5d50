// The stream object that receives the header events of an H.264 stream.
#pragma once

#include <cstdint>

#include "spl/frame/stream.h"
#include "spl/h264/consumer.h"
#include "spl/h264/parser.h"

namespace SPL_H264 {

/// The kind of the last NAL unit.
enum class E_H264StreamState : uint32_t {
  kSeqParSet,
  kPictParSet,
  kSEI,
  kSlice,
  kAccessUD,
  kFiller,
  kSubSetSPS,
  kSliceExt,
  kNalPrev,
};

/// Each handler announces its unit and has the processor pass over the start code.
class H264Stream : public SPL::CodecStream<E_H264StreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override;

  virtual bool OnH264HdrSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrPictParSet(SPL::BaseEventParser<H264HdrPictParSet>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrSEI(SPL::BaseEventParser<H264HdrSEI>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrAccessUD(SPL::BaseEventParser<H264HdrAccessUD>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrFiller(SPL::BaseEventParser<H264HdrFiller>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrSubSetSPS(SPL::BaseEventParser<H264HdrSubSetSPS>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrSliceExt(SPL::BaseEventParser<H264HdrSliceExt>* event, SPL::SkipInfo* skip);
  virtual bool OnH264HdrNalPrev(SPL::BaseEventParser<H264HdrNalPrev>* event, SPL::SkipInfo* skip);
};

}  // namespace SPL_H264
