/*
 * Runs the filter in a DirectShow graph, between a source pin that the test feeds and sinks that
 * take what comes out, and has ffmpeg make the clips. Play connects the source if need be, runs
 * the graph, pushes the bytes, ends the stream, waits for the connected sinks and stops. Output
 * pins are looked up by major type, or created and mapped to a PID, and AddSink connects them. The
 * sinks are kept in one list, which Run and Play go through.
 */
#include "filter/module/module_graph.h"

#include <algorithm>

namespace test {

// Loaded at the first call and not freed here. A failed load is remembered as null.
HMODULE Module() {
  static const HMODULE module = LoadLibraryW(L"vpushflt.ax");
  return module;
}

// Both inputs are present, so a caller drops one with -an or -vn. `arguments` comes last so that
// its options win: -ac 6 there overrides the -ac 2 here. The fixed seed keeps the noise the same
// from run to run.
std::string Encode(const std::string& name, const std::string& arguments, const std::string& size) {
  return Ffmpeg(name, "-f lavfi -i testsrc2=r=25:d=2:s=" + size +
                          " -f lavfi -i anoisesrc=d=2:a=0.3:seed=1 -ac 2 -g 12 " + arguments);
}

std::string TransportClip() {
  return Encode("clip.ts", "-c:v mpeg2video -q:v 2 -c:a mp2 -metadata service_name=Weather -mpegts_flags nit");
}

std::wstring NameOf(IPin& pin) {
  PIN_INFO info;
  pin.QueryPinInfo(&info);
  // QueryPinInfo adds a reference to the filter, which this temporary releases at once.
  ComPtr<IBaseFilter>::Adopt(info.pFilter);
  return info.achName;
}

std::vector<CMediaType> TypesOf(IPin& pin) {
  ComPtr<IEnumMediaTypes> enumerator;
  pin.EnumMediaTypes(enumerator.Put());
  std::vector<CMediaType> types;
  for (AM_MEDIA_TYPE* type; enumerator->Next(1, &type, nullptr) == S_OK;) types.push_back(dshow::AdoptMediaType(type));
  return types;
}

// The condition is tried before any sleep, so one that already holds costs no wait.
bool Eventually(const std::function<bool()>& condition) {
  for (const ULONGLONG start = GetTickCount64(); !condition(); Sleep(1)) {
    if (GetTickCount64() - start > kPatienceMilliseconds) return false;
  }
  return true;
}

// Empty `expected` is a failure, so a test cannot pass by comparing nothing with nothing.
testing::AssertionResult SameBytes(ByteSpan actual, ByteSpan expected) {
  if (!expected.empty() && std::ranges::equal(actual, expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual.size() << " bytes for " << expected.size() << ", the same up to "
                                     << std::ranges::mismatch(actual, expected).in1 - actual.begin();
}

STDMETHODIMP RendererPin::Receive(IMediaSample* sample) {
  // Counted before the wait, so that a call still blocked below is already seen. The wait ends
  // when the pin is neither held nor paused, or when it stops streaming.
  ++calls;
  while (CheckStreamingState() == S_OK && (held || owning_filter().state() == State_Paused)) Sleep(1);
  return SinkPin::Receive(sample);
}

STDMETHODIMP RendererPin::BeginFlush() {
  ++flushes;
  return SinkPin::BeginFlush();
}

HRESULT FeedPin::DecideAllocator(IMemInputPin& peer, ComPtr<IMemAllocator>& allocator) {
  if (!platform_allocator) return SourcePin::DecideAllocator(peer, allocator);
  ALLOCATOR_PROPERTIES properties{.cbAlign = 1};
  EXPECT_EQ(allocator.Create(CLSID_MemoryAllocator), S_OK);
  EXPECT_EQ(DecideBufferSize(*allocator, properties), S_OK);
  return peer.NotifyAllocator(allocator.get(), FALSE);
}

HRESULT FeedPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
  // Just these two interfaces go to the seeker, and only if there is one.
  const bool seeks = seeker && (iid == IID_IMediaSeeking || iid == IID_IMediaPosition);
  return seeks ? seeker->QueryInterface(iid, out) : SourcePin::NonDelegatingQueryInterface(iid, out);
}

FilterGraph::FilterGraph() {
  EXPECT_EQ(graph.Create(CLSID_FilterGraph), S_OK);
  control = graph.As<IMediaControl>();
  graph->AddFilter(source.get(), L"Source");
  graph->AddFilter(filter.get(), L"Velunda");
}

void FilterGraph::Configure(const GUID& id, VARTYPE type, int64_t value) {
  EXPECT_EQ(Set(*config, id, Number(type, value)), S_OK);
  EXPECT_EQ(config->ApplyChanges(nullptr), S_OK);
}

int64_t FilterGraph::Value(const GUID& id) {
  dshow::Variant value, number;
  EXPECT_EQ(config->GetValue(&id, &value), S_OK);
  // Converting to VT_I8 lets one reader serve values of different integer types.
  EXPECT_EQ(number.ConvertFrom(value, VT_I8), S_OK);
  return number.llVal;
}

void FilterGraph::ConnectSource() {
  // A second Play finds the source connected and leaves it so.
  if (!source->pin.IsConnected()) {
    ASSERT_EQ(graph->ConnectDirect(&source->pin, input.get(), nullptr), S_OK);
  }
}

void FilterGraph::Run() {
  ConnectSource();
  // Run may return S_FALSE while the change of state is still under way, hence SUCCEEDED and the
  // wait below.
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  // The graph manager may start the sinks after the source: a sample for a sink that is still stopped is refused.
  const auto running = [](const auto& filter) { return filter->state() == State_Running; };
  ASSERT_TRUE(Eventually([&] { return running(source) && std::ranges::all_of(sinks, running); }));
}

// Ten bytes in blocks of 4 go out as 4, 4 and 2. `block_size` must not be 0, or the loop would not
// advance. The first result other than S_OK ends the push and is returned, S_FALSE included.
HRESULT FilterGraph::Push(ByteSpan bytes, size_t block_size) {
  for (size_t offset = 0; offset < bytes.size(); offset += block_size) {
    const auto sample = source->pin.SampleOf(bytes.subspan(offset, std::min(block_size, bytes.size() - offset)));
    if (const HRESULT result = sample ? source->pin.Deliver(sample.get()) : E_ABORT; result != S_OK) return result;
  }
  return S_OK;
}

void FilterGraph::Play(ByteSpan bytes, size_t block_size) {
  Run();
  EXPECT_EQ(Push(bytes, block_size), S_OK);
  EXPECT_EQ(source->pin.DeliverEndOfStream(), S_OK);
  // The wait comes before Stop, so that samples still on their way arrive. An unconnected sink
  // gets no end of stream and is passed over.
  for (const auto& sink : sinks) EXPECT_TRUE(!sink->pin.IsConnected() || sink->pin.AwaitEnd());
  Stop();
}

std::vector<ComPtr<IPin>> FilterGraph::OutputPins() const {
  ComPtr<IEnumPins> enumerator;
  filter->EnumPins(enumerator.Put());
  // Skips the input pin, which is enumerated first.
  enumerator->Skip(1);
  std::vector<ComPtr<IPin>> pins;
  for (ComPtr<IPin> pin; enumerator->Next(1, pin.Put(), nullptr) == S_OK;) pins.push_back(pin);
  return pins;
}

ComPtr<IPin> FilterGraph::OutputPin(REFGUID major) const {
  for (const auto& pin : OutputPins()) {
    // The first type decides, and a pin that offers none makes at() throw.
    if (TypesOf(*pin).at(0).majortype == major) return pin;
  }
  throw std::runtime_error("no such pin");
}

// `name` is taken by value because CreateOutputPin wants a writable string.
ComPtr<IPin> FilterGraph::CreatePin(std::wstring name, CMediaType type) {
  ComPtr<IPin> pin;
  EXPECT_EQ(demultiplexer->CreateOutputPin(&type, name.data(), pin.Put()), S_OK);
  return pin;
}

RendererPin& FilterGraph::MapPid(ULONG pid, MEDIA_SAMPLE_CONTENT content, const CMediaType& type, bool never_blocks) {
  const auto pin = CreatePin(L"PID " + std::to_wstring(pid), type);
  // Mapped before the sink is connected.
  EXPECT_EQ(pin.As<IMPEG2PIDMap>()->MapPID(1, &pid, content), S_OK);
  return AddSink(*pin, never_blocks);
}

RendererPin& FilterGraph::AddSink(IPin& pin, bool never_blocks) {
  const auto& sink = sinks.emplace_back(dshow::MakeCom<Renderer>());
  sink->pin.never_blocks = never_blocks;
  graph->AddFilter(sink.get(), nullptr);
  EXPECT_EQ(graph->ConnectDirect(&pin, &sink->pin, nullptr), S_OK);
  // The list holds pointers, so this reference stays good when later sinks make it grow.
  return sink->pin;
}

ComPtr<IBaseFilter> FilterGraph::AddPlatformFilter(REFCLSID clsid) {
  ComPtr<IBaseFilter> added;
  EXPECT_EQ(added.Create(clsid), S_OK);
  graph->AddFilter(added.get(), nullptr);
  return added;
}

}  // namespace test
