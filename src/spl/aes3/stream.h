// The stream object of AES3 audio, which reads the header at the start of each packet itself.
#pragma once

#include <cstdint>

#include "spl/aes3/header.h"
#include "spl/frame/self_processing_stream.h"

namespace SPL_AES3 {

enum class E_AES3StreamState : uint32_t { kHeader };

class AES3Stream : public SPL::SelfProcessingStream<E_AES3StreamState> {
 public:
  using SelfProcessingStream::SelfProcessingStream;

  /// True when the data begin a packet and its header parses.
  bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool unit_start) override {
    AES3Hdr header;
    if (!unit_start || size < 0 || !header.Parse(data, size)) return false;
    SPL::BaseEventParser<AES3Hdr> event(&header, position, data, size, discontinuity);
    SPL::SkipInfo skip;
    OnAES3Hdr(&event, &skip);
    return true;
  }

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &AES3Stream::OnAES3Hdr);
  }

  virtual bool OnAES3Hdr(SPL::BaseEventParser<AES3Hdr>* event, SPL::SkipInfo* /*skip*/) {
    Announce(E_AES3StreamState::kHeader, event);
    return true;
  }
};

}  // namespace SPL_AES3
