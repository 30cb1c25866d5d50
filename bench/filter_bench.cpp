// Times the filter in a graph against the core alone, on the same file in memory, in one process.
//
//   filter_bench [--hash] [--rounds N] FILE [PUSH_SIZE]
//
// The file is read into memory first and pushed in pieces of PUSH_SIZE bytes (default: 64 KiB), which the source
// hands over in place. The core runs first, with outputs that count what they get. Then the filter runs twice, each
// time in a graph of its own: with sinks that say their `Receive` never blocks, and with sinks that say it may. A
// first pass pushes until the filter has made its pins; they are connected, and the measure runs from the first push
// of the second pass until every sink has seen the end of the stream. CPU time is that of the whole process, all its
// threads, over that span; the CPU time of the filter's push phase is set against the core's. Run it under `taskset` to
// choose the cores.
//
// The three runs make a round, and N rounds (default 1) are timed one after another, so that the three meet the
// same state of the machine. Wine counts CPU time in steps of 10 ms, a seventh of the core's time on a 590 MB
// capture, so one round tells the CPU ratios only roughly: over N rounds the CPU times are their means and the CPU
// ratios those of the sums, while the wall times, which are exact, are the medians of the rounds', and their ratios
// the medians of the rounds' own ratios.
//
// With --hash each sink also prints a digest of its samples, bytes, times and flags alike, so that two builds of the
// filter, and the two kinds of sink, can be shown to give the same; the digests are printed for the first round.
//
// vpushflt.ax must lie beside the program.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "demux/demuxer.h"
#include "digest.h"
#include "dshow/allocator.h"
#include "dshow/apartment.h"
#include "dshow/automation.h"
#include "dshow/input_pin.h"
#include "dshow/media_sample.h"
#include "dshow/output_pin.h"
#include "filter/vpushflt.h"
#include "platform/text.h"

namespace {

using dshow::CMediaType;
using dshow::ComPtr;
using Clock = std::chrono::steady_clock;

constexpr size_t kLargestPush = 64 * 1024;
/// Some streams show themselves only after detection is complete, so the first pass pushes at least this much.
constexpr size_t kShortestProbe = 4'000'000;

void Check(HRESULT result, const char* step) {
  if (FAILED(result)) throw std::runtime_error(platform::Format("cannot %s (0x%08lX)", step, result));
}

/// User and kernel time of all the process's threads, in seconds.
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](FILETIME time) {
    return static_cast<double>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

int CoresAllowed() {
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  return std::popcount(static_cast<uint64_t>(process));
}

using bench::Digest;

struct Measure {
  int64_t bytes = 0;
  int64_t units = 0;
  size_t outputs = 0;
  double cpu = 0;   ///< s
  double wall = 0;  ///< s
};

// The core alone.

struct CountingOutput final : DMX::IDemuxerPinOutput {
  HRESULT OnData(const uint8_t*, uint32_t size, const DMX::UnitInfo&) override {
    bytes += size;
    ++units;
    return S_OK;
  }
  bool IsConnected() override { return true; }
  bool Describes(const SPL::BaseStreamDescriptor*) override { return false; }

  int64_t bytes = 0;
  int64_t units = 0;
};

struct CoreHost final : DMX::IDemuxerPushCallback {
  DMX::IDemuxerPinOutput* CreateOutputPin(const wchar_t*, const std::optional<DMX::LanguageCode>&,
                                          const StreamIdentifier&, const SPL::BaseStreamDescriptor*,
                                          uint32_t) override {
    return &outputs.emplace_back();
  }
  void OnInitDone(uint32_t) override {}
  void OnPsiText(const char*) override {}
  void OnStreamTime(const StreamIdentifier&, int64_t, int64_t) override {}
  void OnEncoderValues(std::vector<int64_t>, uint32_t) override {}
  void OnEvent(uint32_t, const char*) override {}

  std::deque<CountingOutput> outputs;
};

/// Pushes as the filter's input pin does: what the core leaves is offered again in front of the next piece.
Measure MeasureCore(const std::vector<char>& input, size_t push_size) {
  QConfigExt settings;
  CoreHost host;
  const DMX::DemuxerPtr core = DMX::PUSH::CreateDemuxer(&settings, &host);
  core->Start();
  const auto* const bytes = reinterpret_cast<const uint8_t*>(input.data());
  const double cpu = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  size_t begin = 0;
  for (size_t offered = 0; offered < input.size();) {
    offered = std::min(offered + push_size, input.size());
    auto consumed = static_cast<uint32_t>(offered - begin);
    core->ProcessData(static_cast<int64_t>(begin), bytes + begin, &consumed);
    begin += consumed;
  }
  core->ProcessRemainingData(bytes + begin, static_cast<uint32_t>(input.size() - begin));
  Measure measure{.outputs = host.outputs.size(),
                  .cpu = ProcessCpuSeconds() - cpu,
                  .wall = std::chrono::duration<double>(Clock::now() - start).count()};
  for (const CountingOutput& output : host.outputs) {
    measure.bytes += output.bytes;
    measure.units += output.units;
  }
  return measure;
}

// The filter in a graph.

template <class Pin>
struct OnePinFilter : dshow::CBaseFilter {
  OnePinFilter() : CBaseFilter(nullptr, CLSID_NULL) {}
  int GetPinCount() override { return 1; }
  ComPtr<dshow::CBasePin> GetPin(int index) override { return index == 0 ? &pin : nullptr; }

  Pin pin{*this};
};

/// Gives nothing out: the source's samples are windows on the file in memory.
struct InPlace final : dshow::CBaseAllocator {
  STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
    if (sample) *sample = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }
};

