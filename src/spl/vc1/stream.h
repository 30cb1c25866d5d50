// The stream object that receives the headers of VC-1.
#pragma once

#include <cstdint>

#include "spl/frame/stream.h"
#include "spl/vc1/headers.h"

namespace SPL_VC1 {

enum class E_VC1StreamState : uint32_t { kEntryPoint, kPictureLayer, kSequenceLayer };

class VC1Stream : public SPL::CodecStream<E_VC1StreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &VC1Stream::OnVC1HdrEntryPoint, &VC1Stream::OnVC1HdrPictureLayer,
                              &VC1Stream::OnVC1HdrSequenceLayer);
  }

  virtual bool OnVC1HdrEntryPoint(SPL::BaseEventParser<VC1HdrEntryPoint>* event, SPL::SkipInfo* skip) {
    return Report(E_VC1StreamState::kEntryPoint, event, skip, 1);
  }
  virtual bool OnVC1HdrPictureLayer(SPL::BaseEventParser<VC1HdrPictureLayer>* event, SPL::SkipInfo* skip) {
    return Report(E_VC1StreamState::kPictureLayer, event, skip, 1);
  }
  virtual bool OnVC1HdrSequenceLayer(SPL::BaseEventParser<VC1HdrSequenceLayer>* event, SPL::SkipInfo* skip) {
    return Report(E_VC1StreamState::kSequenceLayer, event, skip, 1);
  }
};

}  // namespace SPL_VC1
