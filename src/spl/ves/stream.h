// The stream object that receives the headers of MPEG-1/2 video.
#pragma once

#include <cstdint>

#include "spl/frame/stream.h"
#include "spl/ves/headers.h"

namespace SPL_VES {

// Tells Report which header an event carries. Each value is used by exactly one handler of
// VESStream, so a new header type needs a value here as well.
enum class E_VESStreamState : uint32_t {
  kSequenceHeader,
  kSequenceExtension,
  kGop,
  kPictureHeader,
  kPictureCodingExtension,
  kSequenceDisplayExtension,
  kUserData,
  kSlice
};

// Gives each header type a virtual handler that by default passes its event to Report. Derived
// classes override just the handlers for the headers they care about.
class VESStream : public SPL::CodecStream<E_VESStreamState> {
 public:
  using CodecStream::CodecStream;

  // The list holds pointers to virtual members, and a call through such a pointer reaches the
  // override of the derived class. Overriding a handler is therefore enough, without touching
  // OnEvent; a handler added for a new header type must also be entered in this list.
  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &VESStream::OnVESSliceHdr, &VESStream::OnVESPictureHdr,
                              &VESStream::OnVESPictureCodingExt, &VESStream::OnVESSeqHdr, &VESStream::OnVESSeqExt,
                              &VESStream::OnVESGop, &VESStream::OnVESHdrSeqDisplayExt, &VESStream::OnVESHdrUserData);
  }

  // An override replaces the report for its header type, so it has to call this version if the
  // event is still to reach Report.
  virtual bool OnVESSliceHdr(SPL::BaseEventParser<VESSliceHdr>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kSlice, event, skip, 1);
  }
  virtual bool OnVESPictureHdr(SPL::BaseEventParser<VESPictureHdr>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kPictureHeader, event, skip, 1);
  }
  virtual bool OnVESPictureCodingExt(SPL::BaseEventParser<VESPictureCodingExt>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kPictureCodingExtension, event, skip, 1);
  }
  virtual bool OnVESSeqHdr(SPL::BaseEventParser<VESSeqHdr>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kSequenceHeader, event, skip, 1);
  }
  virtual bool OnVESSeqExt(SPL::BaseEventParser<VESSeqExt>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kSequenceExtension, event, skip, 1);
  }
  virtual bool OnVESGop(SPL::BaseEventParser<VESGop>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kGop, event, skip, 1);
  }
  virtual bool OnVESHdrSeqDisplayExt(SPL::BaseEventParser<VESHdrSeqDisplayExt>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kSequenceDisplayExtension, event, skip, 1);
  }
  virtual bool OnVESHdrUserData(SPL::BaseEventParser<VESHdrUserData>* event, SPL::SkipInfo* skip) {
    return Report(E_VESStreamState::kUserData, event, skip, 1);
  }
};

}  // namespace SPL_VES