/// Hands the file's bytes over in place, as a live source hands over the buffer it has filled, so that the figures are
/// the filter's own.
struct SourcePin : dshow::CBaseOutputPin {
  explicit SourcePin(dshow::CBaseFilter& filter) : CBaseOutputPin(filter, L"Output") {}

  HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
  HRESULT GetMediaType(int position, CMediaType& type) override {
    type = {MEDIATYPE_Stream, GUID_NULL};
    return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
  }
  HRESULT DecideBufferSize(IMemAllocator& allocator, ALLOCATOR_PROPERTIES& wanted) override {
    wanted.cBuffers = 1;
    wanted.cbBuffer = static_cast<LONG>(kLargestPush);
    ALLOCATOR_PROPERTIES actual;
    return allocator.SetProperties(&wanted, &actual);
  }

  /// Pushes the sample at `offset` and returns the offset of the next; after the last it ends the stream.
  size_t Push(std::vector<char>& input, size_t offset, size_t push_size) {
    const size_t size = std::min(push_size, input.size() - offset);
    const ComPtr<IMediaSample> piece = sample->Lend({reinterpret_cast<uint8_t*>(input.data()) + offset, size});
    Check(Deliver(piece.get()), "push a sample");
    offset += size;
    if (offset == input.size()) Check(DeliverEndOfStream(), "end the stream");
    return offset;
  }

  const ComPtr<InPlace> in_place = dshow::MakeCom<InPlace>();
  /// Lent anew for each piece: the filter copies what it takes before `Receive` returns.
  const std::unique_ptr<dshow::CMediaSample> sample = std::make_unique<dshow::CMediaSample>(*in_place);
};

/// Runs on the thread of the filter's output pin, or on the source's where it says it never blocks.
struct SinkPin : dshow::CBaseInputPin {
  explicit SinkPin(dshow::CBaseFilter& filter) : CBaseInputPin(filter, L"Input") {}

  HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
  STDMETHODIMP ReceiveCanBlock() override { return never_blocks ? S_FALSE : S_OK; }
  STDMETHODIMP Receive(IMediaSample* sample) override {
    const LONG size = sample->GetActualDataLength();
    bytes += size;
    ++samples;
    if (hashing) [[unlikely]] {
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      REFERENCE_TIME start = -1, stop = -1;
      LONGLONG media_start = -1, media_stop = -1;
      sample->GetTime(&start, &stop);
      sample->GetMediaTime(&media_start, &media_stop);
      digest.AddValue(size);
      digest.Add(data, static_cast<size_t>(size));
      for (const int64_t value : {start, stop, media_start, media_stop}) digest.AddValue(value);
      digest.AddValue(static_cast<uint8_t>((sample->IsSyncPoint() == S_OK) << 1 | (sample->IsDiscontinuity() == S_OK)));
    }
    return S_OK;
  }
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
    if (hashing) {
      for (const int64_t value : {start, stop}) digest.AddValue(value);
      digest.AddValue(rate);
    }
    return S_OK;
  }
  STDMETHODIMP EndOfStream() override {
    ended.set_value(Clock::now());
    return S_OK;
  }

  bool never_blocks = false;  ///< Asked as the pin connects.
  bool hashing = false;
  int64_t bytes = 0;
  int64_t samples = 0;
  Digest digest;
  std::promise<Clock::time_point> ended;
};

