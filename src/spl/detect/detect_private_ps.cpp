/*
 * Payload of one sub-stream is probed for a single expected kind: LPCM and subpictures directly
 * from the packet, AC-3 and DTS from a buffer, when it fills or when `DetectStep` is called. The
 * first success fixes the kind, is announced once through the owner's hook, and makes later data
 * and steps no-ops.
 */
#include "spl/detect/detect_private_ps.h"

#include <algorithm>

namespace SPL {

SPL_AC3::Variant VariantOf(const SPL_AC3::AC3Hdr& header) {
  return header.IsValid() && header.is_eac3 ? SPL_AC3::Variant::kEac3 : SPL_AC3::Variant::kAc3;
}

void DetectPrivatePS::AddData(const uint8_t* data, uint32_t size, bool unit_start) {
  // The size check also keeps `size - kSubStreamIdSize` below from wrapping around.
  if (IsDetected() || size == 0) return;
  if (probed_ == SubStreamKind::kLpcm) {
    if (unit_start) ProbeLpcm(data + kSubStreamIdSize, size - kSubStreamIdSize);
  } else if (probed_ == SubStreamKind::kSubpicture) {
    if (!unit_start || !subpicture_.AddPacket(data, size, true)) return;
    detected_ = probed_;
    owner_->OnDetectedSubpicture(SPL_SUBP::SUBPStreamDescriptor(), id_);
  } else {
    Store(data, size, unit_start);
  }
}

// LPCM has no sync word, so it takes two headers that agree.
void DetectPrivatePS::ProbeLpcm(const uint8_t* data, uint32_t size) {
  SPL_LPCM::LPCMHdr header;
  if (!header.Parse(data, size) || !header.IsPlausible()) return;
  if (!lpcm_.dvd_header.IsValid()) {
    // Once valid, this header stays the reference; a later one that differs does not replace it.
    lpcm_.dvd_header = header;
  } else if (lpcm_.dvd_header.IsSameFormat(header)) {
    detected_ = probed_;
    lpcm_.SetValid();
    owner_->OnDetectedLPCMSubStream(lpcm_, id_);
  }
}

void DetectPrivatePS::Store(const uint8_t* data, uint32_t size, bool unit_start) {
  // The skip may span chunks: with 4 header bytes and a first chunk of 3, nothing is stored and
  // the next chunk loses 1 byte.
  if (unit_start) header_left_ = header_skip_;
  const uint32_t header = std::min(header_left_, size);
  header_left_ -= header;
  if (!buffer_.Allocate(kProbeBufferSize)) return;
  // Capped so that the write after `Clear` fits an empty buffer.
  size = std::min(size - header, kProbeBufferSize);
  if (buffer_.Write(data + header, size)) return;
  DetectStep();
  buffer_.Clear();
  buffer_.Write(data + header, size);
}

void DetectPrivatePS::DetectStep(bool at_end) {
  const uint8_t* const data = buffer_.GetReadPointer();
  const uint32_t size = buffer_.GetDataSize();
  if (IsDetected() || size == 0) return;
  if (probed_ == SubStreamKind::kAc3 && ac3_.Detect(data, size, true, at_end)) {
    detected_ = probed_;
    ac3_.variant = VariantOf(ac3_.header);
    owner_->OnDetectedAC3SubStream(ac3_, id_);
  } else if (probed_ == SubStreamKind::kDts && dts_.Detect(data, size, true, at_end)) {
    detected_ = probed_;
    owner_->OnDetectedDTSSubStream(dts_, id_);
  }
}

// Points into this object, so it must not outlive it.
const BaseStreamDescriptor* DetectPrivatePS::GetDescriptor() const {
  switch (detected_) {
    case SubStreamKind::kAc3:
      return &ac3_;
    case SubStreamKind::kLpcm:
      return &lpcm_;
    case SubStreamKind::kSubpicture:
      return &subpicture_;
    case SubStreamKind::kDts:
      return &dts_;
    default:
      return nullptr;
  }
}

}  // namespace SPL
