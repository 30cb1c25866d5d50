/*
 * Routes each HEVC header event to the handler for its type, which passes the kind of unit and the
 * length of its start code to Report. The handlers keep no state of their own, and OnEvent is the
 * single place that ties them to the event types.
 */
#include "spl/hevc/stream.h"

#include "logging/parser_log.h"

namespace SPL_HEVC {

// The handlers are virtual, so a call through these member pointers reaches an override in a
// derived class. A handler missing from this list is not offered to DispatchEvent.
bool HEVCStream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  return SPL::DispatchEvent(this, event, skip, &HEVCStream::OnHEVCHdrSlice, &HEVCStream::OnHEVCHdrVPS,
                            &HEVCStream::OnHEVCHdrSPS, &HEVCStream::OnHEVCHdrPPS, &HEVCStream::OnHEVCHdrAccessUD,
                            &HEVCStream::OnHEVCHdrSEI);
}

bool HEVCStream::OnHEVCHdrVPS(SPL::BaseEventParser<HEVCHdrVPS>* event, SPL::SkipInfo* skip) {
  return Report(EHEVCStreamState::kVPS, event, skip, event->GetHeader()->start_code_length);
}

bool HEVCStream::OnHEVCHdrSPS(SPL::BaseEventParser<HEVCHdrSPS>* event, SPL::SkipInfo* skip) {
  return Report(EHEVCStreamState::kSPS, event, skip, event->GetHeader()->start_code_length);
}

bool HEVCStream::OnHEVCHdrPPS(SPL::BaseEventParser<HEVCHdrPPS>* event, SPL::SkipInfo* skip) {
  PARSER_TRACE(L"HEVCStream::OnHEVCHdrPPS in");
  // The result is dropped: the caller gets true for a PPS, while the other handlers return what
  // Report gives.
  Report(EHEVCStreamState::kPPS, event, skip, event->GetHeader()->start_code_length);
  PARSER_TRACE(L"HEVCStream::OnHEVCHdrPPS out");
  return true;
}

bool HEVCStream::OnHEVCHdrSlice(SPL::BaseEventParser<HEVCHdrSlice>* event, SPL::SkipInfo* skip) {
  return Report(EHEVCStreamState::kSlice, event, skip, event->GetHeader()->start_code_length);
}

bool HEVCStream::OnHEVCHdrAccessUD(SPL::BaseEventParser<HEVCHdrAccessUD>* event, SPL::SkipInfo* skip) {
  return Report(EHEVCStreamState::kAccessUD, event, skip, event->GetHeader()->start_code_length);
}

bool HEVCStream::OnHEVCHdrSEI(SPL::BaseEventParser<HEVCHdrSEI>* event, SPL::SkipInfo* skip) {
  return Report(EHEVCStreamState::kSEI, event, skip, event->GetHeader()->start_code_length);
}

}  // namespace SPL_HEVC