ComPtr<IBaseFilter> CreateDemultiplexer() {
  const HMODULE module = LoadLibraryW(L"vpushflt.ax");
  const auto entry = module ? reinterpret_cast<void*>(GetProcAddress(module, "CreateVPUSHFLT")) : nullptr;
  const ComPtr<IBaseFilter> filter = entry ? reinterpret_cast<vpushflt::CreateFilter>(entry)() : nullptr;
  if (!filter) throw std::runtime_error("cannot create the filter from vpushflt.ax");
  return filter;
}

/// The input pin comes first.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter& filter) {
  ComPtr<IEnumPins> enumerator;
  Check(filter.EnumPins(enumerator.Put()), "list the pins");
  std::vector<ComPtr<IPin>> pins;
  for (ComPtr<IPin> pin; enumerator->Next(1, pin.Put(), nullptr) == S_OK;) pins.push_back(pin);
  return pins;
}

bool DetectionCompleted(IModuleConfig& config) {
  dshow::Variant value;
  Check(config.GetValue(&vpushflt::param::kStreamDetectionCompleted, &value), "read a parameter");
  return value.boolVal != 0;
}

std::wstring NameOf(IPin& pin) {
  PIN_INFO info{};
  pin.QueryPinInfo(&info);
  if (info.pFilter) info.pFilter->Release();
  return info.achName;
}

Measure MeasureFilter(std::vector<char>& input, size_t push_size, bool never_blocks, bool hashing) {
  const auto source = dshow::MakeCom<OnePinFilter<SourcePin>>();
  const auto demultiplexer = CreateDemultiplexer();
  const auto config = demultiplexer.As<IModuleConfig>();
  ComPtr<IGraphBuilder> graph;
  Check(graph.Create(CLSID_FilterGraph), "create the graph manager");
  const auto control = graph.As<IMediaControl>();
  Check(graph->AddFilter(source.get(), L"Source"), "add the source");
  Check(graph->AddFilter(demultiplexer.get(), L"Velunda"), "add the filter");
  Check(graph->ConnectDirect(&source->pin, PinsOf(*demultiplexer).front().get(), nullptr), "connect the source");

  Check(control->Run(), "run the graph");
  for (size_t offset = 0; offset < input.size();) {
    offset = source->pin.Push(input, offset, push_size);
    if (offset >= kShortestProbe && DetectionCompleted(*config)) break;
  }
  Check(control->Stop(), "stop the graph");
  const std::vector<ComPtr<IPin>> pins = PinsOf(*demultiplexer);
  if (pins.size() == 1) throw std::runtime_error("no stream recognised");

  std::vector<ComPtr<OnePinFilter<SinkPin>>> sinks;
  for (size_t index = 1; index < pins.size(); ++index) {
    const auto& sink = sinks.emplace_back(dshow::MakeCom<OnePinFilter<SinkPin>>());
    sink->pin.never_blocks = never_blocks;
    sink->pin.hashing = hashing;
    Check(graph->AddFilter(sink.get(), nullptr), "add a sink");
    Check(graph->ConnectDirect(pins[index].get(), &sink->pin, nullptr), "connect a sink");
  }

  Check(control->Run(), "run the graph");
  const double cpu = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  for (size_t offset = 0; offset < input.size();) offset = source->pin.Push(input, offset, push_size);
  Clock::time_point end = start;
  for (const auto& sink : sinks) end = std::max(end, sink->pin.ended.get_future().get());
  Measure measure{.outputs = sinks.size(),
                  .cpu = ProcessCpuSeconds() - cpu,
                  .wall = std::chrono::duration<double>(end - start).count()};
  Check(control->Stop(), "stop the graph");

  for (size_t index = 0; index < sinks.size(); ++index) {
    const SinkPin& sink = sinks[index]->pin;
    measure.bytes += sink.bytes;
    measure.units += sink.samples;
    if (hashing) {
      std::printf("%12lld  %s  %016llx\n", sink.bytes, platform::ToUtf8(NameOf(*pins[index + 1])).c_str(),
                  static_cast<unsigned long long>(sink.digest.Value()));
    }
  }
  return measure;
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MeanCpu(const std::vector<Measure>& rounds) {
  double sum = 0;
  for (const Measure& round : rounds) sum += round.cpu;
  return sum / static_cast<double>(rounds.size());
}
double MedianWall(const std::vector<Measure>& rounds) {
  std::vector<double> walls;
  for (const Measure& round : rounds) walls.push_back(round.wall);
  return Median(std::move(walls));
}
double MedianWallRatio(const std::vector<Measure>& rounds, const std::vector<Measure>& bases) {
  std::vector<double> ratios;
  for (size_t round = 0; round < rounds.size(); ++round) ratios.push_back(rounds[round].wall / bases[round].wall);
  return Median(std::move(ratios));
}

/// What every round delivered, which is the same, and the times over the rounds.
void Print(const char* what, const std::vector<Measure>& rounds) {
  const Measure& first = rounds.front();
  std::printf("%-34s %lld bytes in %lld units at %zu outputs; %.3f s CPU, %.4f s wall\n", what, first.bytes,
              first.units, first.outputs, MeanCpu(rounds), MedianWall(rounds));
}

}  // namespace

