// The filter's clock in a graph that runs on it, fed by a live source: sampled every millisecond, it never runs back.
#include <algorithm>
#include <atomic>
#include <thread>

#include "dshow/support/test_filters.h"
#include "filter/demuxer_filter.h"
#include "support/com_values_win32.h"
#include "support/tools.h"

namespace DMX {
namespace {

using dshow::ComPtr;
using namespace std::chrono_literals;

/// Samples a clock every millisecond on a thread of its own, and keeps the largest step back.
class ClockSampler {
 public:
  explicit ClockSampler(IReferenceClock& clock)
      : thread_([this, &clock](std::stop_token stop) {
          REFERENCE_TIME last = 0;
          clock.GetTime(&last);
          while (!stop.stop_requested()) {
            Sleep(1);
            REFERENCE_TIME time = 0;
            clock.GetTime(&time);
            largest_step_back = std::max<REFERENCE_TIME>(largest_step_back, last - time);
            last = std::max(last, time);
            ++samples;
          }
        }) {}

  std::atomic<REFERENCE_TIME> largest_step_back = 0;
  std::atomic<int> samples = 0;

 private:
  std::jthread thread_;
};

/// Pushes a transport stream at its own rate, in pieces of 40 ms, while the graph is not stopped.
class LiveSource {
 public:
  LiveSource(test::SourcePin& pin, test::ByteSpan stream, std::chrono::milliseconds duration)
      : thread_([this, &pin, stream, duration](std::stop_token stop) {
          dshow::ComApartment apartment;
          const size_t piece = stream.size() * 40 / static_cast<size_t>(duration.count()) / 188 * 188;
          for (size_t offset = 0; offset < stream.size() && !stop.stop_requested(); Sleep(40)) {
            if (const auto sample = pin.SampleOf(stream.subspan(offset, std::min(piece, stream.size() - offset)))) {
              pin.Deliver(sample.get());
              offset += piece;
            }
          }
        }) {}

 private:
  std::jthread thread_;
};

class FilterClock : public test::ComTest {
 protected:
  FilterClock() {
    std::unique_ptr<dshow::CUnknown> object;
    EXPECT_EQ(DemuxerFilter::CreateInstance(nullptr, object), S_OK);
    filter = ComPtr<IBaseFilter>::Adopt(static_cast<DemuxerFilter*>(object.release()));
    EXPECT_EQ(graph.Create(CLSID_FilterGraph), S_OK);
    control = graph.As<IMediaControl>();
    graph->AddFilter(source.get(), L"Source");
    graph->AddFilter(filter.get(), L"Velunda");
    EXPECT_EQ(graph->ConnectDirect(&source->pin, test::PinOf(*filter, PINDIR_INPUT).get(), nullptr), S_OK);
  }

  void Run() { ASSERT_TRUE(SUCCEEDED(control->Run())); }

  /// Detection gives the pins; the graph connects them while stopped, as a host does.
  void ConnectPins(test::ByteSpan stream) {
    Run();
    ASSERT_EQ(source->pin.Deliver(source->pin.SampleOf(stream.first(65536)).get()), S_OK);
    EXPECT_EQ(control->Stop(), S_OK);
    ComPtr<IEnumPins> pins;
    filter->EnumPins(pins.Put());
    for (ComPtr<IPin> pin; pins->Next(1, pin.Put(), nullptr) == S_OK;) {
      if (PIN_DIRECTION direction; pin->QueryDirection(&direction) != S_OK || direction != PINDIR_OUTPUT) continue;
      const auto& sink = sinks.emplace_back(dshow::MakeCom<test::SinkFilter>());
      graph->AddFilter(sink.get(), nullptr);
      EXPECT_EQ(graph->ConnectDirect(pin.get(), &sink->pin, nullptr), S_OK);
    }
    ASSERT_EQ(sinks.size(), 2u);
  }

  test::PrivateUserKey user_key;
  const ComPtr<test::SourceFilter> source = dshow::MakeCom<test::SourceFilter>();
  ComPtr<IBaseFilter> filter;
  std::vector<ComPtr<test::SinkFilter>> sinks;
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
};

TEST_F(FilterClock, NeverRunsBackThroughStateChangesFlushesAndALatencyChange) {
  const test::Bytes stream = test::ReadFile(
      test::Ffmpeg("live.ts",
                   "-f lavfi -i testsrc2=s=352x288:r=25:d=10 -f lavfi -i anoisesrc=r=48000:d=10:seed=1 -c:v mpeg2video "
                   "-c:a mp2 -muxrate 2000000"));
  ConnectPins(stream);
  const auto clock = filter.As<IReferenceClock>();
  ASSERT_TRUE(clock);
  ASSERT_EQ(graph.As<IMediaFilter>()->SetSyncSource(clock.get()), S_OK);

  const ClockSampler sampler(*clock);
  Run();
  {
    const LiveSource live(source->pin, stream, 10s);
    Sleep(1200);
    // The clock stands still from the start until it lies the latency behind the stream, so the graph's own lead
    // keeps the stream time below 0 for that long; then it runs.
    REFERENCE_TIME stream_time = 0;
    EXPECT_EQ(sinks[0]->StreamTime(stream_time), S_OK);
    EXPECT_LE(stream_time, 0);
    Sleep(1000);
    EXPECT_EQ(sinks[0]->StreamTime(stream_time), S_OK);
    EXPECT_GT(stream_time, 0);
    EXPECT_EQ(control->Pause(), S_OK);
    Sleep(300);
    Run();
    Sleep(500);
    EXPECT_EQ(control->Stop(), S_OK);
    Run();
    Sleep(1200);
    EXPECT_EQ(source->pin.DeliverBeginFlush(), S_OK);
    EXPECT_EQ(source->pin.DeliverEndFlush(), S_OK);
    Sleep(500);
    EXPECT_EQ(test::Set(*filter.As<IModuleConfig>(), vpushflt::param::kLatency, test::Number(VT_UI4, 100)), S_OK);
    EXPECT_EQ(filter.As<IModuleConfig>()->ApplyChanges(nullptr), S_OK);
    Sleep(1000);
  }
  EXPECT_EQ(control->Stop(), S_OK);
  EXPECT_GT(sampler.samples, 1000);
  EXPECT_EQ(sampler.largest_step_back, 0);
}

}  // namespace
}  // namespace DMX
