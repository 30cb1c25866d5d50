// Our filters and pins in the platform's graph manager, beside the platform's own filters.
#include <future>

#include "dshow/output_queue.h"
#include "dshow/pos_pass_thru.h"
#include "dshow/support/test_filters.h"

namespace dshow {
namespace {

using test::Hex;
using test::PinOf;

constexpr CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Starts with source and sink in the graph but not connected. Members go in reverse order, the
// graph before the filters, and the base class counts the remaining objects last.
class Graph : public test::ComTest {
 protected:
  Graph() {
    EXPECT_EQ(graph.Create(CLSID_FilterGraph), S_OK);
    control = graph.As<IMediaControl>();
    graph->AddFilter(source.get(), L"Source");
    graph->AddFilter(sink.get(), L"Sink");
  }

  ComPtr<IBaseFilter> AddPlatformFilter(REFCLSID clsid) {
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(filter.Create(clsid), S_OK);
    graph->AddFilter(filter.get(), nullptr);
    return filter;
  }

  // `ConnectDirect` puts no other filter in between. A null type leaves the choice to the two
  // pins.
  HRESULT Connect(IBaseFilter& from, IBaseFilter& to, const AM_MEDIA_TYPE* type = nullptr) {
    return graph->ConnectDirect(PinOf(from, PINDIR_OUTPUT).get(), PinOf(to, PINDIR_INPUT).get(), type);
  }

  void ConnectAndRun() {
    ASSERT_EQ(Connect(*source, *sink), S_OK);
    // `Run` may answer `S_FALSE` while filters are still changing state, so every success code
    // will do.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
  }

  /// The sink's `Receive` of the sample that begins with 02 tells `entered`, then waits for `released`.
  void HoldSampleTwo(std::promise<void>& entered, std::promise<void>& released) {
    // The promises are captured by reference and must outlive the stream. A promise can be set
    // only once, so a test may let just one sample beginning with 02 get this far.
    sink->pin.on_sample = [&entered, &released](IMediaSample& sample) {
      if (test::BytesOf(sample)[0] == 2) {
        entered.set_value();
        released.get_future().wait();
      }
      return S_OK;
    };
  }

  // Discards other events on the way. When time runs out the result differs from `wanted`, so
  // callers compare it.
  LONG NextEvent(LONG wanted) {
    LONG code = 0;
    LONG_PTR first, second;
    const auto events = graph.As<IMediaEvent>();
    // Wine's GetEvent can give up before its time, so the deadline is kept here.
    const ULONGLONG deadline = GetTickCount64() + test::kPatienceMilliseconds;
    while (code != wanted && GetTickCount64() < deadline) events->GetEvent(&code, &first, &second, 10);
    return code;
  }

