// The facade: it owns the parts of the core, holds the parser lock, and answers the numbered values.
#include "demux/demuxer.h"

#include <atomic>
#include <mutex>
#include <new>

#include "demux/core_settings.h"
#include "demux/push/data_dispatcher.h"

namespace DMX::PUSH {
namespace {

// Passes the host's calls on to the dispatcher, the data parser, the clock, the time supervisor
// and the service tables, which it reaches through `dispatcher_`. Calls that feed bytes, change or
// look up mappings, or reset, flush and start the core take `parser_mutex_` for their whole
// length, so they run one at a time. That mutex is not recursive: code that runs inside one of
// these calls must not call another of them on the same thread. Time, value and table queries go
// straight to their part.
class Demuxer final : public IDemuxerPush {
 public:
  // `settings` is kept by reference and must outlive the demuxer. Members are built in the order
  // of their declaration, so `streams_` exists before the dispatcher is given a reference to it.
  Demuxer(QConfigExt& settings, IDemuxerPushCallback& callback, SystemClock clock)
      : settings_(settings),
        streams_(settings.m_dwInstance),
        dispatcher_(settings, callback, streams_, std::move(clock)) {}

  // Needs an object made with plain `new`, as `CreateDemuxer` does. No other call may be running
  // or follow, as the mutex goes with the object.
  void Destroy() override { delete this; }

  HRESULT ProcessData(int64_t position, const uint8_t* data, uint32_t* size) override {
    std::scoped_lock lock(parser_mutex_);
    // `false` says that this block is not the last. The dispatcher gets the pointer itself, so the
    // caller must read `*size` again afterwards; the S_OK below says nothing about how much was
    // parsed.
    dispatcher_.ProcessData(position, data, size, false);
    return S_OK;
  }

  HRESULT ProcessRemainingData(const uint8_t* data, uint32_t size) override {
    std::scoped_lock lock(parser_mutex_);
    dispatcher_.ProcessRemainingData(data, size);
    return S_OK;
  }

  HRESULT MapStreamId(IDemuxerPinOutput* pin, uint32_t stream_id, StreamIdContent content, uint8_t sub_stream_id,
                      int32_t data_offset, StreamCategory, MappingHandle* mapping) override {
    std::scoped_lock lock(parser_mutex_);
    return Parser().MapStreamId(pin, stream_id, content, sub_stream_id, data_offset, mapping);
  }

  // The handle alone identifies the mapping; the pin is not looked at.
  HRESULT UnmapStreamId(IDemuxerPinOutput*, MappingHandle mapping) override {
    std::scoped_lock lock(parser_mutex_);
    Parser().UnmapStreamId(mapping);
    return S_OK;
  }

  HRESULT MapPID(IDemuxerPinOutput* pin, uint32_t pid, uint32_t program_number, PidContent content,
                 StreamCategory category, OutputType type, MappingHandle* mapping, uint32_t data_offset) override {
    std::scoped_lock lock(parser_mutex_);
    // The braces take offset, category and type in that order, which is not the order of this
    // method's parameters.
    return Parser().MapPID(pin, pid, program_number, content, {data_offset, category, type}, mapping);
  }

  HRESULT UnmapPID(IDemuxerPinOutput*, MappingHandle mapping, uint16_t) override {
    std::scoped_lock lock(parser_mutex_);
    Parser().UnmapPID(mapping);
    return S_OK;
  }

  bool IsMapped(MappingHandle mapping) override {
    std::scoped_lock lock(parser_mutex_);
    return Parser().IsMapped(mapping);
  }

  void DetachPin(IDemuxerPinOutput* pin) override {
    std::scoped_lock lock(parser_mutex_);
    streams_.DetachPin(pin);
  }

  void Reset() override {
    std::scoped_lock lock(parser_mutex_);
    // The dispatcher goes first, because its stream objects point at the records that the next
    // line deletes.
    dispatcher_.Reset();
    streams_.DeleteAll();
  }

  void Flush() override {
    std::scoped_lock lock(parser_mutex_);
    dispatcher_.Flush();
  }

  HRESULT ResetParser() override {
    std::scoped_lock lock(parser_mutex_);
    // Start-up state is cleared and detection marked as done, so `Init` then finds only the kind
    // of input and makes no outputs of its own.
    Parser().ResetParser();
    return S_OK;
  }

  void Start() override {
    std::scoped_lock lock(parser_mutex_);
    dispatcher_.Start();
  }
  void ResetClock() override { Clock().Reset(); }
  int64_t GetTime() override { return Clock().GetPrivateTime(); }

  int64_t GetValue(ValueId id) override;
  HRESULT SetValue(ValueId id, int64_t value) override;
  int64_t GetPidValue(ValueId id, uint16_t pid) override {
    return id == ValueId::kPidCounter ? Parser().GetPidCounter(pid) : kNoTime;
  }

