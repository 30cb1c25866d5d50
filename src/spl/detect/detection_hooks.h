// How detection announces what an elementary stream has turned out to carry.
#pragma once

#include <cstdint>

#include "spl/aac/stream_descriptor.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/aes3/stream_descriptor.h"
#include "spl/dts/stream_descriptor.h"
#include "spl/frame/stream_identifier.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/hevc/stream_descriptor.h"
#include "spl/lpcm/stream_descriptor.h"
#include "spl/mpeg4/stream_descriptor.h"
#include "spl/subp/stream_descriptor.h"
#include "spl/vc1/stream_descriptor.h"
#include "spl/ves/stream_descriptor.h"

namespace SPL {

/// Each stream, and each sub-stream of private_stream_1, is announced once. The arguments last for the call only.
class DetectionHooks {
 public:
  virtual ~DetectionHooks() = default;

  virtual void OnDetectedVideo(const SPL_VES::VESStreamDetector&) {}
  virtual void OnDetectedAudio(const SPL_AES::AESStreamDescriptor&) {}
  virtual void OnDetectedAAC(const SPL_AAC::AACStreamDescriptor&) {}
  virtual void OnDetectedAES3(const SPL_AES3::AES3StreamDescriptor&) {}
  virtual void OnDetectedAC3SubStream(const SPL_AC3::AC3StreamDescriptor&, const StreamIdentifier&) {}
  virtual void OnDetectedAC3(const SPL_AC3::AC3StreamDescriptor&) {}
  virtual void OnDetectedDTSSubStream(const SPL_DTS::DTSStreamDescriptor&, const StreamIdentifier&) {}
  virtual void OnDetectedDTS(const SPL_DTS::DTSStreamDescriptor&) {}
  virtual void OnDetectedLPCMSubStream(const SPL_LPCM::LPCMStreamDescriptor&, const StreamIdentifier&) {}
  /// `header_size` bytes stand before the samples in each packet.
  virtual void OnDetectedLPCM(const SPL_LPCM::LPCMStreamDescriptor&, uint32_t /*header_size*/) {}
  virtual void OnDetectedH264(const SPL_H264::H264StreamDescriptor&) {}
  virtual void OnDetectedMPEG4(const SPL_MPEG4::MPEG4StreamDescriptor&) {}
  virtual void OnDetectedVC1(const SPL_VC1::VC1StreamDescriptor&) {}
  /// For a whole stream as well as for a sub-stream.
  virtual void OnDetectedSubpicture(const SPL_SUBP::SUBPStreamDescriptor&, const StreamIdentifier&) {}
  virtual void OnDetectedHEVC(const SPL_HEVC::HEVCDescriptor&) {}
  virtual void OnDetectedSubtitle() {}
  virtual void OnDetectedTeletext() {}
  virtual void OnDetectedPrivate() {}
  virtual void OnDetectedSpliceInfo() {}
  virtual void OnDetectedAIT() {}
  virtual void OnDetectedPGS() {}
  virtual void OnDetectedDSMCC() {}
  virtual void OnDetectedPrivateStream2() {}
};

}  // namespace SPL
