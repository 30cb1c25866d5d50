/*
 * Parses the DVD or HDMV header at the start of a packet, as the flag set beforehand selects, and
 * hands it to a virtual handler that by default announces it with a matching state.
 */
#include "spl/lpcm/stream.h"

namespace SPL_LPCM {

bool LPCMStream::Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool unit_start) {
  // Parse takes an unsigned size, so a negative one would pass its length check.
  if (!unit_start || size < 0) return false;
  const auto report = [&]<class Hdr>(bool (LPCMStream::*handler)(SPL::BaseEventParser<Hdr>*, SPL::SkipInfo*)) {
    Hdr header;
    if (!header.Parse(data, size)) return false;
    // The event is given the address of a local header, so a handler must copy what it keeps.
    SPL::BaseEventParser<Hdr> event(&header, position, data, size, discontinuity);
    event.SetUnitStart(true);
    SPL::SkipInfo skip;
    (this->*handler)(&event, &skip);
    return true;
  };
  return hdmv_ ? report(&LPCMStream::OnLPCMHDMVHdr) : report(&LPCMStream::OnLPCMHdr);
}

bool LPCMStream::OnLPCMHdr(SPL::BaseEventParser<LPCMHdr>* event, SPL::SkipInfo* /*skip*/) {
  Announce(E_LPCMStreamState::kDvdHeader, event);
  return true;
}

bool LPCMStream::OnLPCMHDMVHdr(SPL::BaseEventParser<LPCMHDMVHdr>* event, SPL::SkipInfo* /*skip*/) {
  Announce(E_LPCMStreamState::kHdmvHeader, event);
  return true;
}

}  // namespace SPL_LPCM
