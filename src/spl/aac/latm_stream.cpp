#include "spl/aac/latm_stream.h"

#include <algorithm>
#include <utility>

namespace SPL_AAC {

SPL::BaseEvent* AACLatmParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) {
  const bool parsed = frame_.header.Parse(header, available, mux_);
  needs_more_data_ = frame_.header.GetFrameSize() > available;
  return parsed && !needs_more_data_ ? frame_.Emit(position, header, available) : nullptr;
}

bool AACLATMStream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  auto* const frame = event->As<AACLatmHdr>();
  if (!frame) return false;
  skip->skip = frame->GetHeader()->GetFrameSize();
  return OnAACLatmHdr(frame);
}

bool AACLATMStream::OnAACLatmHdr(SPL::BaseEventParser<AACLatmHdr>* event) {
  Announce(E_AACLATMStreamState::kFrameHeader, event);
  return true;
}

bool AACLATMStream::Process(uint64_t position, const uint8_t* data, int32_t size, bool /*discontinuity*/,
                            bool unit_start) {
  if (waiting_for_sync_ && !unit_start) return true;
  auto left = static_cast<uint32_t>(std::max(size, 0));
  while (remainder_ == 0 || remainder_ < left) {
    data += remainder_;
    left -= std::exchange(remainder_, 0);
    if (!header_.Parse(data, left, mux_)) {
      waiting_for_sync_ = true;  // Until a unit start brings a frame start again.
      return false;
    }
    SPL::BaseEventParser<AACLatmHdr> event(&header_, position, data, left, false);
    event.SetUnitStart(unit_start);
    OnAACLatmHdr(&event);
    waiting_for_sync_ = !mux_.IsValid();
    if (waiting_for_sync_) return true;
    remainder_ = header_.GetFrameSize();
  }
  remainder_ -= left;
  return true;
}

}  // namespace SPL_AAC
