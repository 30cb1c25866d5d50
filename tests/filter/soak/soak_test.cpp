// Days of a live feed through the built module: faults, table changes and restarts, with the process's memory and
// handles watched all along. VELUNDA_SOAK_HOURS sets the play time; without it the run is short enough for every
// build.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <utility>

#include "dshow/support/test_filters.h"
#include "filter/allocators/sub_allocator.h"
#include "filter/soak/process_usage.h"
#include "filter/soak/soak_stream.h"
#include "support/com_values_win32.h"

namespace test {
namespace {

using dshow::ComPtr;
namespace param = vpushflt::param;
using Kind = Fault::Kind;

constexpr int64_t kMinute = 60 * SoakStream::kTicksPerSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr size_t kBlockSize = 65536;

/// When each thing happens, in laps of the stream. Usage is measured while the graph is stopped for a restart, when
/// no sample is on its way, after a warm-up in which the input ring and the heap reach their size, backlogs of a
/// whole ring included.
struct Plan {
  static constexpr int64_t kRestartEvery = 40;    // 2 minutes
  static constexpr int64_t kPmtChangeEvery = 30;  // 1.5 minutes
  static constexpr int64_t kFlushAt = 25;         // laps after each restart, 15 s from the nearest PMT change
  /// A lap of bit errors in one packet of every kBurstPeriod; the lap after it comes intact.
  static constexpr int64_t kBurstEvery = 10;
  static constexpr size_t kBurstPeriod = 20;
  static constexpr int64_t kMeasurements = 40;

  explicit Plan(int64_t ticks)
      : laps(ticks / SoakStream::kLapTicks),
        // The backlogs start at 4 and 10 minutes, and some 3 minutes of play fill the ring.
        warm_up_laps(std::max(laps / 10, 14 * kMinute / SoakStream::kLapTicks)),
        first_measure((warm_up_laps + kRestartEvery - 1) / kRestartEvery * kRestartEvery),
        measure_every(std::max<int64_t>(1, (laps - first_measure) / kMeasurements / kRestartEvery) * kRestartEvery) {}

  bool Measures(int64_t lap) const { return lap >= first_measure && (lap - first_measure) % measure_every == 0; }

  int64_t laps;
  int64_t warm_up_laps;
  int64_t first_measure;  ///< A restart.
  int64_t measure_every;  ///< A whole number of restarts.
};

/// A record that keeps to the memory it takes at the start, so that the soak does not measure its own growth.
template <class Entry>
class FixedLog {
 public:
  explicit FixedLog(size_t capacity) : entries_(capacity) {}
  void Add(const Entry& entry) {
    if (size_ < entries_.size()) {
      entries_[size_++] = entry;
    } else {
      ++overflow_;
    }
  }
  std::span<Entry> entries() { return std::span(entries_).first(size_); }
  size_t overflow() const { return overflow_; }

 private:
  std::vector<Entry> entries_;
  size_t size_ = 0;
  size_t overflow_ = 0;
};

/// Something a sink saw that a fault has to explain, in 90 kHz ticks at the unwrapped time `at`.
struct Anomaly {
  enum class Kind { kTimeJump, kGap, kBackwards } kind;
  uint16_t pid;
  int64_t at;
  int64_t size;
  bool odd_stamp;      ///< One of the two time stamps was off the stream's grid.
  bool discontinuous;  ///< The later sample, or one since the last time stamp on the grid, was marked as a
                       ///< discontinuity.
};

const char* NameOf(Anomaly::Kind kind) {
  constexpr const char* kNames[] = {"time jump", "gap in delivery", "time going back"};
  return kNames[static_cast<int>(kind)];
}

/// Between the units of the stream on `pid`.
int64_t PeriodOf(uint16_t pid) {
  return pid == SoakStream::kVideoPid ? SoakStream::kVideoFrameTicks : SoakStream::kAudioFrameTicks;
}

/// Holds the sinks' `Receive` while it is closed.
class Gate {
 public:
  void Close() {
    std::scoped_lock lock(lock_);
    closed_ = true;
  }
  void Open() {
    std::scoped_lock lock(lock_);
    closed_ = false;
    opened_.WakeAll();
  }
  bool closed() const { return closed_; }

  /// Waits while the gate is closed.
  void Pass() {
    if (!closed_) return;
    std::scoped_lock lock(lock_);
    while (closed_) opened_.Wait(lock_);
  }

 private:
  dshow::CCritSec lock_;
  dshow::Condition opened_;
  std::atomic<bool> closed_ = false;
};

/// Counts what arrives and checks each time stamp against the one before: the sample's time (100 ns) must move
/// as its own 90 kHz time stamp, which the filter gives as the media time, also across a flush. Only a restart starts
/// a new time line. Runs on the filter's queue thread.
struct CountingPin : dshow::CBaseInputPin {
  explicit CountingPin(dshow::CBaseFilter& filter) : CBaseInputPin(filter, L"In") {}

