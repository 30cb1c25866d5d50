// How the core calls out: to its host as a whole, and to one output for each elementary stream.
//
// All calls come on the thread that pushes the data, inside that push and under the core's parser lock. They must not
// map, unmap, detach, flush or reset; the getters and `SetValue` are safe. Times are in 100 ns, or `SPL::kNoTime`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "spl/frame/reference_time.h"
#include "spl/frame/stream_descriptor.h"
#include "spl/frame/stream_identifier.h"
#include "spl/ts/pmt_descriptors.h"

namespace DMX {

enum class StreamCategory : uint32_t { kOther = 0, kVideo = 1, kAudio = 2 };

/// What an output carries. Where `E_STREAM_TYPE` has the same thing, it has the same number.
enum class OutputType : int32_t {
  kNone = 0,
  kTransportStream = 3,  ///< The packets of a forwarded PID.
  kMpegVideo = 4,
  kMpegAudio = 6,
  kAc3 = 7,  ///< Also E-AC-3 and TrueHD.
  kH264 = 8,
  kMpeg4Video = 9,
  kVc1 = 10,
  kH263 = 11,
  kAac = 13,
  kMpeg1Video = 14,
  kLpcm = 20,
  kHevc = 23,
  kAes3 = 24,
  kSpliceInfo = 25,
  kAit = 26,
  kDsmcc = 27,
  kTeletext = 28,
  kDvbSubtitle = 29,
};

using SPL_TS::LanguageCode;

/// An output's whole name, such as "AC3 (PID 257 @ Prog# 1) lang:eng": the core's name for it, then the language
/// where the PMT gives one, up to a zero byte in it. ISO 8859-1 bytes are their own code points.
std::wstring OutputNameWith(std::wstring_view base, const std::optional<LanguageCode>& language);
/// `name` with the number behind its last "Prog# " replaced by `program_number`.
std::wstring OutputNameInProgram(std::wstring_view name, uint32_t program_number);

/// Accompanies each unit. A unit is the payload of one container packet, not a whole frame.
struct UnitInfo {
  int64_t position = 0;            ///< Of its first byte in the input.
  int64_t pts = SPL::kNoTime;      ///< On the adjusted time line.
  int64_t raw_pts = SPL::kNoTime;  ///< As the stream carries it, in 90 kHz ticks.
  int64_t dts = SPL::kNoTime;      ///< On the adjusted time line.
  bool discontinuity = false;
  bool sync_point = false;
};

class IDemuxerPinOutput {
 public:
  /// `data` is valid during the call. It mostly points into the block being pushed, but lies in the core's own memory
  /// for reassembled or rewritten sections, for queued bytes and during detection.
  virtual HRESULT OnData(const uint8_t* data, uint32_t size, const UnitInfo& unit) = 0;
  /// Extension points, which the core does not call.
  virtual HRESULT OnHook2() { return S_OK; }
  virtual HRESULT OnHook3() { return S_OK; }
  /// Asked before every unit.
  virtual bool IsConnected() = 0;
  /// Whether the pin would describe a stream of `descriptor` (null for none) as it describes its own now. A stream
  /// that a PMT lists again goes on in the output that it had only then; otherwise it gets an output of its own.
  virtual bool Describes(const SPL::BaseStreamDescriptor* descriptor) = 0;
  /// The stream, which its PES headers showed before any PMT listed it, belongs to the programme of a PMT that lists
  /// it now: its name takes the programme's number (`OutputNameInProgram`).
  virtual void JoinProgram(uint32_t /*program_number*/) {}
  /// The stream goes on after it has been away, as a programme that comes back to the PAT: the next unit is of a new
  /// stretch of it, whatever the settings say of discontinuities for lost data.
  virtual void Resume() {}
  /// A new stream of the programme, of the kind and format of the pin's stream that has left, is to go on in the pin
  /// in its place, as a stream that a PMT moves to another PID: the pin takes the stream's name (without the language,
  /// which is the pin's) and identifier, and `Resume` follows. False where the pin keeps to the stream that it had; the
  /// new stream then gets an output of its own.
  virtual bool TakeStream(const wchar_t* /*name*/, const std::optional<LanguageCode>& /*language*/,
                          const StreamIdentifier& /*id*/) {
    return false;
  }

  // For the host's own use.
  virtual HRESULT EndOfStream() { return S_OK; }
  virtual bool IsPesOutput() { return false; }
  /// An extension point, which the core does not call.
  virtual HRESULT OnHook7() { return S_OK; }

 protected:
  ~IDemuxerPinOutput() = default;
};

/// The id of the JSON event for an EIT section that is new or has a new version.
inline constexpr uint32_t DMX_NEW_EIT_DETECTED = 0x20003001;
/// The id of the event, without JSON text, for stream-id mappings that were made before the input showed its kind,
/// and that the input has turned out unable to serve: they are ended.
inline constexpr uint32_t DMX_MAPPINGS_UNSERVED = 0x20003002;

class IDemuxerPushCallback {
 public:
  /// An output for a stream that has been found, or null for none. It must live until it is detached or the core is
  /// reset. `name` is without the `language` that the PMT gives the stream (`OutputNameWith` joins them).
  /// `data_offset` is the size of the sub-stream header that is cut from each payload.
  virtual IDemuxerPinOutput* CreateOutputPin(const wchar_t* name, const std::optional<LanguageCode>& language,
                                             const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor,
                                             uint32_t data_offset) = 0;
  /// Detection is complete. `OnPsiText` comes just before.
  virtual void OnInitDone(uint32_t code) = 0;
  virtual void OnPsiText(const char* json) = 0;
  /// For each delivered unit that has a time.
  virtual void OnStreamTime(const StreamIdentifier& id, int64_t adjusted, int64_t received) = 0;
  /// The splice times of one SCTE 35 section, in 90 kHz ticks of the adjusted time line.
  virtual void OnEncoderValues(std::vector<int64_t> splice_times, uint32_t program_number) = 0;
  virtual void OnEvent(uint32_t id, const char* json) = 0;
  /// The stream of an output that is not connected has left, as no PMT lists it any more: true if the host has
  /// removed the output, which the core then forgets. Otherwise it is kept, and a stream of its format that comes
  /// back to it takes it again.
  virtual bool RemoveOutputPin(IDemuxerPinOutput* /*pin*/) { return false; }

 protected:
  ~IDemuxerPushCallback() = default;
};

}  // namespace DMX