int wmain(int count, wchar_t** arguments) try {
  const auto take_flag = [&](std::wstring_view flag) {
    const bool present = count > 1 && std::wstring_view(arguments[1]) == flag;
    count -= present;
    arguments += present;
    return present;
  };
  const bool hashing = take_flag(L"--hash");
  long rounds = 1;
  if (take_flag(L"--rounds")) {
    rounds = count > 1 ? std::wcstol(arguments[1], nullptr, 10) : 0;
    --count;
    ++arguments;
  }
  const long push_size = count == 3 ? std::wcstol(arguments[2], nullptr, 10) : static_cast<long>(kLargestPush);
  if (count < 2 || count > 3 || push_size <= 0 || push_size > static_cast<long>(kLargestPush) || rounds < 1) {
    throw std::runtime_error(
        "usage: filter_bench [--hash] [--rounds N] FILE [PUSH_SIZE], with N from 1 and PUSH_SIZE from 1 to 65536");
  }
  std::ifstream file(arguments[1], std::ios::binary | std::ios::ate);
  std::vector<char> input(file ? static_cast<size_t>(file.tellg()) : 0);
  if (!file.seekg(0) || !file.read(input.data(), static_cast<std::streamsize>(input.size())) || input.empty()) {
    throw std::runtime_error("cannot read " + platform::ToUtf8(arguments[1]));
  }
  const dshow::ComApartment apartment;
  const auto size = static_cast<size_t>(push_size);
  std::printf("%zu bytes pushed in pieces of %zu bytes, on %d cores, %ld rounds\n", input.size(), size, CoresAllowed(),
              rounds);
  std::vector<Measure> core, direct, queued;
  for (long round = 0; round < rounds; ++round) {
    const bool printing = hashing && round == 0;
    core.push_back(MeasureCore(input, size));
    if (printing) std::printf("sinks that never block:\n");
    direct.push_back(MeasureFilter(input, size, true, printing));
    if (printing) std::printf("sinks that may block:\n");
    queued.push_back(MeasureFilter(input, size, false, printing));
  }
  Print("core", core);
  Print("filter, sinks that never block", direct);
  Print("filter, sinks that may block", queued);
  std::printf("filter / core, CPU: %.2f with sinks that never block, %.2f with sinks that may block\n",
              MeanCpu(direct) / MeanCpu(core), MeanCpu(queued) / MeanCpu(core));
  std::printf("filter / core, wall: %.3f with sinks that never block, %.3f with sinks that may block\n",
              MedianWallRatio(direct, core), MedianWallRatio(queued, core));
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "filter_bench: %s\n", error.what());
  return 1;
}
