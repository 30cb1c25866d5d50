// A host for the filter: a push source, the filter and one sink for each pin, in the platform's graph manager.
//
//   demux_graph FILE FOLDER
//
// Pushes FILE until the filter has made its pins, connects them, pushes it again from the start, and writes each
// stream to FOLDER. vpushflt.ax must lie beside the program; it need not be registered.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <vector>

#include "dshow/apartment.h"
#include "dshow/automation.h"
#include "dshow/guid_names.h"
#include "dshow/input_pin.h"
#include "dshow/output_pin.h"
#include "filter/vpushflt.h"
#include "platform/text.h"

// Needs the DirectShow declarations before it.
#include <dvdmedia.h>

namespace {

using dshow::CMediaType;
using dshow::ComPtr;
using platform::Format;
using platform::ToUtf8;
using Path = std::filesystem::path;

// Builds a graph of a source, the filter and one sink for each output pin, and runs it twice over
// the same file. The first run only brings the filter to create its pins; the graph is then
// stopped, the sinks are connected and the file is rewound for the run that is written out. The
// main thread pushes blocks while the sinks write what arrives, and each sink's promise tells it
// when that stream has ended.
constexpr LONG kBlockSize = 64 * 1024;
/// Some streams show themselves only after detection is complete, so the first pass reads at least this much.
constexpr std::streamoff kShortestProbe = 4'000'000;

// `step` completes the sentence "cannot ...", so it must be a verb phrase. Success codes other
// than S_OK, such as S_FALSE, pass.
void Check(HRESULT result, const char* step) {
  if (FAILED(result)) throw std::runtime_error(Format("cannot %s (0x%08lX)", step, result));
}

template <class Pin>
struct OnePinFilter : dshow::CBaseFilter {
  OnePinFilter() : CBaseFilter(nullptr, CLSID_NULL) {}
  int GetPinCount() override { return 1; }
  ComPtr<dshow::CBasePin> GetPin(int index) override { return index == 0 ? &pin : nullptr; }

  // Initialised after the base class, so the pin's constructor gets a reference to a base that is
  // already built.
  Pin pin{*this};
};

struct SourcePin : dshow::CBaseOutputPin {
  explicit SourcePin(dshow::CBaseFilter& filter) : CBaseOutputPin(filter, L"Output") {}

  HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
  HRESULT GetMediaType(int position, CMediaType& type) override {
    type = {MEDIATYPE_Stream, GUID_NULL};  // The filter finds out the rest.
    return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
  }
  // `Push` reads up to kBlockSize bytes into a buffer, so the size asked for here must not be
  // smaller.
  HRESULT DecideBufferSize(IMemAllocator& allocator, ALLOCATOR_PROPERTIES& wanted) override {
    wanted.cBuffers = 1;
    wanted.cbBuffer = kBlockSize;
    ALLOCATOR_PROPERTIES actual;
    return allocator.SetProperties(&wanted, &actual);
  }

  /// Pushes one block; after the last it ends the stream and returns false.
  bool Push(std::istream& file) {
    ComPtr<IMediaSample> sample;
    Check(GetDeliveryBuffer(sample), "get a buffer");
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // A read that falls short sets the end and fail flags, and `gcount` tells what arrived. With
    // 131,072 bytes the first two reads fill their blocks and leave the stream good; the third
    // gets 0 bytes, so an empty sample goes out before the end of the stream.
    file.read(reinterpret_cast<char*>(data), kBlockSize);
    sample->SetActualDataLength(static_cast<LONG>(file.gcount()));
    Check(Deliver(sample.get()), "push a block");
    if (!file) Check(DeliverEndOfStream(), "end the stream");
    return file.good();
  }
};

/// Runs on the thread of the filter's output pin.
struct SinkPin : dshow::CBaseInputPin {
  explicit SinkPin(dshow::CBaseFilter& filter) : CBaseInputPin(filter, L"Input") {}

  HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
  STDMETHODIMP Receive(IMediaSample* sample) override {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    file.write(reinterpret_cast<char*>(data), sample->GetActualDataLength());
    bytes += sample->GetActualDataLength();
    // A sample without times leaves the range alone. Both bounds are start times, compared because
    // they need not arrive in order: 400000, 0, 800000 give 0 and 800000, reported as 0.000 s to
    // 0.080 s.
    if (REFERENCE_TIME start, stop; SUCCEEDED(sample->GetTime(&start, &stop))) {
      earliest = std::min(earliest.value_or(start), start);
      latest = std::max(latest.value_or(start), start);
    }
    return S_OK;
  }
  STDMETHODIMP EndOfStream() override {
    // Closing comes before the promise is set, so that whoever waits on it finds the file flushed
    // and its fail flag final.
    file.close();
    // A promise can be set only once, so a sink serves a single end of stream; sinks are therefore
    // connected after the first pass.
    ended.set_value();
    return S_OK;
  }

  Path path;
  std::ofstream file;
  int64_t bytes = 0;
  std::optional<REFERENCE_TIME> earliest, latest;
  std::promise<void> ended;
};

// Calls the library's exported factory directly instead of asking COM for a class. A missing
// library, a missing entry point and a null result all end in the same exception. The library is
// not unloaded here, so the filter's code stays in place while it is in use.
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

std::wstring NameOf(IPin& pin) {
  PIN_INFO info;
  Check(pin.QueryPinInfo(&info), "name a pin");
  // `QueryPinInfo` hands over a reference to the pin's filter; adopting it in a temporary releases
  // it at once.
  ComPtr<IBaseFilter>::Adopt(info.pFilter);
  return info.achName;
}

dshow::Variant ValueOf(IModuleConfig& config, const GUID& id) {
  dshow::Variant value;
  Check(config.GetValue(&id, &value), "read a parameter");
  return value;
}

std::string StreamTypeOf(IModuleConfig& config) {
  const dshow::Variant type = ValueOf(config, vpushflt::param::kStreamType);
  ComPtr<IParamConfig> parameter;
  Check(config.GetParamConfig(&vpushflt::param::kStreamType, parameter.Put()), "find a parameter");
  dshow::Bstr name;
  parameter->GetValueName(&type, name.Put());
  // A value without a name is shown by its number, so 5 would read "bare stream of type 5".
  return name.view().empty() ? Format("bare stream of type %ld", type.lVal) : ToUtf8(name.view());
}

std::string Describe(const CMediaType& type) {
  // The size is compared before the cast, so a format block too short for the structure is never
  // read through it.
  if (type.cbFormat >= sizeof(WAVEFORMATEX) && type.formattype == FORMAT_WaveFormatEx) {
    const auto& wave = *reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    return Format("audio, %lu Hz, %u ch", wave.nSamplesPerSec, wave.nChannels);
  }
  if (type.cbFormat >= sizeof(VIDEOINFOHEADER) && type.majortype == MEDIATYPE_Video) {
    // Every video format block begins alike.
    const auto& video = *reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    // AvgTimePerFrame counts units of 100 ns: 400000 gives 25.00 fps.
    return Format("video, %ldx%ld, %.2f fps", video.rcSource.right - video.rcSource.left,
                  video.rcSource.bottom - video.rcSource.top, 1e7 / video.AvgTimePerFrame);
  }
  return type.majortype == MEDIATYPE_Stream ? "data" : dshow::GuidName(type.majortype);
}

void Report(SinkPin& sink) {
  // The fail flag sticks, so this one test covers opening, every write and the close.
  if (sink.file.fail()) throw std::runtime_error("cannot write " + ToUtf8(sink.path.native()));
  const std::string times =
      sink.earliest ? Format("%.3f s to %.3f s", *sink.earliest / 1e7, *sink.latest / 1e7) : "no times";
  // The name is that of the filter's output pin, which is the one connected to the sink.
  std::printf("%s\n  %s; %lld bytes; %s; in %s\n", ToUtf8(NameOf(*sink.GetConnected())).c_str(),
              Describe(sink.CurrentMediaType()).c_str(), sink.bytes, times.c_str(),
              ToUtf8(sink.path.filename().native()).c_str());
}

void Demultiplex(const Path& input, const Path& folder) {
  std::ifstream file(input, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + ToUtf8(input.native()));

  const auto source = dshow::MakeCom<OnePinFilter<SourcePin>>();
  const auto demultiplexer = CreateDemultiplexer();
  const auto config = demultiplexer.As<IModuleConfig>();
  ComPtr<IGraphBuilder> graph;
  Check(graph.Create(CLSID_FilterGraph), "create the graph manager");
  const auto control = graph.As<IMediaControl>();
  Check(graph->AddFilter(source.get(), L"Source"), "add the source");
  Check(graph->AddFilter(demultiplexer.get(), L"Velunda"), "add the filter");
  Check(graph->ConnectDirect(&source->pin, PinsOf(*demultiplexer).front().get(), nullptr), "connect the source");

  // The first pass: the filter makes a pin for each stream that it finds.
  const auto detected = [&] { return ValueOf(*config, vpushflt::param::kStreamDetectionCompleted).boolVal != 0; };
  Check(control->Run(), "run the graph");
  // `Push` is tested first, so `tellg` is asked only of a stream still good. Detection is queried
  // from 4,000,000 bytes on, which is after the 62nd block, at 4,063,232; a shorter file is pushed
  // whole.
  while (source->pin.Push(file) && (file.tellg() < kShortestProbe || !detected())) {
  }
  // Pins can be connected only while the filters are stopped.
  Check(control->Stop(), "stop the graph");
  const std::vector<ComPtr<IPin>> pins = PinsOf(*demultiplexer);
  // A lone pin is the input, so the filter has made no output.
  if (pins.size() == 1) throw std::runtime_error("no stream recognised in " + ToUtf8(input.native()));
  std::printf("Stream type: %s\n", StreamTypeOf(*config).c_str());

  std::filesystem::create_directories(folder);
  std::vector<ComPtr<OnePinFilter<SinkPin>>> sinks;
  for (size_t index = 1; index < pins.size(); ++index) {
    const auto& sink = sinks.emplace_back(dshow::MakeCom<OnePinFilter<SinkPin>>());
    sink->pin.path = folder / Format("stream%zu.es", index);
    sink->pin.file.open(sink->pin.path, std::ios::binary);
    Check(graph->AddFilter(sink.get(), nullptr), "add a sink");
    Check(graph->ConnectDirect(pins[index].get(), &sink->pin, nullptr), "connect a sink");
  }

  // The second pass, from the start again: what detection has read is not delivered.
  file.clear();
  // Seeking fails while the fail flag is set, as it is when the first pass reached the end of the
  // file, so the flags must be cleared first.
  file.seekg(0);
  Check(control->Run(), "run the graph");
  while (source->pin.Push(file)) {
  }
  // The last push may return before the sinks have received everything, so each is awaited before
  // the graph is stopped and its totals are read.
  for (const auto& sink : sinks) sink->pin.ended.get_future().wait();
  Check(control->Stop(), "stop the graph");
  for (const auto& sink : sinks) Report(sink->pin);
}

}  // namespace

int wmain(int count, wchar_t** arguments) try {
  if (count != 3) throw std::runtime_error("usage: demux_graph FILE FOLDER");
  // Must outlive the COM pointers; they are locals of `Demultiplex`, so they are released before
  // the apartment is left, even when it throws.
  const dshow::ComApartment apartment;
  Demultiplex(arguments[1], arguments[2]);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "demux_graph: %s\n", error.what());
  return 1;
}
