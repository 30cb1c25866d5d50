// Settles the codec of one DVD-style sub-stream of private_stream_1.
#pragma once

#include <cstdint>

#include "spl/detect/detection_hooks.h"
#include "spl/frame/buffer.h"

namespace SPL {

/// The capacity that a probe buffer starts with.
inline constexpr uint32_t kProbeBufferSize = 0x1FFFF;
/// It doubles up to this, and is then emptied whenever it is full.
inline constexpr uint32_t kLargestProbeBuffer = 16 * kProbeBufferSize;
/// Before the AC-3 or DTS frames of a packet: sub-stream id, frame count and pointer to the first frame.
inline constexpr uint32_t kAudioSubStreamHeaderSize = 4;
inline constexpr uint32_t kSubStreamIdSize = 1;

enum class SubStreamKind : uint32_t { kNone, kAc3, kLpcm, kSubpicture, kDts };

/// The variant that the frames themselves tell.
SPL_AC3::Variant VariantOf(const SPL_AC3::AC3Hdr& header);

class DetectPrivatePS {
 public:
  /// `header_skip` bytes at the start of each packet are kept from the probe.
  DetectPrivatePS(DetectionHooks* owner, const StreamIdentifier& id, SubStreamKind probed, uint32_t header_skip)
      : owner_(owner), id_(id), probed_(probed), header_skip_(header_skip) {}
  virtual ~DetectPrivatePS() = default;

  /// At a unit start, `data` begins with the sub-stream id.
  void AddData(const uint8_t* data, uint32_t size, bool unit_start);
  /// Probes the AC-3 or DTS data gathered so far; the other kinds settle in `AddData`. `at_end`: no more will come.
  void DetectStep(bool at_end = false);

  const StreamIdentifier& GetId() const { return id_; }
  SubStreamKind GetDetectedKind() const { return detected_; }
  bool IsDetected() const { return detected_ != SubStreamKind::kNone; }
  /// Of the detected kind, else null.
  const BaseStreamDescriptor* GetDescriptor() const;
  /// The memory of its probe buffer.
  uint32_t GetHeldBytes() const { return buffer_.GetCapacity(); }

 private:
  void ProbeLpcm(const uint8_t* data, uint32_t size);
  void Store(const uint8_t* data, uint32_t size, bool unit_start);

  DetectionHooks* owner_;
  StreamIdentifier id_;
  SubStreamKind detected_ = SubStreamKind::kNone;
  SubStreamKind probed_;
  uint32_t header_skip_;
  uint32_t header_left_ = 0;  // of the current packet, whose first chunk may be shorter than the header
  SPL_AC3::AC3StreamDescriptor ac3_;
  SPL_LPCM::LPCMStreamDescriptor lpcm_;
  SPL_DTS::DTSStreamDescriptor dts_;
  SPL_SUBP::SUBPStreamDescriptor subpicture_;
  BufferSequential buffer_;
};

}  // namespace SPL
