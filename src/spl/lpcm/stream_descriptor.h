// Describes a linear PCM stream. It has no probe: detection parses a packet's header into it.
#pragma once

#include "spl/frame/stream_descriptor.h"
#include "spl/lpcm/headers.h"

namespace SPL_LPCM {

class LPCMStreamDescriptor : public SPL::StreamDescriptorOf<LPCMStreamDescriptor> {
 public:
  LPCMStreamDescriptor() = default;
  LPCMStreamDescriptor(const LPCMStreamDescriptor& other, bool hdmv) : LPCMStreamDescriptor(other) { is_hdmv = hdmv; }
  explicit LPCMStreamDescriptor(const LPCMHdr& header) : dvd_header(header) { SetValid(); }

  LPCMHdr dvd_header;
  LPCMHDMVHdr hdmv_header;
  bool is_hdmv{};
};

}  // namespace SPL_LPCM