  HRESULT CheckMediaType(const dshow::CMediaType&) override { return S_OK; }

  /// The graph is stopped, and runs again from its next sample on.
  void Restart() { new_time_line_ = true; }

  STDMETHODIMP Receive(IMediaSample* sample) override {
    if (gate) gate->Pass();
    if (const HRESULT result = CheckStreamingState(); result != S_OK) return result;
    ++samples;
    bytes += sample->GetActualDataLength();
    // The mark goes on the stream's next sample, which may come before its next time.
    discontinuity_ |= sample->IsDiscontinuity() == S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    LONGLONG raw = 0, raw_stop = 0;
    if (sample->GetTime(&start, &stop) != S_OK) return S_OK;
    ++timed;
    const bool has_raw = sample->GetMediaTime(&raw, &raw_stop) == S_OK;
    OnTime(start, has_raw ? raw : -1);
    return S_OK;
  }

  STDMETHODIMP EndOfStream() override {
    std::scoped_lock lock(lock_);
    ended_ = true;
    changed_.WakeAll();
    return S_OK;
  }

  /// Waits until a time stamp of at least `time` (unwrapped) has come, or the end of the stream.
  bool AwaitTime(int64_t time, bool or_end) {
    std::scoped_lock lock(lock_);
    for (const ULONGLONG start = GetTickCount64(); GetTickCount64() - start < kPatienceMilliseconds;) {
      if (latest_ >= time || (or_end && ended_)) return true;
      changed_.Wait(lock_, 100);
    }
    return false;
  }

  int64_t latest() {
    std::scoped_lock lock(lock_);
    return latest_;
  }

  Gate* gate = nullptr;
  uint16_t pid = 0;
  int64_t period = 0;  ///< Between the stream's units.
  int64_t origin = 0;  ///< One of its time stamps, unwrapped: the others lie a whole number of periods away.
  std::atomic<int64_t> samples = 0, bytes = 0, timed = 0, odd_stamps = 0;
  FixedLog<Anomaly> anomalies{0};

 private:
  void Note(Anomaly::Kind kind, int64_t at, int64_t size, bool odd_stamp = false, bool discontinuous = false) {
    anomalies.Add({kind, pid, at, size, odd_stamp, discontinuous});
  }

  /// `raw` counts 90 kHz, modulo 2^33.
  void OnTime(REFERENCE_TIME start, int64_t raw) {
    if (new_time_line_.exchange(false)) timed_in_segment_ = stamped_in_segment_ = false;
    const bool was_odd = std::exchange(last_odd_, false);
    const REFERENCE_TIME previous_start = std::exchange(last_start_, start);
    const bool follows = std::exchange(timed_in_segment_, true);

    // The time stamp that lies nearest to the last one; a corrupted one lies off the stream's grid.
    const int64_t reference = stamped_ ? last_stamp_ : origin;
    int64_t unwrapped = raw + (reference - raw) / SoakStream::kWrapTicks * SoakStream::kWrapTicks;
    if (unwrapped - reference > SoakStream::kWrapTicks / 2) unwrapped -= SoakStream::kWrapTicks;
    if (reference - unwrapped > SoakStream::kWrapTicks / 2) unwrapped += SoakStream::kWrapTicks;
    // Beyond the longest that a stream is away for a PMT change, a corrupted stamp is far likelier than a true one.
    const bool distant = stamped_ && std::abs(unwrapped - reference) > 5 * kMinute;
    const bool odd = raw < 0 || (unwrapped - origin) % period != 0 || distant;
    // A mark since the last time stamp on the grid: a damaged one may take the mark of the step that it causes.
    const bool discontinuous = discontinuity_;
    if (!odd) discontinuity_ = false;
    if (follows && start <= previous_start) {
      Note(Anomaly::Kind::kBackwards, last_stamp_, (previous_start - start) * 9 / 1000, odd || was_odd, discontinuous);
    }
    if (odd) {
      ++odd_stamps;
      last_odd_ = true;
      return;
    }
    if (stamped_) {
      const int64_t step = unwrapped - last_stamp_;
      if (step > period) Note(Anomaly::Kind::kGap, last_stamp_, step - period);
      // Rounded toward the stamps, as the filter converts them.
      const int64_t moved = (start - last_stamped_start_) * 9 / 1000;
      if (stamped_in_segment_ && std::abs(moved - step) > 1) {
        Note(Anomaly::Kind::kTimeJump, last_stamp_, std::abs(moved - step), false, discontinuous);
      }
    }
    stamped_ = stamped_in_segment_ = true;
    last_stamp_ = unwrapped;
    last_stamped_start_ = start;
    std::scoped_lock lock(lock_);
    latest_ = unwrapped;
    changed_.WakeAll();
  }

