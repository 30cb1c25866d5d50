// A host for the demultiplexer core that pushes bytes as the filter does and records all that comes out.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "demux/demuxer.h"
#include "support/bytes.h"

namespace test {

/// The codec of a descriptor and what its media type would tell of it: the variant, rate and channels of audio, the
/// picture size of video. Other codecs are told by their descriptor's class alone.
std::string FormatOf(const SPL::BaseStreamDescriptor* descriptor);

class RecordingPin final : public DMX::IDemuxerPinOutput {
 public:
  struct Unit : DMX::UnitInfo {
    size_t offset = 0;  ///< In `bytes`.
    size_t size = 0;
  };

  HRESULT OnData(const uint8_t* data, uint32_t size, const DMX::UnitInfo& unit) override;
  bool IsConnected() override { return connected; }
  bool Describes(const SPL::BaseStreamDescriptor* other) override { return taken_back && FormatOf(other) == format; }
  void JoinProgram(uint32_t program_number) override;
  bool TakeStream(const wchar_t* name, const std::optional<DMX::LanguageCode>& language,
                  const StreamIdentifier& id) override;
  void Resume() override { ++resumed; }

  ByteSpan BytesOf(const Unit& unit) const { return ByteSpan(bytes).subspan(unit.offset, unit.size); }
  /// One time of each unit that has a PTS.
  std::vector<int64_t> Times(int64_t DMX::UnitInfo::*time = &DMX::UnitInfo::pts) const;
  void Clear();

  // As the core described the output; empty for a pin of the test's own.
  std::string name;
  StreamIdentifier id;
  std::unique_ptr<SPL::BaseStreamDescriptor> descriptor;
  std::string format;  ///< `FormatOf` the descriptor.
  uint32_t data_offset = 0;

  bool connected = true;
  bool taken_back = true;   ///< Whether a new stream of its format may take it over.
  bool taken_over = false;  ///< Whether such a stream may take it over from another PID.
  bool removed = false;     ///< At the core's word, its stream having left while it was not connected.
  int takeovers = 0;        ///< How often a stream has gone on in it in place of its own.
  int resumed = 0;
  Bytes bytes;
  std::vector<Unit> units;
};

/// Its clock stands still unless the test moves `now`.
class RecordingHost final : public DMX::IDemuxerPushCallback {
 public:
  static constexpr size_t kBlockSize = 65'536;

  struct SpliceTimes {
    std::vector<int64_t> times;
    uint32_t program_number = 0;
  };

  explicit RecordingHost(const QConfigExt& initial = {});

  DMX::IDemuxerPush& core() { return *core_; }
  E_STREAM_TYPE StreamType() { return static_cast<E_STREAM_TYPE>(core_->GetValue(DMX::ValueId::kStreamType)); }

  /// Offers the bytes block by block, each behind what the core has left of the earlier ones.
  void Push(ByteSpan bytes, size_t block_size = kBlockSize);
  /// The end of the input.
  void Finish();
  /// Offers all bytes, block by block, and then the end of the input.
  void PushToEnd(ByteSpan bytes, size_t block_size = kBlockSize);
  /// Starts streaming again as the filter does when it runs after a stop: the time lines start again, the core is
  /// flushed and the recorded units are forgotten. The next byte has position 0.
  void Rewind();
  /// Pushes all bytes to the end twice and keeps what the second time delivers, when every output is there already.
  void Play(ByteSpan bytes, size_t block_size = kBlockSize);

  /// The first output whose name begins so; throws if there is none.
  RecordingPin& Pin(const std::string& name_start);
  /// In alphabetical order.
  std::vector<std::string> PinNames() const;
  /// Those that have not been removed.
  size_t CountPinsKept() const;

  QConfigExt settings;  ///< The core reads them in place.
  std::chrono::nanoseconds now{};
  bool accept_pins = true;
  /// Whether the pins it makes may be taken over by a stream of their format that the core makes anew, as a host
  /// that knows its pins' formats allows; else each such stream gets a pin of its own.
  bool pins_taken_back = true;
  /// Whether a stream of another PID may also take them over, as the filter's pins are taken over by a stream that a
  /// PMT moves; else such a stream gets a pin of its own, one for each move.
  bool pins_taken_over = false;
  bool connect_pins = true;  ///< Whether the pins that it makes are connected.
  /// Whether it removes a pin that is not connected once the core says that its stream has left.
  bool removes_pins = true;
  std::deque<RecordingPin> pins;
  int init_done_count = 0;
  int unserved_mappings = 0;  ///< How often the core has ended mappings that the input cannot serve.
  std::vector<std::string> psi_texts;
  std::vector<SpliceTimes> splice_times;
  std::vector<std::string> events;

 private:
  DMX::IDemuxerPinOutput* CreateOutputPin(const wchar_t* name, const std::optional<DMX::LanguageCode>& language,
                                          const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor,
                                          uint32_t data_offset) override;
  void OnInitDone(uint32_t) override { ++init_done_count; }
  void OnPsiText(const char* json) override { psi_texts.emplace_back(json); }
  void OnStreamTime(const StreamIdentifier&, int64_t, int64_t) override {}
  void OnEncoderValues(std::vector<int64_t> times, uint32_t program) override {
    splice_times.push_back({std::move(times), program});
  }
  bool RemoveOutputPin(DMX::IDemuxerPinOutput* pin) override;
  void OnEvent(uint32_t id, const char* json) override {
    if (id == DMX::DMX_MAPPINGS_UNSERVED) {
      ++unserved_mappings;
    } else {
      events.emplace_back(json);
    }
  }

  Bytes unconsumed_;
  int64_t position_ = 0;  // of the first of those
  DMX::DemuxerPtr core_;
};

/// Settings with which the units keep the times that the stream gives them.
QConfigExt WithoutTimeProcessing();

}  // namespace test
