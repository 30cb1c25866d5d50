// The built module in the platform's graph manager, between a source and sinks that the tests control.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "dshow/support/test_filters.h"
#include "support/com_values_win32.h"
#include "support/tools.h"

// Needs the DirectShow declarations before it.
#include <bdaiface.h>

DSHOW_INTERFACE_ID(IMpeg2Demultiplexer, IID_IMpeg2Demultiplexer)

namespace test {

using dshow::CMediaType;
using dshow::ComPtr;
namespace param = vpushflt::param;

inline constexpr CLSID kNullRenderer = vpushflt::Guid("C1F400A4-3F08-11D3-9F0B-006008039E37");

// What ffmpeg gives the streams of a transport stream, in order.
inline constexpr ULONG kVideoPid = 0x100;
inline constexpr ULONG kAudioPid = 0x101;
inline constexpr ULONG kPmtPid = 0x1000;

HMODULE Module();

template <class Pointer>
Pointer Export(const char* name) {
  return reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(Module(), name)));
}

inline ComPtr<IBaseFilter> CreateFilter() { return Export<vpushflt::CreateFilter>("CreateVPUSHFLT")(); }
inline HRESULT CanUnload() { return Export<HRESULT(WINAPI*)()>("DllCanUnloadNow")(); }

/// Two seconds of a moving picture and of noise, encoded as `arguments` say. Returns the path.
std::string Encode(const std::string& name, const std::string& arguments, const std::string& size = "352x288");
/// MPEG-2 video and MPEG audio in a transport stream, of some 800 kB.
std::string TransportClip();

std::wstring NameOf(IPin& pin);
std::vector<CMediaType> TypesOf(IPin& pin);
/// Polls `condition` until it holds or patience ends.
bool Eventually(const std::function<bool()>& condition);

/// Behaves as a renderer: it blocks while its filter is paused, or while the test holds it.
struct RendererPin : SinkPin {
  using SinkPin::SinkPin;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP BeginFlush() override;
  /// Says whether it may block, as a renderer does, or never, as a sink that only takes the samples in.
  STDMETHODIMP ReceiveCanBlock() override { return never_blocks ? S_FALSE : S_OK; }

  bool never_blocks = false;  ///< Asked as the pin connects.

  std::atomic<bool> held = false;
  std::atomic<int> flushes = 0;
  std::atomic<int> calls = 0;
};
using Renderer = OnePinFilter<RendererPin>;

/// Can take the platform's allocator in place of the filter's, and offer a seeking object.
struct FeedPin : SourcePin {
  using SourcePin::SourcePin;
  HRESULT DecideAllocator(IMemInputPin& peer, ComPtr<IMemAllocator>& allocator) override;
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  bool platform_allocator = false;
  IUnknown* seeker = nullptr;
};

/// Starts without saved settings, and fails a test that leaves one of the module's objects alive.
class ModuleTest : public ComTest {
 protected:
  ~ModuleTest() override { EXPECT_EQ(CanUnload(), S_OK); }

 private:
  PrivateUserKey user_key_;
};

class FilterGraph {
 public:
  /// The source is connected by `ConnectSource`, or by the first `Run`.
  FilterGraph();

  void Configure(const GUID& id, VARTYPE type, int64_t value);
  int64_t Value(const GUID& id);

  void ConnectSource();
  void Run();
  void Stop() { EXPECT_EQ(control->Stop(), S_OK); }
  /// Returns the first answer that is not S_OK.
  HRESULT Push(ByteSpan bytes, size_t block_size = 65536);
  /// Runs, pushes, ends the stream, waits until `sinks` have seen that, and stops.
  void Play(ByteSpan bytes, size_t block_size = 65536);

  std::vector<ComPtr<IPin>> OutputPins() const;
  /// The first output pin that offers `major`.
  ComPtr<IPin> OutputPin(REFGUID major) const;
  ComPtr<IPin> CreatePin(std::wstring name, CMediaType type = {MEDIATYPE_Stream, GUID_NULL});
  /// A pin of the host's with one PID, and its sink.
  RendererPin& MapPid(ULONG pid, MEDIA_SAMPLE_CONTENT content, const CMediaType& type = {MEDIATYPE_Stream, GUID_NULL},
                      bool never_blocks = false);
  RendererPin& AddSink(IPin& pin, bool never_blocks = false);
  ComPtr<IBaseFilter> AddPlatformFilter(REFCLSID clsid);

  const ComPtr<OnePinFilter<FeedPin>> source = dshow::MakeCom<OnePinFilter<FeedPin>>();
  const ComPtr<IBaseFilter> filter = CreateFilter();
  const ComPtr<IModuleConfig> config = filter.As<IModuleConfig>();
  const ComPtr<IMpeg2Demultiplexer> demultiplexer = filter.As<IMpeg2Demultiplexer>();
  const ComPtr<IPin> input = PinOf(*filter, PINDIR_INPUT);
  std::vector<ComPtr<Renderer>> sinks;
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
};

/// Names the sizes and the first difference, not the bytes.
testing::AssertionResult SameBytes(ByteSpan actual, ByteSpan expected);

}  // namespace test