  ComPtr<test::SourceFilter> source = MakeCom<test::SourceFilter>();
  ComPtr<test::SinkFilter> sink = MakeCom<test::SinkFilter>();
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
};

TEST_F(Graph, PinsAgreeOnTheFirstTypeThatBothAccept) {
  // Becomes the second type offered, behind the transport stream that the source has by default.
  source->pin.types.emplace_back(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM, FORMAT_None).SetFormat(Hex("AB"));
  sink->pin.subtype = MEDIASUBTYPE_MPEG1System;
  EXPECT_EQ(Connect(*source, *sink), VFW_E_NO_ACCEPTABLE_TYPES);
  sink->pin.subtype = MEDIASUBTYPE_MPEG2_PROGRAM;
  // A complete type is the only one tried, and the sink now wants program streams.
  EXPECT_EQ(Connect(*source, *sink, &source->pin.types[0]), VFW_E_TYPE_NOT_ACCEPTED);
  // The null subtype is a wildcard: the source's own types are tried against it, and none of them
  // is video.
  const CMediaType video(MEDIATYPE_Video, GUID_NULL);
  EXPECT_EQ(Connect(*source, *sink, &video), VFW_E_NO_ACCEPTABLE_TYPES);

  // The type is agreed by now and the allocator step fails on the size. Both pins must then be
  // back to unconnected.
  source->pin.buffer_size = -1;
  EXPECT_TRUE(FAILED(Connect(*source, *sink)));
  EXPECT_FALSE(source->pin.GetConnected() || sink->pin.GetConnected());

  source->pin.buffer_size = 10;
  ConnectAndRun();
  CMediaType agreed;
  ASSERT_EQ(sink->pin.ConnectionMediaType(agreed.Put()), S_OK);
  // The sink refuses the first type, so the second is settled on, with its format block.
  EXPECT_TRUE(agreed == source->pin.types[1]);
  EXPECT_EQ(source->pin.Connect(&sink->pin, nullptr), VFW_E_ALREADY_CONNECTED);
  // An ordinary input pin cannot disconnect while running. The dynamic output pin below can.
  EXPECT_EQ(sink->pin.Disconnect(), VFW_E_NOT_STOPPED);
  EXPECT_EQ(source->pin.Disconnect(), S_OK);
  EXPECT_EQ(source->pin.Disconnect(), S_FALSE);
  control->Stop();
}

TEST_F(Graph, QueueFeedsThePlatformsGrabberAndRendererToCompletion) {
  const auto grabber = AddPlatformFilter(kSampleGrabber);
  const auto renderer = AddPlatformFilter(kNullRenderer);
  // The same chain is built twice, ending first in our sink and then in the platform's renderer.
  for (IBaseFilter* last : {static_cast<IBaseFilter*>(sink.get()), renderer.get()}) {
    ASSERT_EQ(Connect(*source, *grabber), S_OK);
    ASSERT_EQ(Connect(*grabber, *last), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    const test::Bytes stream = test::RandomBytes(500'000);
    COutputQueue queue(*source->pin.GetConnected());
    // The 500,000 bytes make 500 samples, far more than the four buffers the source asks for.
    // `SampleOf` therefore keeps waiting for the queue to deliver earlier ones.
    test::ForEachChunk(stream, 1000, [&](auto chunk) { EXPECT_EQ(queue.Receive(source->pin.SampleOf(chunk)), S_OK); });
    queue.EOS();
    // The renderer reports the end to the graph as an event, while our sink only notes it for
    // `AwaitEnd`.
    if (renderer == last) {
      EXPECT_EQ(NextEvent(EC_COMPLETE), EC_COMPLETE);
    } else {
      ASSERT_TRUE(sink->pin.AwaitEnd());
      EXPECT_TRUE(sink->pin.bytes == stream);
    }
    ASSERT_EQ(control->Stop(), S_OK);
    // The graph's `Disconnect` acts on one pin only, so both ends of each connection are listed.
    // The next round needs the source and the grabber free.
    for (const auto& pin : {PinOf(*source, PINDIR_OUTPUT), PinOf(*grabber, PINDIR_INPUT),
                            PinOf(*grabber, PINDIR_OUTPUT), PinOf(*last, PINDIR_INPUT)}) {
      EXPECT_EQ(graph->Disconnect(pin.get()), S_OK);
    }
  }
}

TEST_F(Graph, FlushDropsWhatWaitsAndWhatIsUnderWay) {
  ConnectAndRun();
  std::promise<void> entered, flushing;
  HoldSampleTwo(entered, flushing);
  COutputQueue queue(sink->pin);
  for (const char* bytes : {"01", "02", "03"}) queue.Receive(source->pin.SampleOf(Hex(bytes)));
  // From here 01 is recorded, 02 is held inside the sink and 03 waits in the queue.
  entered.get_future().wait();
  queue.Receive(source->pin.SampleOf(Hex("04")));
  queue.BeginFlush();
  // During a flush the queue turns samples away without looking at them, even a null one.
  EXPECT_EQ(queue.Receive(nullptr), S_FALSE);
  // Comes after `BeginFlush` on purpose: 02 then meets a flushing sink in `CheckStreamingState`
  // and is not recorded.
  flushing.set_value();
  // Must not reopen the sink before 02 has returned, or 02 would be recorded after all.
  queue.EndFlush();
  queue.NewSegment(77, 99, 1.0);
  queue.Receive(source->pin.SampleOf(Hex("05")));
  queue.EOS();
  ASSERT_TRUE(sink->pin.AwaitEnd());
  EXPECT_EQ(sink->pin.bytes, Hex("01 05"));
  // The segment arrived after one recorded byte, the 01, and starts at 77.
  EXPECT_EQ(sink->pin.segments, (decltype(sink->pin.segments){{1, 77}}));
}

TEST_F(Graph, QueueThatTakesOverTheListsOfAnEndedOneSendsOnlyItsOwnItems) {
  ConnectAndRun();
  std::promise<void> entered, flushing;
  HoldSampleTwo(entered, flushing);
  // Declared outside the block, as it has to outlive the first queue and pass to the second.
  COutputQueue::Lists lists;
  {
    COutputQueue first(sink->pin, &lists);
    for (const char* bytes : {"01", "02", "03", "04"}) first.Receive(source->pin.SampleOf(Hex(bytes)));
    entered.get_future().wait();
    first.BeginFlush();
    // Without this the first queue's thread would stay inside the sink and the queue could not
    // end. It ends with the flush still open and samples undelivered.
    flushing.set_value();
  }
  COutputQueue second(sink->pin, &lists);
  // Ends the flush that the first queue began. Until then the sink refuses samples.
  second.EndFlush();
  second.Receive(source->pin.SampleOf(Hex("05")));
  second.EOS();
  ASSERT_TRUE(sink->pin.AwaitEnd());
  EXPECT_EQ(sink->pin.bytes, Hex("01 05"));
}

TEST_F(Graph, QueueDropsEverythingAfterARefusalUntilTheNextFlush) {
  ConnectAndRun();
  // Refuses 01 alone. The sink would accept a 02, so its absence from the record shows that the
  // queue dropped it.
  sink->pin.on_sample = [](IMediaSample& sample) { return test::BytesOf(sample)[0] == 1 ? E_FAIL : S_OK; };
  COutputQueue queue(sink->pin);
  // The sink answers on the queue's thread, so this call may still succeed. The loop sends more
  // until the refusal comes back.
  HRESULT result = queue.Receive(source->pin.SampleOf(Hex("01")));
  while (result == S_OK) result = queue.Receive(source->pin.SampleOf(Hex("02")));
  EXPECT_EQ(result, E_FAIL);
  queue.BeginFlush();
  queue.EndFlush();
  queue.Receive(source->pin.SampleOf(Hex("03")));
  queue.EOS();
  ASSERT_TRUE(sink->pin.AwaitEnd());
  EXPECT_EQ(sink->pin.bytes, Hex("03"));
}

TEST_F(Graph, QueueThreadKnowsItselfAndNoOtherThreadDoes) {
  ConnectAndRun();
  std::atomic<bool> on_queue_thread = false;
  // Runs on the thread that delivers, which is the queue's own.
  sink->pin.on_sample = [&](IMediaSample&) {
    on_queue_thread = COutputQueue::IsQueueThread();
    return S_OK;
  };
  COutputQueue queue(sink->pin);
  queue.Receive(source->pin.SampleOf(Hex("01")));
  queue.EOS();
  ASSERT_TRUE(sink->pin.AwaitEnd());
  EXPECT_TRUE(on_queue_thread);
  EXPECT_FALSE(COutputQueue::IsQueueThread());
  // A fresh thread is asked too, so that being other than the test's thread is not enough.
  EXPECT_FALSE(std::async(std::launch::async, &COutputQueue::IsQueueThread).get());
}

TEST_F(Graph, FilterKnowsItsGraphClockAndPins) {
  ComPtr<IPin> pin;
  // Pin names are matched with regard to case.
  EXPECT_EQ(source->FindPin(L"out", pin.Put()), VFW_E_NOT_FOUND);
  ASSERT_EQ(source->FindPin(L"Out", pin.Put()), S_OK);
  FILTER_INFO info;
  source->QueryFilterInfo(&info);
  EXPECT_STREQ(info.achName, L"Source");
  // `QueryFilterInfo` returns a counted reference to the graph. Adopting it releases that
  // reference.
  EXPECT_EQ(ComPtr<IFilterGraph>::Adopt(info.pGraph).As<IGraphBuilder>(), graph);
  ComPtr<IEnumPins> pins;
  source->EnumPins(pins.Put());
  // The enumerator made before this now holds an outdated version.
  source->IncrementPinVersion();
  EXPECT_EQ(pins->Skip(1), VFW_E_ENUM_OUT_OF_SYNC);

  REFERENCE_TIME time = 0;
  // The filter has no clock yet. Running the graph gives it one.
  EXPECT_EQ(source->StreamTime(time), VFW_E_NO_CLOCK);
  ConnectAndRun();
  EXPECT_EQ(source->state(), State_Running);
  EXPECT_EQ(source->StreamTime(time), S_OK);
  // Times are in units of 100 ns, so 20,000 ms make 200,000,000. The stream's start may lie
  // slightly ahead, hence the absolute value.
  EXPECT_LT(std::abs(time), test::kPatienceMilliseconds * 10'000);
  source->NotifyEvent(EC_USER, 0, 0);
  EXPECT_EQ(NextEvent(EC_USER), EC_USER);
  control->Stop();
  graph->RemoveFilter(source.get());
  // Outside a graph there is nobody to notify.
  EXPECT_EQ(source->NotifyEvent(EC_USER, 0, 0), E_NOTIMPL);
}

TEST_F(Graph, BlockTakesHoldOnceThePinIsOutOfUse) {
  ConnectAndRun();
  test::SourcePin& pin = source->pin;
  const HANDLE blocked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(pin.StartUsingOutputPin(), S_OK);
  // With an event the call returns at once and the block takes hold later, when the pin is no
  // longer in use.
  EXPECT_EQ(Query<IPinFlowControl>(&pin)->Block(AM_PIN_FLOW_CONTROL_BLOCK, blocked), S_OK);
  // Without an event the call would have to wait for this very thread to stop using the pin, so it
  // is refused.
  EXPECT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD);
  EXPECT_EQ(WaitForSingleObject(blocked, 0), DWORD{WAIT_TIMEOUT});
  pin.StopUsingOutputPin();
  EXPECT_EQ(WaitForSingleObject(blocked, 0), WAIT_OBJECT_0);
  CloseHandle(blocked);

  // The pin is blocked, so the other thread waits here until stopping the graph ends the wait with
  // an error.
  auto streaming = std::async(std::launch::async, [&] { return pin.StartUsingOutputPin(); });
  control->Stop();
  EXPECT_EQ(streaming.get(), VFW_E_STATE_CHANGED);
  // Zero flags lift the block. The second time there is none left, which is `S_FALSE` and no
  // error.
  EXPECT_EQ(pin.Block(0, nullptr), S_OK);
  EXPECT_EQ(pin.Block(0, nullptr), S_FALSE);
}

TEST_F(Graph, SeekingCallsReachTheUpstreamPin) {
  // Plays the upstream pin's seeking object, by relaying to the graph manager's.
  struct SeekablePin : test::SourcePin {
    using SourcePin::SourcePin;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
      const bool seeks = iid == IID_IMediaSeeking || iid == IID_IMediaPosition;
      // The interface handed out is the graph manager's own, so its references count there and not
      // on this pin.
      return seeks ? seeker->QueryInterface(iid, out) : SourcePin::NonDelegatingQueryInterface(iid, out);
    }
    ComPtr<IGraphBuilder> seeker;
  };
  const auto upstream = MakeCom<test::OnePinFilter<SeekablePin>>();
  // A separate graph manager. The fixture's own graph will hold this filter, and a reference back
  // to it would keep both alive for ever.
  ASSERT_EQ(upstream->pin.seeker.Create(CLSID_FilterGraph), S_OK);
  CPosPassThru seeking(PartOf{sink->GetOwner()}, sink->pin);
  GUID format{};
  // Nothing is connected yet, so there is no upstream pin to pass the call to.
  EXPECT_EQ(seeking.GetTimeFormat(&format), E_NOTIMPL);

  graph->AddFilter(upstream.get(), L"Seekable");
  ASSERT_EQ(Connect(*upstream, *sink), S_OK);
  // The same object now finds the peer through the sink's pin and relays to it.
  EXPECT_EQ(Query<IMediaSeeking>(&seeking)->GetTimeFormat(&format), S_OK);
  EXPECT_TRUE(format == TIME_FORMAT_MEDIA_TIME);
  UINT count = 0;
  EXPECT_EQ(Query<IDispatch>(&seeking)->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
}

}  // namespace
}  // namespace dshow