  std::atomic<bool> new_time_line_ = true;
  // In the order of the samples, on the queue thread.
  bool timed_in_segment_ = false, stamped_in_segment_ = false, stamped_ = false, last_odd_ = false;
  bool discontinuity_ = false;
  REFERENCE_TIME last_start_ = 0, last_stamped_start_ = 0;
  int64_t last_stamp_ = 0;
  dshow::CCritSec lock_;
  dshow::Condition changed_;
  int64_t latest_ = INT64_MIN;
  bool ended_ = false;
};
using CountingSink = OnePinFilter<CountingPin>;

HMODULE Module() {
  static const HMODULE module = LoadLibraryW(L"vpushflt.ax");
  return module;
}

ComPtr<IBaseFilter> CreateFilter() {
  const auto create =
      reinterpret_cast<vpushflt::CreateFilter>(reinterpret_cast<void*>(GetProcAddress(Module(), "CreateVPUSHFLT")));
  return create ? create() : nullptr;
}

std::vector<ComPtr<IPin>> OutputPinsOf(IBaseFilter& filter) {
  ComPtr<IEnumPins> enumerator;
  filter.EnumPins(enumerator.Put());
  std::vector<ComPtr<IPin>> pins;
  for (ComPtr<IPin> pin; enumerator->Next(1, pin.Put(), nullptr) == S_OK;) {
    if (PIN_DIRECTION direction; pin->QueryDirection(&direction) == S_OK && direction == PINDIR_OUTPUT) {
      pins.push_back(pin);
    }
  }
  return pins;
}

int64_t ValueOf(IModuleConfig& config, const GUID& id) {
  dshow::Variant value, number;
  config.GetValue(&id, &value);
  return number.ConvertFrom(value, VT_I8) == S_OK ? number.llVal : -1;
}

/// The filter between a source that the soak drives and a counting sink on each output pin.
class SoakGraph {
 public:
  /// `origin` is one of the streams' time stamps. Each sink can note an anomaly for every lap.
  SoakGraph(int64_t origin, int64_t laps) : origin_(origin), laps_(laps) {
    EXPECT_EQ(graph_.Create(CLSID_FilterGraph), S_OK);
    control_ = graph_.As<IMediaControl>();
    graph_->AddFilter(source_.get(), L"Source");
    graph_->AddFilter(filter_.get(), L"Velunda");
    EXPECT_EQ(graph_->ConnectDirect(&source_->pin, PinOf(*filter_, PINDIR_INPUT).get(), nullptr), S_OK);
    const auto config = filter_.As<IModuleConfig>();
    EXPECT_EQ(Set(*config, param::kMediaTimeMode, Number(VT_I4, 1)), S_OK);
    // Each unit that the core marks, as where damage moved a stream's time line, is marked as a discontinuity.
    EXPECT_EQ(Set(*config, param::kNoDiscontinuityOnDataDrop, Number(VT_BOOL, 0)), S_OK);
    EXPECT_EQ(config->ApplyChanges(nullptr), S_OK);
  }

  void Run() {
    for (const auto& sink : sinks_) sink->pin.Restart();
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    for (const ULONGLONG start = GetTickCount64(); source_->state() != State_Running;) {
      ASSERT_LT(GetTickCount64() - start, kPatienceMilliseconds);
      SwitchToThread();
    }
  }
  /// Reads the graph's events too, as an application does: the graph manager keeps each until it is read, and the
  /// filter sends one whenever its pins change.
  void Stop() {
    EXPECT_EQ(control_->Stop(), S_OK);
    const auto events = graph_.As<IMediaEvent>();
    long code = 0;
    LONG_PTR first = 0, second = 0;
    while (events->GetEvent(&code, &first, &second, 0) == S_OK) events->FreeEventParams(code, first, second);
  }

  /// Gives each new pin a sink; the graph must be stopped.
  void ConnectNewPins() {
    for (const auto& pin : OutputPinsOf(*filter_)) {
      if (ComPtr<IPin> peer; pin->ConnectedTo(peer.Put()) == S_OK) continue;
      const auto& sink = sinks_.emplace_back(dshow::MakeCom<CountingSink>());
      sink->pin.origin = origin_;
      sink->pin.gate = &gate_;
      sink->pin.anomalies = FixedLog<Anomaly>(laps_ + 1000);
      UINT32 pid = 0;
      dshow::Query<IDemuxStreamInfo>(pin.get())->GetPid(&pid);
      sink->pin.pid = static_cast<uint16_t>(pid);
      sink->pin.period = PeriodOf(sink->pin.pid);
      graph_->AddFilter(sink.get(), nullptr);
      EXPECT_EQ(graph_->ConnectDirect(pin.get(), &sink->pin, nullptr), S_OK);
    }
  }

  /// The longest that a block of the last push waited in the filter, in milliseconds, and where the block begins.
  struct Wait {
    ULONGLONG milliseconds = 0;
    size_t offset = 0;
  };

