// The stream object that receives the headers of MPEG-4 video.
#pragma once

#include <cstdint>

#include "spl/frame/stream.h"
#include "spl/mpeg4/video_object_plane.h"

namespace SPL_MPEG4 {

// Names the kind of header in a report; each value is used by one handler of MPEG4Stream.
enum class E_MPEG4StreamState : uint32_t {
  kUserData,
  kGroupOfVop,
  kVideoObject,
  kVideoObjectLayer,
  kVideoObjectPlane,
  kVisualObject,
  kVisualObjectSequence
};

// Gives each kind of header event its own handler, which passes it on to Report. The handlers are
// virtual, so a derived stream can treat one kind differently and leave the dispatch alone. An
// override that does not call the base handler also drops that report.
class MPEG4Stream : public SPL::CodecStream<E_MPEG4StreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    // A new kind of header needs an entry in this list besides its handler and state. Pointers to
    // virtual members still reach the override of a derived class.
    return SPL::DispatchEvent(this, event, skip, &MPEG4Stream::OnMPEG4HdrUD, &MPEG4Stream::OnMPEG4HdrGOV,
                              &MPEG4Stream::OnMPEG4HdrVidObj, &MPEG4Stream::OnMPEG4HdrVidObjLayer,
                              &MPEG4Stream::OnMPEG4HdrVidObjPlane, &MPEG4Stream::OnMPEG4HdrVisObjStart,
                              &MPEG4Stream::OnMPEG4HdrVisObjSeqStart);
  }

  // Differs from the handlers below only in event type and state, which must name the same header.
  virtual bool OnMPEG4HdrUD(SPL::BaseEventParser<MPEG4HdrUD>* event, SPL::SkipInfo* skip) {
    return Report(E_MPEG4StreamState::kUserData, event, skip, 1);
  }
  virtual bool OnMPEG4HdrGOV(SPL::BaseEventParser<MPEG4HdrGOV>* event, SPL::SkipInfo* skip) {
    return Report(E_MPEG4StreamState::kGroupOfVop, event, skip, 1);
  }
  virtual bool OnMPEG4HdrVidObj(SPL::BaseEventParser<MPEG4HdrVidObj>* event, SPL::SkipInfo* skip) {
    return Report(E_MPEG4StreamState::kVideoObject, event, skip, 1);
  }
  virtual bool OnMPEG4HdrVidObjLayer(SPL::BaseEventParser<MPEG4HdrVidObjLayer>* event, SPL::SkipInfo* skip) {
    return Report(E_MPEG4StreamState::kVideoObjectLayer, event, skip, 1);
  }
  // Reports the picture without a look at vop_coded or IsValid(), so an override has to check
  // these itself.
  virtual bool OnMPEG4HdrVidObjPlane(SPL::BaseEventParser<MPEG4HdrVidObjPlane>* event, SPL::SkipInfo* skip) {
    return Report(E_MPEG4StreamState::kVideoObjectPlane, event, skip, 1);
  }
  virtual bool OnMPEG4HdrVisObjStart(SPL::BaseEventParser<MPEG4HdrVisObjStart>* event, SPL::SkipInfo* skip) {
    return Report(E_MPEG4StreamState::kVisualObject, event, skip, 1);
  }
  virtual bool OnMPEG4HdrVisObjSeqStart(SPL::BaseEventParser<MPEG4HdrVisObjSeqStart>* event, SPL::SkipInfo* skip) {
    return Report(E_MPEG4StreamState::kVisualObjectSequence, event, skip, 1);
  }
};

}  // namespace SPL_MPEG4
