// Times the filter in a graph: a source that pushes a file from memory in samples of 64 KiB, and a counting sink on
// each pin.
//
//   filter_bench FILE
//
// The file is read into memory first. A first pass pushes until the filter has made its pins; they are connected,
// and the time runs from the first push of the second pass until every sink has seen the end of the stream.
// vpushflt.ax must lie beside the program.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <stdexcept>
#include <vector>

#include "dshow/apartment.h"
#include "dshow/automation.h"
#include "dshow/input_pin.h"
#include "dshow/output_pin.h"
#include "filter/vpushflt.h"
#include "platform/text.h"

namespace {

using dshow::CMediaType;
using dshow::ComPtr;
using Clock = std::chrono::steady_clock;

constexpr LONG kSampleSize = 64 * 1024;
/// Some streams show themselves only after detection is complete, so the first pass pushes at least this much.
constexpr size_t kShortestProbe = 4'000'000;

void Check(HRESULT result, const char* step) {
  if (FAILED(result)) throw std::runtime_error(platform::Format("cannot %s (0x%08lX)", step, result));
}

template <class Pin>
struct OnePinFilter : dshow::CBaseFilter {
  OnePinFilter() : CBaseFilter(nullptr, CLSID_NULL) {}
  int GetPinCount() override { return 1; }
  ComPtr<dshow::CBasePin> GetPin(int index) override { return index == 0 ? &pin : nullptr; }

  Pin pin{*this};
};

struct SourcePin : dshow::CBaseOutputPin {
  explicit SourcePin(dshow::CBaseFilter& filter) : CBaseOutputPin(filter, L"Output") {}

  HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
  HRESULT GetMediaType(int position, CMediaType& type) override {
    type = {MEDIATYPE_Stream, GUID_NULL};
    return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
  }
  HRESULT DecideBufferSize(IMemAllocator& allocator, ALLOCATOR_PROPERTIES& wanted) override {
    wanted.cBuffers = 1;
    wanted.cbBuffer = kSampleSize;
    ALLOCATOR_PROPERTIES actual;
    return allocator.SetProperties(&wanted, &actual);
  }

  /// Pushes the sample at `offset` and returns the offset of the next; after the last it ends the stream.
  size_t Push(const std::vector<char>& input, size_t offset) {
    ComPtr<IMediaSample> sample;
    Check(GetDeliveryBuffer(sample), "get a buffer");
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const size_t size = std::min<size_t>(kSampleSize, input.size() - offset);
    std::memcpy(data, input.data() + offset, size);
    sample->SetActualDataLength(static_cast<LONG>(size));
    Check(Deliver(sample.get()), "push a sample");
    offset += size;
    if (offset == input.size()) Check(DeliverEndOfStream(), "end the stream");
    return offset;
  }
};

/// Runs on the thread of the filter's output pin.
struct SinkPin : dshow::CBaseInputPin {
  explicit SinkPin(dshow::CBaseFilter& filter) : CBaseInputPin(filter, L"Input") {}

  HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
  STDMETHODIMP Receive(IMediaSample* sample) override {
    bytes += sample->GetActualDataLength();
    ++samples;
    return S_OK;
  }
  STDMETHODIMP EndOfStream() override {
    ended.set_value(Clock::now());
    return S_OK;
  }

  int64_t bytes = 0;
  int64_t samples = 0;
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

void Measure(const std::vector<char>& input) {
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
    offset = source->pin.Push(input, offset);
    if (offset >= kShortestProbe && DetectionCompleted(*config)) break;
  }
  Check(control->Stop(), "stop the graph");
  const std::vector<ComPtr<IPin>> pins = PinsOf(*demultiplexer);
  if (pins.size() == 1) throw std::runtime_error("no stream recognised");

  std::vector<ComPtr<OnePinFilter<SinkPin>>> sinks;
  for (size_t index = 1; index < pins.size(); ++index) {
    const auto& sink = sinks.emplace_back(dshow::MakeCom<OnePinFilter<SinkPin>>());
    Check(graph->AddFilter(sink.get(), nullptr), "add a sink");
    Check(graph->ConnectDirect(pins[index].get(), &sink->pin, nullptr), "connect a sink");
  }

  Check(control->Run(), "run the graph");
  const Clock::time_point start = Clock::now();
  for (size_t offset = 0; offset < input.size();) offset = source->pin.Push(input, offset);
  Clock::time_point end = start;
  for (const auto& sink : sinks) end = std::max(end, sink->pin.ended.get_future().get());
  Check(control->Stop(), "stop the graph");

  int64_t bytes = 0, samples = 0;
  for (const auto& sink : sinks) {
    bytes += sink->pin.bytes;
    samples += sink->pin.samples;
  }
  std::printf("%zu bytes pushed; %lld bytes in %lld samples at %zu sinks in %.3f s\n", input.size(), bytes, samples,
              sinks.size(), std::chrono::duration<double>(end - start).count());
}

}  // namespace

int wmain(int count, wchar_t** arguments) try {
  if (count != 2) throw std::runtime_error("usage: filter_bench FILE");
  std::ifstream file(arguments[1], std::ios::binary | std::ios::ate);
  std::vector<char> input(file ? static_cast<size_t>(file.tellg()) : 0);
  if (!file.seekg(0) || !file.read(input.data(), static_cast<std::streamsize>(input.size())) || input.empty()) {
    throw std::runtime_error("cannot read " + platform::ToUtf8(arguments[1]));
  }
  const dshow::ComApartment apartment;
  Measure(input);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "filter_bench: %s\n", error.what());
  return 1;
}