  HRESULT Push(ByteSpan bytes) {
    longest_wait_ = {};
    for (size_t offset = 0; offset < bytes.size(); offset += kBlockSize) {
      const auto sample = source_->pin.SampleOf(bytes.subspan(offset, std::min(kBlockSize, bytes.size() - offset)));
      const ULONGLONG sent = GetTickCount64();
      if (const HRESULT result = sample ? source_->pin.Deliver(sample.get()) : E_ABORT; result != S_OK) return result;
      if (const ULONGLONG waited = GetTickCount64() - sent; waited > longest_wait_.milliseconds) {
        longest_wait_ = {waited, offset};
      }
    }
    return S_OK;
  }
  const Wait& longest_wait() const { return longest_wait_; }

  /// Holds every sink while the source pushes on, until the input ring is full and the push waits for room: each
  /// pin's queue then holds the most that the ring allows, and the heap takes what that costs. The pushing thread
  /// waits in the filter, so a thread of its own watches the ring and releases the sinks. The graph must just have
  /// started, so that no sample is on its way and the held buffers lie in one run behind the window.
  void StartBacklog() {
    gate_.Close();
    watcher_ = std::jthread([this, samples_before = Value(param::kSamplesCount)] {
      dshow::ComApartment apartment;
      ring_filled_ = AwaitFullRing();
      held_samples_ = Value(param::kSamplesCount) - samples_before;
      gate_.Open();
    });
  }
  /// The sinks are held.
  bool Backlogged() const { return gate_.closed(); }
  /// Whether the ring was full when the sinks were released.
  bool EndBacklog() {
    watcher_.join();
    std::printf("the sinks were held for %" PRId64 " input samples, until the input ring was %s\n", held_samples_,
                ring_filled_ ? "full" : "not yet full");
    return ring_filled_;
  }

  int64_t Value(const GUID& id) { return ValueOf(*filter_.As<IModuleConfig>(), id); }
  /// Whether the graph runs on the filter's clock, as with a live source.
  bool OnFiltersClock() {
    ComPtr<IReferenceClock> clock;
    graph_.As<IMediaFilter>()->GetSyncSource(clock.Put());
    return clock && clock == filter_.As<IReferenceClock>();
  }
  size_t PinCount() { return OutputPinsOf(*filter_).size(); }
  void EndStream() { source_->pin.DeliverEndOfStream(); }
  /// As a source does that drops what it has sent.
  void Flush() {
    EXPECT_EQ(source_->pin.DeliverBeginFlush(), S_OK);
    EXPECT_EQ(source_->pin.DeliverEndFlush(), S_OK);
  }

  const std::deque<ComPtr<CountingSink>>& sinks() const { return sinks_; }

 private:
  /// A block goes into the ring only where it finds as many bytes of free buffers in a row after the window. With
  /// the sinks held no buffer comes free, so the push waits with less than a block free there, and the ring's end may
  /// leave one more buffer unused.
  bool AwaitFullRing() {
    const auto config = filter_.As<IModuleConfig>();
    const int64_t buffers = ValueOf(*config, param::kBuffersCount);
    if (buffers <= 0) return false;
    const int64_t buffer_bytes = ValueOf(*config, param::kBufferSize) / buffers;
    for (const ULONGLONG start = GetTickCount64(); GetTickCount64() - start < kPatienceMilliseconds; Sleep(1)) {
      // The filter reports its free buffers under this name.
      if (ValueOf(*config, param::kBuffersUsed) * buffer_bytes <= static_cast<int64_t>(kBlockSize)) return true;
    }
    return false;
  }

