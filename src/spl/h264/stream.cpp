/*
 * Routes the header events of an H.264 stream to one handler per kind of NAL unit. Each handler
 * passes `Report` the state for its kind and the length of the start code before the unit, and
 * hands back its result. No handler looks at the header's other fields, so telling pictures apart
 * is left to others.
 */
#include "spl/h264/stream.h"

namespace SPL_H264 {

bool H264Stream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  // The handlers differ in the event type they take, and a new kind of unit needs its handler in
  // this list as well as a state. They are virtual, so a pointer given here reaches the override
  // of a derived class.
  return SPL::DispatchEvent(this, event, skip, &H264Stream::OnH264HdrSlice, &H264Stream::OnH264HdrSeqParSet,
                            &H264Stream::OnH264HdrPictParSet, &H264Stream::OnH264HdrSEI, &H264Stream::OnH264HdrAccessUD,
                            &H264Stream::OnH264HdrFiller, &H264Stream::OnH264HdrSubSetSPS,
                            &H264Stream::OnH264HdrSliceExt, &H264Stream::OnH264HdrNalPrev);
}

bool H264Stream::OnH264HdrSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::SkipInfo* skip) {
  // The length comes from the parsed header because an Annex B start code may have three or four
  // bytes. The event must carry a header, as it is dereferenced unchecked.
  return Report(E_H264StreamState::kSeqParSet, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrPictParSet(SPL::BaseEventParser<H264HdrPictParSet>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kPictParSet, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrSEI(SPL::BaseEventParser<H264HdrSEI>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kSEI, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kSlice, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrAccessUD(SPL::BaseEventParser<H264HdrAccessUD>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kAccessUD, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrFiller(SPL::BaseEventParser<H264HdrFiller>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kFiller, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrSubSetSPS(SPL::BaseEventParser<H264HdrSubSetSPS>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kSubSetSPS, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrSliceExt(SPL::BaseEventParser<H264HdrSliceExt>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kSliceExt, event, skip, event->GetHeader()->start_code_length);
}

bool H264Stream::OnH264HdrNalPrev(SPL::BaseEventParser<H264HdrNalPrev>* event, SPL::SkipInfo* skip) {
  return Report(E_H264StreamState::kNalPrev, event, skip, event->GetHeader()->start_code_length);
}

}  // namespace SPL_H264