  HRESULT SetStreamTypeMapping(uint16_t stream_type, uint16_t value) override {
    Parser().SetStreamTypeMapping(stream_type, value);
    return S_OK;
  }

  HRESULT GetServiceNames(std::map<uint64_t, std::wstring>& names) override {
    Tables().GetServiceNames(names);
    return S_OK;
  }
  HRESULT GetSdtEntries(SectionMap& sections) override { return Answer(sections, Tables().GetSdtEntries()); }
  HRESULT GetEitEntries(SectionMap& sections) override { return Answer(sections, Tables().GetEitEntries()); }
  HRESULT GetNitEntries(SectionMap& sections) override { return Answer(sections, Tables().GetNitEntries()); }
  HRESULT GetTOT(std::vector<uint8_t>& section) override { return Answer(section, Tables().GetTOT()); }
  HRESULT GetTDT(std::vector<uint8_t>& section) override { return Answer(section, Tables().GetTDT()); }

  void SetUserValue(uint64_t value) override { user_value_ = value; }
  uint64_t GetUserValue() override { return user_value_; }

 private:
  // Replaces what `out` held rather than adding to it: a map that came in with three sections and
  // is answered with one leaves with one.
  template <typename T>
  static HRESULT Answer(T& out, T value) {
    out = std::move(value);
    return S_OK;
  }

  DataParser& Parser() { return dispatcher_.GetDataParser(); }
  TimeReferenceClock& Clock() { return dispatcher_.GetClock(); }
  TimeSupervisorCommon& Supervisor() { return dispatcher_.GetTimeSupervisor(); }
  const ServiceInformation& Tables() const { return dispatcher_.GetServiceInformation(); }

  const QConfigExt& settings_;
  std::mutex parser_mutex_;
  StreamManager streams_;  // Outlives the dispatcher, whose stream objects point at its records.
  DataDispatcher dispatcher_;
  // Atomic, since it is set and read without the parser lock.
  std::atomic<uint64_t> user_value_ = 0;
};

int64_t Demuxer::GetValue(ValueId id) {
  switch (id) {
    case ValueId::kStreamType:
      return static_cast<int64_t>(Parser().GetStreamType());
    case ValueId::kClockTimeDelta:
      return Clock().GetClockTimeDelta();
    case ValueId::kStreamTimeDelta:
      return Clock().GetStreamTimeDelta();
    case ValueId::kVideoTime:
      return dispatcher_.GetAdjustedTime(TimeSupervisorCommon::kAnyProgram);
    case ValueId::kLostPackets:
      return Parser().GetLostCount();
    case ValueId::kScrambledPackets:
      return Parser().GetScrambledCount();
    case ValueId::kPmtChanges:
      return dispatcher_.GetPmtChangeCount();
    case ValueId::kPtsDtsProcessing:
      return dispatcher_.IsTimeProcessingOn();
    default:
      for (const CoreSetting& setting : kCoreSettings) {
        // A setting without the read flag falls through to `kNoTime`, just as an unknown id does.
        if (setting.id == id && (setting.flow & CoreSetting::kRead)) return setting.ValueIn(settings_);
      }
      return kNoTime;
  }
}

// An id without a case is ignored and still gives S_OK: setting `kLostPackets` to 0 changes
// nothing.
HRESULT Demuxer::SetValue(ValueId id, int64_t value) {
  switch (id) {
    case ValueId::kLatency:
      Clock().SetLatency(value);
      break;
    case ValueId::kGapHandling:
      Supervisor().SetGapHandling(value != 0);
      break;
    case ValueId::kPtsJumpThreshold:
      Supervisor().SetJumpThreshold(value);
      break;
    // Both ids drive the same switch, so the later call wins: 1 through the first, then 0 through
    // the second, leaves it off.
    case ValueId::kIgnoreTeletextPts:
    case ValueId::kOverwriteTeletextPts:
      Supervisor().SetOverwriteTeletextPts(value != 0);
      break;
    case ValueId::kPtsDtsProcessing:
      dispatcher_.SetTimeProcessing(value != 0);
      break;
    case ValueId::kDeclaredTransport:
      Parser().SetDeclaredTransport(value != 0);
      break;
    default:
      break;
  }
  return S_OK;
}

}  // namespace

// Both pointers are dereferenced at once and must not be null. Only a failed allocation becomes a
// null result; any other exception reaches the caller.
DemuxerPtr CreateDemuxer(QConfigExt* settings, IDemuxerPushCallback* callback, SystemClock clock) try {
  return DemuxerPtr(new Demuxer(*settings, *callback, std::move(clock)));
} catch (const std::bad_alloc&) {
  return nullptr;
}

}  // namespace DMX::PUSH