  const int64_t origin_;
  const int64_t laps_;
  const ComPtr<SourceFilter> source_ = dshow::MakeCom<SourceFilter>();
  const ComPtr<IBaseFilter> filter_ = CreateFilter();
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  Gate gate_;
  std::deque<ComPtr<CountingSink>> sinks_;
  std::jthread watcher_;
  bool ring_filled_ = false;
  int64_t held_samples_ = 0;
  Wait longest_wait_;
};

struct Measurement {
  int64_t lap;
  double wall_seconds;
  ProcessUsage usage;
  size_t pins;
};

double Hours(int64_t ticks) { return static_cast<double>(ticks) / kHour; }

double Mebibytes(int64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

void Print(const Measurement& measurement) {
  const ProcessUsage& usage = measurement.usage;
  std::printf("%8.2f h %7.1f s  heap %8.3f MiB in %6" PRId64 " blocks of %8.3f MiB, %7.3f MiB free in %5" PRId64
              " pieces  private %8.3f MiB  working set %8.3f MiB  %3" PRId64 " handles %3" PRId64 " threads %zu pins\n",
              Hours(measurement.lap * SoakStream::kLapTicks), measurement.wall_seconds, Mebibytes(usage.heap_bytes),
              usage.heap_blocks, Mebibytes(usage.heap_committed), Mebibytes(usage.heap_free), usage.heap_free_blocks,
              Mebibytes(usage.private_bytes), Mebibytes(usage.working_set), usage.handles, usage.threads,
              measurement.pins);
  std::fflush(stdout);
}

// What usage may grow by after the warm-up, besides the spare samples. Each output pin keeps up to
// DMX::CSubAllocator::kMostSpares samples, and how close it comes depends on how far its sink has ever fallen behind:
// on a loaded machine a sink that may block falls far behind, and its pin then keeps some 0.2 MiB more. A PID that a
// corrupted PID field brings takes no memory. A leak of one block or of 128 bytes for each fault or restart exceeds
// these in the default run.
constexpr int64_t kHeapBytesSlack = 1 << 20;
constexpr int64_t kHeapBlocksSlack = 512;
/// A spare sample and its heap entry: some 200 bytes.
constexpr int64_t kSpareSampleBytes = 256;
/// The commit charge holds the above, blocks too large for the heaps' own lists, and arenas that come from the system
/// in steps and may be fragmented. Over ten days of play it has grown by 0.8 MiB, little more than the bytes in use.
constexpr int64_t kMemorySlack = 3 << 20;
/// Wine may open one or two handles of its own on the way.
constexpr int64_t kHandlesSlack = 2;

/// A push that waits this long in the filter may make, with the time that the filter takes between two pushes, a pause
/// in the arrival of data of a jump threshold.
constexpr ULONGLONG kLongWaitMilliseconds = 1000;

/// Faults that lie further from an anomaly cannot explain it.
constexpr int64_t kNear = 2 * SoakStream::kTicksPerSecond;
/// The filter takes a time stamp as it comes unless it jumps further than this (the default of kPtsJumpThreshold).
constexpr int64_t kJumpThreshold = 3 * SoakStream::kTicksPerSecond;

/// Bit errors spoil the units whose packets they hit and no more. `burst.at` and `burst.gap` give the packets' times
/// that they hit; a unit's time stamp runs kDecodeDelayTicks ahead of its packets. So a gap starts no earlier than
/// behind the last unit before those packets and ends, at the latest, with the second unit of the pin's own behind
/// them: the pin delivers again with the next good unit, and a video pin loses at most two frames beyond the damaged
/// lap. A sample's time moves otherwise than its time stamp, or goes back, only at a sample marked as a discontinuity
/// (a damaged time stamp of one stream may move the time line of its programme), or where a flipped bit has moved a
/// time stamp off the stream's grid by less than a jump, which the filter takes as it comes; a unit that the errors
/// cut in two may give both parts its time.
bool ExplainsBitErrors(const Fault& burst, const Anomaly& anomaly) {
  if (burst.pid != 0 && burst.pid != anomaly.pid) return false;
  const int64_t period = PeriodOf(anomaly.pid);
  const int64_t first = burst.at + SoakStream::kDecodeDelayTicks;  // the stamp of the first unit hit
  const int64_t last = first + burst.gap - period;                 // of the last unit whose packets may be hit
  const bool starts_inside = anomaly.at >= first - period && anomaly.at <= last + period;
  const bool misstamped = anomaly.odd_stamp && anomaly.size < kJumpThreshold;
  switch (anomaly.kind) {
    case Anomaly::Kind::kGap:
      return starts_inside && anomaly.at + anomaly.size <= last + 2 * period;
    case Anomaly::Kind::kBackwards:
      return starts_inside && (anomaly.size == 0 || anomaly.discontinuous || misstamped);
    case Anomaly::Kind::kTimeJump:
      return starts_inside && (anomaly.discontinuous || misstamped);
  }
  return false;
}

/// A fault explains an anomaly that lies near it and is no larger than the play time that it may take; a corrupted
/// time stamp may move its sample anywhere short of a jump.
bool Explains(const Fault& fault, const Anomaly& anomaly) {
  if (fault.kind == Kind::kBitErrors) return ExplainsBitErrors(fault, anomaly);
  const bool close_by = fault.at >= anomaly.at - kNear && fault.at <= anomaly.at + anomaly.size + kNear;
  const bool misstamped = anomaly.odd_stamp && fault.kind == Kind::kCorrupted && anomaly.size < kJumpThreshold;
  const bool on_its_stream = fault.pid == 0 || fault.pid == anomaly.pid;
  return close_by && on_its_stream && (anomaly.size <= fault.gap || misstamped);
}

/// How far before an anomaly bit errors may begin that explain it: a lap, or back to the PMT change that they join.
constexpr int64_t kBitErrorsReach = (Plan::kPmtChangeEvery + 2) * SoakStream::kLapTicks;

/// Each anomaly that a sink noted must have a fault to explain it.
void ExpectExplained(const std::deque<ComPtr<CountingSink>>& sinks, std::span<Fault> faults, int64_t first) {
  std::ranges::sort(faults, {}, &Fault::at);
  size_t anomalies = 0, unexplained = 0;
  for (const auto& sink : sinks) {
    EXPECT_EQ(sink->pin.anomalies.overflow(), 0u)
        << "PID " << sink->pin.pid << " has more anomalies than can be checked";
    for (const Anomaly& anomaly : sink->pin.anomalies.entries()) {
      ++anomalies;
      const auto from = std::ranges::lower_bound(faults, anomaly.at - kNear - kBitErrorsReach, {}, &Fault::at);
      const auto to = std::ranges::upper_bound(faults, anomaly.at + anomaly.size + kNear, {}, &Fault::at);
      const bool explained = std::any_of(from, to, [&](const Fault& fault) { return Explains(fault, anomaly); });
      if (!explained && ++unexplained <= 20) {
        ADD_FAILURE() << NameOf(anomaly.kind) << " of " << anomaly.size << " ticks on PID " << anomaly.pid << " at "
                      << Hours(anomaly.at - first) << " h (lap " << (anomaly.at - first) / SoakStream::kLapTicks << ")"
                      << (anomaly.odd_stamp ? ", a stamp off the grid" : "")
                      << (anomaly.discontinuous ? ", marked discontinuous" : "");
      }
    }
  }
  std::printf("%zu faults, %zu anomalies\n", faults.size(), anomalies);
  EXPECT_EQ(unexplained, 0u) << "of " << anomalies << " anomalies";
}

/// Compares each measurement with the first.
void ExpectFlat(const std::vector<Measurement>& measurements, size_t most_pins = 3) {
  ASSERT_GE(measurements.size(), 2u);
  const ProcessUsage& base = measurements.front().usage;
  for (const Measurement& measurement : measurements) {
    const ProcessUsage& usage = measurement.usage;
    const auto spares = static_cast<int64_t>(measurement.pins * DMX::CSubAllocator::kMostSpares);
    SCOPED_TRACE(std::to_string(Hours(measurement.lap * SoakStream::kLapTicks)) + " h");
    EXPECT_LE(usage.heap_bytes - base.heap_bytes, kHeapBytesSlack + spares * kSpareSampleBytes);
    EXPECT_LE(usage.heap_blocks - base.heap_blocks, kHeapBlocksSlack + spares);
    EXPECT_LE(usage.private_bytes - base.private_bytes, kMemorySlack);
    EXPECT_LE(usage.working_set - base.working_set, kMemorySlack);
    EXPECT_LE(usage.handles - base.handles, kHandlesSlack);
    EXPECT_LE(usage.threads, base.threads);
    EXPECT_LE(measurement.pins, most_pins);
  }
}

class Soak : public ComTest {
 private:
  PrivateUserKey user_key_;
};

TEST_F(Soak, FaultsRestartsAndTableChangesLeaveUsageFlatAndTimesContinuousOverTheWrap) {
  const char* hours = std::getenv("VELUNDA_SOAK_HOURS");
  const int64_t ticks = static_cast<int64_t>((hours ? std::atof(hours) : 12) * kHour);
  const Plan plan(ticks);
  // The time stamps wrap half way through.
  const int64_t first = SoakStream::kWrapTicks - plan.laps / 2 * SoakStream::kLapTicks;
  SoakStream stream(first);
  SoakGraph graph(first + SoakStream::kDecodeDelayTicks, plan.laps);

  FixedLog<Fault> faults(plan.laps + plan.laps / 4 + 16);
  std::vector<Measurement> measurements;
  measurements.reserve(plan.laps / plan.measure_every + 2);
  Bytes lap;
  lap.reserve(2 * stream.lap_packets() * 188 + 65536);
  const ULONGLONG wall_start = GetTickCount64();
  const auto wall = [&] { return (GetTickCount64() - wall_start) / 1000.0; };

  // Detection: the pins come while the filter runs; the host connects them once it has stopped it.
  graph.Run();
  int64_t index = 0;
  for (; index < 10 && graph.PinCount() < 2; ++index) ASSERT_EQ(graph.Push(stream.NextLap()), S_OK);
  graph.Stop();
  ASSERT_EQ(graph.PinCount(), 2u);
  graph.ConnectNewPins();
  graph.Run();

  // Twice in the warm-up, once the third pin is connected, every queue falls a whole ring behind. A backlog starts
  // while the extra audio stream is away, so that the stream comes back and is held for a whole period of its PMT
  // changes. When the samples of a first backlog go back, the heap returns a varying part of the room they took to the
  // system, up to 6 MiB in our runs, and a later backlog would take it again; after a second, it keeps nearly all.
  constexpr int kBacklogs = 2;
  int backlogs = 0;
  bool backlog_held = false;
  int64_t extra_since = 0;
  // Whatever the clean lap before `start` has brought is out, but for the unit that each stream has not yet finished;
  // of the extra audio stream, while it is away, what came before it left. A stop or a flush drops what is queued.
  const auto await_delivery = [&](int64_t start) {
    for (const auto& sink : graph.sinks()) {
      const bool away = sink->pin.pid == SoakStream::kExtraAudioPid && !stream.extra_audio();
      EXPECT_TRUE(sink->pin.AwaitTime(
          (away ? extra_since : start) + SoakStream::kDecodeDelayTicks - 3 * sink->pin.period, false))
          << "PID " << sink->pin.pid << " stalled before " << Hours(start - first) << " h";
    }
  };
  for (; index < plan.laps; ++index) {
    const int64_t start = first + index * SoakStream::kLapTicks;
    // While the sinks are held, the push must go on until the ring is full.
    if (index % Plan::kRestartEvery == 0 && !graph.Backlogged()) {
      await_delivery(start);
      graph.Stop();
      if (std::exchange(backlog_held, false)) {
        EXPECT_TRUE(graph.EndBacklog()) << "the input ring did not fill while the sinks were held";
      }
      if (plan.Measures(index)) {
        ASSERT_EQ(backlogs, kBacklogs) << "the warm-up had not had its backlogs by " << Hours(start - first) << " h";
        measurements.push_back({index, wall(), MeasureProcess(), graph.PinCount()});
        Print(measurements.back());
      }
      graph.ConnectNewPins();
      graph.Run();
      // The unfinished units are lost.
      faults.Add({Kind::kRestart, start, 3 * SoakStream::kVideoFrameTicks});
      if (backlogs < kBacklogs && graph.sinks().size() == 3 && !stream.extra_audio()) {
        graph.StartBacklog();
        ++backlogs;
        backlog_held = true;
      }
    }
    if (index % Plan::kPmtChangeEvery == 0) {
      const bool on = !stream.extra_audio();
      stream.SetExtraAudio(on);
      // The extra audio stream starts late, and must not move the others.
      if (on) {
        faults.Add({Kind::kPmtChange, extra_since, start - extra_since + SoakStream::kTicksPerSecond,
                    SoakStream::kExtraAudioPid});
      } else {
        extra_since = start;
      }
    }
    // A flush drops what the filter holds, the units that it has not finished, and the time lines go on.
    if (index % Plan::kRestartEvery == Plan::kFlushAt && !graph.Backlogged()) {
      await_delivery(start);
      graph.Flush();
      faults.Add({Kind::kFlush, start, 3 * SoakStream::kVideoFrameTicks});
    }
    const ByteSpan intact = stream.NextLap();
    lap.assign(intact.begin(), intact.end());
    // The lap before a restart or a flush comes intact, so that what it brings can be awaited: a loss at its end
    // would take out units that the wait asks for. So does the lap behind bit errors, where each pin resumes.
    const int64_t next = (index + 1) % Plan::kRestartEvery;
    if (index % Plan::kBurstEvery == 0) {
      // A gap that a fault of the lap before, a restart or a PMT change opened may run on into the bit errors:
      // together they explain it, from a frame cut at the earlier fault's start on. A stream that a PMT change brings
      // back starts in such a lap.
      const std::span<Fault> earlier = faults.entries();
      size_t joined = 0;
      while (joined < std::min<size_t>(3, earlier.size()) &&
             earlier.rbegin()[joined].at + earlier.rbegin()[joined].gap >= start - SoakStream::kLapTicks) {
        ++joined;
      }
      for (const Fault& fault : earlier.last(joined)) {
        const int64_t from = fault.at - 2 * SoakStream::kVideoFrameTicks;
        faults.Add({Kind::kBitErrors, from, start + SoakStream::kLapTicks - from, fault.pid});
      }
      faults.Add(FlipBits(lap, stream, Plan::kBurstPeriod, static_cast<uint32_t>(index)));
    } else if (next != 0 && next != Plan::kFlushAt && index % Plan::kBurstEvery != 1) {
      const auto kind = static_cast<Kind>(index % Fault::kDamages);
      faults.Add(DamageLap(lap, stream, kind, static_cast<uint32_t>(index)));
    }
    ASSERT_EQ(graph.Push(lap), S_OK) << "at " << Hours(start - first) << " h";
    // On the filter's clock, a pause in the arrival of data of a jump threshold or more is taken for a break in a
    // live source: every time line moves on by it, so that the times keep pace with the clock. The filter itself may
    // keep the push waiting that long, when sinks that were held drain their backlog on a loaded machine.
    if (const auto& wait = graph.longest_wait(); wait.milliseconds >= kLongWaitMilliseconds) {
      const auto waited = static_cast<int64_t>(wait.milliseconds) * SoakStream::kTicksPerSecond / 1000;
      const int64_t at = stream.TimeAt(wait.offset) + SoakStream::kDecodeDelayTicks;
      faults.Add({Kind::kPause, at, waited + SoakStream::kTicksPerSecond});
    }
  }
  graph.EndStream();
  const int64_t end = first + plan.laps * SoakStream::kLapTicks;
  for (const auto& sink : graph.sinks()) EXPECT_TRUE(sink->pin.AwaitTime(end, true));
  graph.Stop();
  measurements.push_back({plan.laps, wall(), MeasureProcess(), graph.PinCount()});
  Print(measurements.back());
  std::printf("%.2f h of play time in %.0f s, %s; %" PRId64 " lost packets counted, %" PRId64 " PMT changes\n",
              Hours(end - first), wall(), graph.OnFiltersClock() ? "on the filter's clock" : "on another clock",
              graph.Value(param::kTsLostCount), graph.Value(param::kPmtChangesCount));

  for (const auto& sink : graph.sinks()) {
    std::printf("PID %#x: %" PRId64 " samples, %" PRId64 " bytes, %" PRId64 " timed, %" PRId64
                " odd stamps, last at %.3f h\n",
                sink->pin.pid, sink->pin.samples.load(), sink->pin.bytes.load(), sink->pin.timed.load(),
                sink->pin.odd_stamps.load(), Hours(sink->pin.latest() - first));
    const bool carried_at_end = sink->pin.pid != SoakStream::kExtraAudioPid || stream.extra_audio();
    if (carried_at_end) {
      EXPECT_GE(sink->pin.latest(), end - SoakStream::kTicksPerSecond) << sink->pin.pid;
    }
  }
  ExpectExplained(graph.sinks(), faults.entries(), first);
  ExpectFlat(measurements);
}

TEST_F(Soak, AChangingMultiplexLeavesUsageWhereItStoodAfterTheFirstDay) {
  const char* hours = std::getenv("VELUNDA_SOAK_HOURS");
  // Without a play time set, six hours: some 290 changes of the line-up.
  const int64_t laps = static_cast<int64_t>((hours ? std::atof(hours) : 6) * kHour) / SoakStream::kLapTicks;
  constexpr int64_t kChange = ChangingMultiplex::kChangeLaps;
  // All four line-ups, in laps.
  constexpr int64_t kCycle = 4 * kChange;
  // A day of two weeks; the pins of every line-up are connected within the first cycles.
  const int64_t warm_up = std::max(laps / 14, 4 * kCycle);
  // In the middle of the first line-up, which each measurement finds alike.
  const int64_t first_measure = (warm_up + kCycle - 1) / kCycle * kCycle + kChange / 2;
  const int64_t measure_every = std::max<int64_t>(1, (laps - first_measure) / Plan::kMeasurements / kCycle) * kCycle;
  const int64_t first = SoakStream::kWrapTicks - 1000 * SoakStream::kLapTicks;
  ChangingMultiplex stream(first);
  SoakGraph graph(first + SoakStream::kDecodeDelayTicks, 0);
  std::vector<Measurement> measurements;
  measurements.reserve(laps / measure_every + 2);
  const ULONGLONG wall_start = GetTickCount64();
  const auto wall = [&] { return (GetTickCount64() - wall_start) / 1000.0; };

  // Two cycles before the end of the warm-up, the sinks are held until the input ring is full, again and again, so
  // that the heap has taken what the longest backlog costs, as a loaded machine may bring it at any time. The ring
  // holds more than a line-up's laps, so each backlog spans line-ups, and no stop comes while it lasts.
  const int64_t backlogs_from = first_measure - 3 * kCycle;
  const int64_t backlogs_to = first_measure - kCycle;
  bool backlog_held = false;

  graph.Run();
  for (int64_t index = 0; index < laps; ++index) {
    const bool measures = index >= first_measure && (index - first_measure) % measure_every == 0;
    // The host connects the pins of each new line-up while the graph is stopped.
    const bool stops = measures || (index < first_measure && index % kChange == kChange / 2);
    if (stops && !graph.Backlogged()) {
      graph.Stop();
      // On a loaded machine a backlog may reach the end of its patience before the ring shows itself full; the others
      // fill it.
      if (std::exchange(backlog_held, false)) graph.EndBacklog();
      if (measures) {
        measurements.push_back({index, wall(), MeasureProcess(), graph.PinCount()});
        Print(measurements.back());
      }
      graph.ConnectNewPins();
      graph.Run();
      if (index >= backlogs_from && index < backlogs_to) {
        graph.StartBacklog();
        backlog_held = true;
      }
    }
    ASSERT_FALSE(measures && graph.Backlogged()) << "the warm-up's backlogs outlasted it";
    ASSERT_EQ(graph.Push(stream.NextLap()), S_OK) << "at " << Hours(index * SoakStream::kLapTicks) << " h";
  }
  graph.EndStream();
  graph.Stop();
  measurements.push_back({laps, wall(), MeasureProcess(), graph.PinCount()});
  Print(measurements.back());
  std::printf("%.2f h of play time in %.0f s; %" PRId64 " lost packets counted, %" PRId64 " PMT changes\n",
              Hours(laps * SoakStream::kLapTicks), wall(), graph.Value(param::kTsLostCount),
              graph.Value(param::kPmtChangesCount));
  ASSERT_FALSE(measurements.empty());
  ExpectFlat(measurements, measurements.front().pins);
}

}  // namespace
}  // namespace test
