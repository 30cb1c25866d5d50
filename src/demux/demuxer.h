// The demultiplexer core as its host sees it: bytes are pushed in, timed units come out. It has no thread of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demux/config.h"
#include "demux/output.h"
#include "demux/stream_map.h"
#include "demux/timing/system_clock.h"

namespace DMX {

/// Switches are 0 or 1, times in 100 ns. What cannot be read reads as `SPL::kNoTime`.
enum class ValueId : uint32_t {
  kStreamType = 0,             ///< Read: an `E_STREAM_TYPE`.
  kClockTimeDelta = 2,         ///< Read.
  kStreamTimeDelta = 3,        ///< Read.
  kLatency = 4,                ///< Write, in units of 30 ms.
  kVideoTime = 5,              ///< Read: the last adjusted time of the first video stream.
  kLostPackets = 6,            ///< Read.
  kGapHandling = 7,            ///< Write.
  kSimpleTsDetect = 8,         ///< Read.
  kAutoDetectPrivate = 9,      ///< Read.
  kPidCounter = 10,            ///< Read, through `GetPidValue`.
  kScrambledPackets = 11,      ///< Read.
  kForwardedPid = 12,          ///< Read.
  kPmtChanges = 13,            ///< Read.
  kPtsJumpThreshold = 14,      ///< Write.
  kIgnoreTeletextPts = 15,     ///< Write: the same as kOverwriteTeletextPts.
  kPtsDtsProcessing = 16,      ///< Read and write; both reach the settings.
  kOverwriteTeletextPts = 17,  ///< Read from the settings; write.
  /// Write: 1 while the host's media type for the input names a transport stream, which PIDs mapped on it then serve
  /// whatever its first bytes look like.
  kDeclaredTransport = 18,
};

/// Whole sections, by a key made of the ids that tell them apart.
using SectionMap = std::map<uint64_t, std::vector<uint8_t>>;

class IDemuxerPushClock {
 public:
  /// The generated clock, in 100 ns. Any thread may ask.
  virtual int64_t GetTime() = 0;

 protected:
  ~IDemuxerPushClock() = default;
};

/// Any thread may call anything. Pushing, mapping, detaching, flushing and resetting exclude one another through the
/// parser lock, so they wait while an output blocks; the getters, `SetValue` and the clock take leaf locks only.
class IDemuxerPush : public IStreamMapInterface, public IDemuxerPushClock {
 public:
  /// `position` is that of the first byte in the input. On return `*size` is the number of bytes consumed; the caller
  /// offers the rest again in front of the next bytes. Throws when memory runs out.
  virtual HRESULT ProcessData(int64_t position, const uint8_t* data, uint32_t* size) = 0;
  /// The end of the input, with the bytes that were not consumed, if any. Detection decides on what it has.
  virtual HRESULT ProcessRemainingData(const uint8_t* data, uint32_t size) = 0;

  /// Starts the generated clock.
  virtual void Start() = 0;
  virtual void ResetClock() = 0;
  /// Forgets the input, all outputs and all mappings; detection starts again. The stored SI sections stay.
  virtual void Reset() = 0;
  /// Drops partial packets and restarts the time line at 0; outputs and mappings stay.
  virtual void Flush() = 0;
  /// Ends detection and drops the streams found so far: from now on mappings say what the input is.
  virtual HRESULT ResetParser() = 0;
  /// Once this returns, the core no longer uses the pin.
  virtual void DetachPin(IDemuxerPinOutput* pin) = 0;
  /// An extension point, which the host may call while running; does nothing.
  virtual void OnHook12(int64_t /*value*/) {}

  virtual int64_t GetValue(ValueId id) = 0;
  virtual int64_t GetPidValue(ValueId id, uint16_t pid) = 0;
  virtual HRESULT SetValue(ValueId id, int64_t value) = 0;
  /// Has a PMT's `stream_type` treated as `value` from the next start-up on.
  virtual HRESULT SetStreamTypeMapping(uint16_t stream_type, uint16_t value) = 0;

  /// Adds to `names`, by service_id.
  virtual HRESULT GetServiceNames(std::map<uint64_t, std::wstring>& names) = 0;
  virtual HRESULT GetSdtEntries(SectionMap& sections) = 0;
  virtual HRESULT GetEitEntries(SectionMap& sections) = 0;
  virtual HRESULT GetNitEntries(SectionMap& sections) = 0;
  virtual HRESULT GetTOT(std::vector<uint8_t>& section) = 0;
  virtual HRESULT GetTDT(std::vector<uint8_t>& section) = 0;

  /// Kept for the host.
  virtual void SetUserValue(uint64_t value) = 0;
  virtual uint64_t GetUserValue() = 0;

  virtual void Destroy() = 0;

 protected:
  ~IDemuxerPush() = default;
};

struct DemuxerDestroyer {
  void operator()(IDemuxerPush* demuxer) const { demuxer->Destroy(); }
};
using DemuxerPtr = std::unique_ptr<IDemuxerPush, DemuxerDestroyer>;

namespace PUSH {

/// Null when memory runs out. The settings are read in place at each use; they and the callback outlive the core.
DemuxerPtr CreateDemuxer(QConfigExt* settings, IDemuxerPushCallback* callback, SystemClock clock = ReadSteadyClock);

}  // namespace PUSH
}  // namespace DMX
