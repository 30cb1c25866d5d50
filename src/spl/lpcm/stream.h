// The stream object of linear PCM, which reads the header at the start of each packet itself.
#pragma once

#include <cstdint>

#include "spl/frame/self_processing_stream.h"
#include "spl/lpcm/headers.h"

namespace SPL_LPCM {

enum class E_LPCMStreamState : uint32_t { kDvdHeader, kHdmvHeader };

class LPCMStream : public SPL::SelfProcessingStream<E_LPCMStreamState> {
 public:
  using SelfProcessingStream::SelfProcessingStream;

  /// Chooses the header that the following packets start with.
  void SetHDMV(bool hdmv) { hdmv_ = hdmv; }

  /// True when the data begin a packet and its header parses.
  bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool unit_start) override;

  /// Takes DVD headers only.
  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &LPCMStream::OnLPCMHdr);
  }

  virtual bool OnLPCMHdr(SPL::BaseEventParser<LPCMHdr>* event, SPL::SkipInfo* skip);
  virtual bool OnLPCMHDMVHdr(SPL::BaseEventParser<LPCMHDMVHdr>* event, SPL::SkipInfo* skip);

 private:
  bool hdmv_ = false;
};

}  // namespace SPL_LPCM
