// Pins, maps, seeking and state changes, also while a thread pushes.
#include <future>
#include <map>
#include <random>

#include "dshow/pos_pass_thru.h"
#include "filter/module/module_graph.h"

namespace test {
namespace {

using Control = ModuleTest;

/// A source's seeking object: it flushes, as a source does for a seek, and counts.
struct Seeker : dshow::CPosPassThru {
  // The pin has no peer that could seek, so every other call is E_NOTIMPL.
  explicit Seeker(FilterGraph& host) : CPosPassThru(nullptr, host.source->pin), pin(host.source->pin) {
    pin.seeker = GetOwner();
  }
  // The pin holds a plain pointer to this object, so it has to be cleared before the object goes.
  // A Seeker must therefore be destroyed before its FilterGraph, as happens when it is declared
  // after it.
  ~Seeker() override { pin.seeker = nullptr; }

  // Ignores the positions: the tests need the count and the flush, followed by a new segment, that
  // a seek sends downstream.
  STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override {
    ++seeks;
    pin.DeliverBeginFlush();
    pin.DeliverEndFlush();
    return pin.DeliverNewSegment(0, INT64_MAX, 1.0);
  }
  STDMETHODIMP GetDuration(LONGLONG* out) override { return dshow::SetOut(out, 1234); }
  STDMETHODIMP get_Duration(REFTIME* out) override { return dshow::SetOut(out, 56.5); }

  FeedPin& pin;
  int seeks = 0;
};

// Seeks to 0 and leaves the stop position alone, through the seeking interface of the given pin.
HRESULT Seek(IPin& pin) {
  LONGLONG position = 0;
  return dshow::Query<IMediaSeeking>(&pin)->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, 0);
}

/// Pushes a clip round and round, whatever the answers, as a live source does.
class LiveSource {
 public:
  // The thread refers to the host, so the host must outlive this object. The destructor of the
  // jthread asks for a stop and joins, which means it waits until a Receive in progress returns.
  explicit LiveSource(FilterGraph& host)
      : thread_([&host, stream = ReadFile(TransportClip())](std::stop_token stop) {
          const auto input = host.input.As<IMemInputPin>();
          ComPtr<IMemAllocator> allocator;
          const dshow::ComApartment apartment;
          allocator.Create(CLSID_MemoryAllocator);
          // With a single buffer, GetBuffer waits until the filter has let go of the previous
          // sample.
          CommitBuffers(*allocator, 1, kBlockSize);
          // The wrap is taken at the clip's size less one block, so offset plus block stays inside
          // the clip. Steps of 100 packets keep the blocks on packet boundaries, given a clip of
          // whole packets.
          for (size_t offset = 0; !stop.stop_requested();
               offset = (offset + kBlockSize) % (stream.size() - kBlockSize)) {
            ComPtr<IMediaSample> sample;
            allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0);
            Fill(*sample, ByteSpan(stream).subspan(offset, kBlockSize));
            // After a stop the input refuses samples until the graph runs again or the input is connected anew.
            const HRESULT result = input->Receive(sample.get());
            EXPECT_TRUE(SUCCEEDED(result) || result == VFW_E_WRONG_STATE) << std::hex << result;
          }
        }) {}

 private:
  static constexpr size_t kBlockSize = 100 * 188;
  std::jthread thread_;
};

std::vector<ULONG> MappedPids(IEnumPIDMap& mappings) {
  std::vector<ULONG> pids;
  for (PID_MAP map; mappings.Next(1, &map, nullptr) == S_OK;) pids.push_back(map.ulPID);
  return pids;
}

// Returns program number, stream id, sub-stream id, PID and data offset in this order; the tests
// index the result, with the PID at 3. On the way it checks that each getter refuses a null
// pointer.
std::vector<UINT32> InfoOf(IPin& pin) {
  const auto info = dshow::Query<IDemuxStreamInfo>(&pin);
  std::vector<UINT32> values;
  for (const auto get :
       {&IDemuxStreamInfo::GetProgramNumber, &IDemuxStreamInfo::GetStreamId, &IDemuxStreamInfo::GetSubStreamId,
        &IDemuxStreamInfo::GetPid, &IDemuxStreamInfo::GetDataOffset}) {
    EXPECT_EQ((*info.*get)(nullptr), E_POINTER);
    EXPECT_EQ((*info.*get)(&values.emplace_back()), S_OK);
  }
  return values;
}

TEST_F(Control, InputPinChecksTypesOnlyWhenToldTo) {
  FilterGraph host;
  const CMediaType video(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO), avi(MEDIATYPE_Stream, MEDIASUBTYPE_Avi);
  // The check is off by default, so even a video type is accepted by the transport input.
  EXPECT_EQ(host.input->QueryAccept(&video), S_OK);
  host.Configure(param::kInputTypeCheck, VT_BOOL, true);
  EXPECT_EQ(host.input->QueryAccept(&video), S_FALSE);
  EXPECT_EQ(host.input->QueryAccept(&avi), S_FALSE);
  const auto types = TypesOf(*host.input);
  EXPECT_EQ(types.size(), 13u);
  // The offered list may hold a type with an empty major type as a wildcard. It is listed, but as
  // a type to connect with it is refused.
  for (const CMediaType& type : types) EXPECT_EQ(host.input->QueryAccept(&type) == S_OK, type.majortype != GUID_NULL);
}

TEST_F(Control, PinsAppearWhileStoppedAndGoWithTheInputOrTheFirstMap) {
  for (const bool keep_pins : {false, true}) {
    FilterGraph host;
    host.Configure(param::kDisableDestroyPins, VT_BOOL, keep_pins);
    // The second pass proves that pins found on one connection go away with it and are found again
    // on the next.
    for (int connection = 0; connection < 2; ++connection) {
      host.graph->Disconnect(&host.source->pin);
      host.graph->Disconnect(host.input.get());
      EXPECT_EQ(host.OutputPins().size(), 0u);
      EXPECT_EQ(host.Value(param::kStreamDetectionCompleted), 0);
      host.ConnectSource();
      // The graph is stopped here, so the source pin is made ready by hand before it can push.
      host.source->pin.Active();
      EXPECT_EQ(host.Push(ReadFile(TransportClip())), S_OK);
      ASSERT_EQ(host.OutputPins().size(), 2u);
    }
    const auto pin = host.OutputPin(MEDIATYPE_Audio);
    EXPECT_TRUE(NameOf(*pin).ends_with(L"(PID 257 @ Prog# 1)"));
    EXPECT_EQ(InfoOf(*pin)[3], kAudioPid);
    const RendererPin& sink = host.AddSink(*pin);

    ULONG pid = 0x300;
    // Asking an automatic pin for its map switches the filter to mapping by the host. Unless pins
    // are kept, that removes them all, the asked one included, and the mapping on it then fails.
    EXPECT_EQ(pin.As<IMPEG2PIDMap>()->MapPID(1, &pid, MEDIA_TRANSPORT_PACKET), keep_pins ? S_OK : VFW_E_WRONG_STATE);
    EXPECT_EQ(host.OutputPins().size(), keep_pins ? 2u : 0u);
    EXPECT_EQ(sink.IsConnected(), keep_pins);
    // The input is a transport stream, so stream ids are not taken from it.
    EXPECT_EQ(pin.As<IMPEG2StreamIdMap>()->MapStreamId(0xE0, MPEG2_PROGRAM_PES_STREAM, 0, 0),
              keep_pins ? E_FAIL : VFW_E_WRONG_STATE);
  }
}

/// Asks the filter for something from within its first `Receive`, as some hosts' sinks do: at once, or once a stop
/// has begun to flush it. The stop then holds the filter lock and waits for the call to end.
struct AskingPin : SinkPin {
  using SinkPin::SinkPin;
  STDMETHODIMP Receive(IMediaSample* sample) override {
    // The exchange lets one call through. Later samples must not ask again, also because a promise
    // can be fulfilled just once.
    if (!asked.exchange(true)) {
      entered.set_value();
      const auto patience = std::chrono::milliseconds(kPatienceMilliseconds);
      if (after_flush) {
        // Waits with a time limit, so that a flush that does not come fails the test instead of
        // hanging it.
        EXPECT_EQ(flushed.get_future().wait_for(patience), std::future_status::ready);
      }
      // The request runs on the thread that delivers the sample. If the filter waited here for its
      // own queue, or for the lock that the stop holds, neither side could go on.
      answer.set_value(ask());
    }
    return SinkPin::Receive(sample);
  }
  STDMETHODIMP BeginFlush() override {
    // A flush can begin several times, but setting the promise again would throw.
    if (!flush_seen.exchange(true)) flushed.set_value();
    return SinkPin::BeginFlush();
  }

  std::function<HRESULT()> ask;
  bool after_flush = false;
  std::atomic<bool> asked = false;
  std::atomic<bool> flush_seen = false;
  std::promise<void> entered;
  std::promise<void> flushed;
  std::promise<HRESULT> answer;
};

TEST_F(Control, SinkMayAskForMapsAndPinsFromItsReceiveAlsoWhileAStopWaitsForIt) {
  const Bytes clip = ReadFile(TransportClip());
  const Bytes video = StreamBytes(TransportClip(), "v:0");
  enum class Ask { kPidMap, kStreamIdMap, kMapPid, kNewPin, kDeletePin, kDisconnect };
  // Removing the automatic pins would wait for the queue that asks, so the first switch to mapping is left to the
  // host's thread: the maps are handed out, but a mapping is refused there; so is deleting or disconnecting a pin,
  // which ends a queue.
  const struct {
    bool keep_pins;
    bool after_flush;
    Ask ask;
    HRESULT answer;
  } cases[] = {
      {false, false, Ask::kPidMap, S_OK},
      {false, true, Ask::kPidMap, S_OK},
      {false, true, Ask::kStreamIdMap, S_OK},
      {false, false, Ask::kMapPid, VFW_E_WRONG_STATE},
      {true, true, Ask::kMapPid, S_OK},
      {false, true, Ask::kNewPin, VFW_E_WRONG_STATE},
      {true, false, Ask::kPidMap, S_OK},
      {true, true, Ask::kStreamIdMap, S_OK},
      {true, true, Ask::kNewPin, S_OK},
      {false, false, Ask::kDeletePin, VFW_E_WRONG_STATE},
      {true, true, Ask::kDeletePin, VFW_E_WRONG_STATE},
      {false, false, Ask::kDisconnect, VFW_E_WRONG_STATE},
      {true, true, Ask::kDisconnect, VFW_E_WRONG_STATE},
  };
  for (const auto& [keep_pins, after_flush, ask, answer] : cases) {
    SCOPED_TRACE(testing::Message() << keep_pins << after_flush << static_cast<int>(ask));
    FilterGraph host;
    host.Configure(param::kDisableDestroyPins, VT_BOOL, keep_pins);
    host.Play(clip);
    const auto pin = host.OutputPin(MEDIATYPE_Video);
    const auto sink = dshow::MakeCom<OnePinFilter<AskingPin>>();
    host.graph->AddFilter(sink.get(), nullptr);
    ASSERT_EQ(host.graph->ConnectDirect(pin.get(), &sink->pin, nullptr), S_OK);
    sink->pin.after_flush = after_flush;
    // The request is copied into the function, while the pin and the host are used by reference;
    // both live until the end of the round, after the answer has been collected.
    sink->pin.ask = [&, ask] {
      ComPtr<IUnknown> asked;
      if (ask == Ask::kPidMap) return pin->QueryInterface(IID_IMPEG2PIDMap, asked.PutVoid());
      if (ask == Ask::kStreamIdMap) return pin->QueryInterface(IID_IMPEG2StreamIdMap, asked.PutVoid());
      if (ask == Ask::kMapPid) {
        ULONG pid = 0x1FFE;
        return pin.As<IMPEG2PIDMap>()->MapPID(1, &pid, MEDIA_TRANSPORT_PACKET);
      }
      if (ask == Ask::kDisconnect) return pin->Disconnect();
      if (ask == Ask::kDeletePin) {
        PIN_INFO info{};
        pin->QueryPinInfo(&info);
        // QueryPinInfo returns the filter with a reference added, which the caller has to release.
        if (info.pFilter) info.pFilter->Release();
        return host.demultiplexer->DeleteOutputPin(info.achName);
      }
      CMediaType type(MEDIATYPE_Stream, GUID_NULL);
      std::wstring name = L"Asked";
      ComPtr<IPin> created;
      // The local pointer is released on return, yet a created pin stays with the filter, as the
      // pin count further down shows.
      return host.demultiplexer->CreateOutputPin(&type, name.data(), created.Put());
    };

    host.Run();
    EXPECT_EQ(host.Push(clip), S_OK);
    // The stop must not come before the sink is inside Receive, or the case would not test a stop
    // that meets a waiting call.
    ASSERT_EQ(sink->pin.entered.get_future().wait_for(std::chrono::milliseconds(kPatienceMilliseconds)),
              std::future_status::ready);
    // Without the wait for a flush the request is answered during normal delivery, so the stream
    // can be played to its end first. In the other cases the sink is still blocked, and the stop
    // itself has to release it.
    if (!after_flush) {
      EXPECT_EQ(host.source->pin.DeliverEndOfStream(), S_OK);
      EXPECT_TRUE(sink->pin.AwaitEnd());
    }
    // The filter alone, so that the sink is still running when the stop flushes it.
    EXPECT_EQ(host.filter->Stop(), S_OK);
    host.Stop();
    EXPECT_EQ(sink->pin.answer.get_future().get(), answer);

    EXPECT_TRUE(sink->pin.IsConnected());
    // A second run with the same bytes as the plain video stream shows that neither a granted nor
    // a refused request has disturbed the pin.
    sink->pin.bytes.clear();
    host.Run();
    EXPECT_EQ(host.Push(clip), S_OK);
    EXPECT_EQ(host.source->pin.DeliverEndOfStream(), S_OK);
    EXPECT_TRUE(sink->pin.AwaitEnd());
    host.Stop();
    EXPECT_TRUE(SameBytes(sink->pin.bytes, video));

    // The host's own thread still switches, and removes the automatic pins unless told to keep them.
    const size_t pins = host.OutputPins().size();
    // The two automatic pins, and a third where the sink was allowed to create one.
    EXPECT_EQ(pins, keep_pins && ask == Ask::kNewPin ? 3u : 2u);
    ComPtr<IUnknown> map;
    EXPECT_EQ(pin->QueryInterface(ask == Ask::kStreamIdMap ? IID_IMPEG2StreamIdMap : IID_IMPEG2PIDMap, map.PutVoid()),
              S_OK);
    EXPECT_EQ(host.OutputPins().size(), keep_pins ? pins : 0u);
    EXPECT_EQ(sink->pin.IsConnected(), keep_pins);
  }
}

TEST_F(Control, HostCreatesRetypesAndDeletesPinsByName) {
  FilterGraph host;
  IMpeg2Demultiplexer& demultiplexer = *host.demultiplexer;
  // Differs in case alone. Retyping and deleting must not find the pin under it, so names are
  // matched exactly.
  wchar_t name[] = L"Sound", other_case[] = L"sound";
  CMediaType lpcm(MEDIATYPE_Audio, MEDIASUBTYPE_DVD_LPCM_AUDIO), ac3(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3);
  lpcm.lSampleSize = 7;
  ComPtr<IPin> pin;
  EXPECT_EQ(demultiplexer.CreateOutputPin(&lpcm, nullptr, pin.Put()), E_POINTER);
  EXPECT_EQ(demultiplexer.SetOutputPinMediaType(nullptr, &ac3), E_POINTER);
  EXPECT_EQ(demultiplexer.DeleteOutputPin(nullptr), E_POINTER);

  pin = host.CreatePin(name, lpcm);
  ComPtr<IPin> twin;
  EXPECT_EQ(demultiplexer.CreateOutputPin(&ac3, name, twin.Put()), VFW_E_DUPLICATE_NAME);
  EXPECT_EQ(twin, nullptr);
  EXPECT_EQ(host.OutputPins().size(), 1u);
  // The sample size of 7 in the host's type is reported as the data offset, the last value here,
  // and the type that the pin offers has a sample size of 0. The first value is what a pin without
  // a known program reports.
  EXPECT_EQ(InfoOf(*pin), (std::vector<UINT32>{0x7FFFFFFF, 0, 0, 0, 7}));
  EXPECT_EQ(TypesOf(*pin).at(0).lSampleSize, 0u);
  EXPECT_EQ(pin.As<IModuleConfig>()->ResetToDefaults(), E_NOTIMPL);
  // The seeking interface belongs to the pin's own COM identity, so a query leads back to the same
  // pin.
  EXPECT_EQ(pin.As<IMediaSeeking>().As<IPin>(), pin);

  EXPECT_EQ(demultiplexer.SetOutputPinMediaType(other_case, &ac3), E_FAIL);
  EXPECT_EQ(demultiplexer.SetOutputPinMediaType(name, &ac3), S_OK);
  EXPECT_TRUE(TypesOf(*pin) == std::vector{ac3});
  // A format block that the host's type lacks does not stop a match. LPCM is refused because the
  // pin has been retyped.
  ac3.SetFormat(Hex("0102"));
  EXPECT_EQ(pin->QueryAccept(&ac3), S_OK);
  EXPECT_EQ(pin->QueryAccept(&lpcm), S_FALSE);

  const RendererPin& sink = host.AddSink(*pin);
  EXPECT_EQ(demultiplexer.DeleteOutputPin(other_case), VFW_E_NOT_FOUND);
  EXPECT_TRUE(sink.IsConnected());
  EXPECT_EQ(demultiplexer.DeleteOutputPin(name), S_OK);
  // Deleting the pin also disconnects the peer, not just the filter's own end.
  EXPECT_FALSE(sink.IsConnected());
  EXPECT_EQ(host.OutputPins().size(), 0u);
  EXPECT_EQ(demultiplexer.DeleteOutputPin(name), VFW_E_NOT_FOUND);
}

/// Counts the ends and segments that reach it.
struct EndCountingPin : RendererPin {
  using RendererPin::RendererPin;
  STDMETHODIMP EndOfStream() override {
    ++ends;
    return RendererPin::EndOfStream();
  }
  // Counts without passing the segment on to the base class.
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
    ++segments_seen;
    return S_OK;
  }
  // Atomic because the pin's queue delivers on its own thread while the test reads.
  std::atomic<int> ends = 0, segments_seen = 0;
};

/// Plays `clip` to find the pins, and connects the video pin to a sink that counts its ends; null if that fails.
auto PlayIntoEndCountingSink(FilterGraph& host, ByteSpan clip) {
  host.Play(clip);
  auto sink = dshow::MakeCom<OnePinFilter<EndCountingPin>>();
  host.graph->AddFilter(sink.get(), nullptr);
  if (host.graph->ConnectDirect(host.OutputPin(MEDIATYPE_Video).get(), &sink->pin, nullptr) != S_OK) sink = nullptr;
  return sink;
}

TEST_F(Control, InputRefusesSamplesAfterItsStreamEndedOrTheGraphStopped) {
  const Bytes clip = ReadFile(TransportClip());
  const ByteSpan start = ByteSpan(clip).first(100 * 188);
  FilterGraph host;
  const auto sink = PlayIntoEndCountingSink(host, clip);
  ASSERT_TRUE(sink);
  FeedPin& feed = host.source->pin;

  host.Run();
  EXPECT_EQ(host.Push(clip), S_OK);
  EXPECT_EQ(feed.DeliverEndOfStream(), S_OK);
  EXPECT_TRUE(sink->pin.AwaitEnd());
  EXPECT_EQ(host.Push(start), VFW_E_SAMPLE_REJECTED_EOS);
  // A repeated end is answered with S_OK but not passed on, as the count of 1 below proves.
  EXPECT_EQ(feed.DeliverEndOfStream(), S_OK);
  // The pin's queue keeps the order of what it is given, so a second end would come before the segment.
  const int segments = sink->pin.segments_seen;
  EXPECT_EQ(feed.DeliverNewSegment(0, INT64_MAX, 1.0), S_OK);
  EXPECT_TRUE(Eventually([&] { return sink->pin.segments_seen > segments; }));
  EXPECT_EQ(sink->pin.ends, 1);

  // A flush starts the stream again.
  EXPECT_EQ(feed.DeliverBeginFlush(), S_OK);
  EXPECT_EQ(feed.DeliverEndFlush(), S_OK);
  EXPECT_EQ(host.Push(clip), S_OK);
  EXPECT_EQ(feed.DeliverEndOfStream(), S_OK);
  EXPECT_TRUE(sink->pin.AwaitEnd());
  EXPECT_EQ(sink->pin.ends, 2);

  host.Stop();
  // As a live source that keeps pushing.
  feed.Active();
  EXPECT_EQ(host.Push(start), VFW_E_WRONG_STATE);
  EXPECT_EQ(feed.DeliverEndOfStream(), VFW_E_WRONG_STATE);
  // Neither the refused block nor anything from before the stop is counted.
  EXPECT_EQ(host.Value(param::kSamplesCount), 0);
  host.Run();
  EXPECT_EQ(host.Push(clip), S_OK);
  // Rounds up to whole blocks of 65536 bytes: a clip of 65537 bytes would count as 2 samples.
  EXPECT_EQ(host.Value(param::kSamplesCount), (std::ssize(clip) + 65535) / 65536);
  host.Stop();
}

TEST_F(Control, InputIgnoresAnEndThatComesDuringAFlush) {
  const Bytes clip = ReadFile(TransportClip());
  FilterGraph host;
  const auto sink = PlayIntoEndCountingSink(host, clip);
  ASSERT_TRUE(sink);
  FeedPin& feed = host.source->pin;

  host.Run();
  EXPECT_EQ(host.Push(clip), S_OK);
  // An end from before a seek's flush belongs to the stream that the flush drops.
  EXPECT_EQ(feed.DeliverBeginFlush(), S_OK);
  // S_FALSE tells the source that the end was dropped without being an error.
  EXPECT_EQ(feed.DeliverEndOfStream(), S_FALSE);
  EXPECT_EQ(feed.DeliverEndFlush(), S_OK);
  EXPECT_EQ(sink->pin.ends, 0);
  EXPECT_EQ(host.Push(clip), S_OK);
  EXPECT_EQ(feed.DeliverEndOfStream(), S_OK);
  EXPECT_TRUE(sink->pin.AwaitEnd());
  EXPECT_EQ(sink->pin.ends, 1);
  host.Stop();
}

TEST_F(Control, PidMapEnumeratesWhatIsMapped) {
  FilterGraph host;
  // The program number is taken from the name, so the pin reports 3 below.
  const auto pin = host.CreatePin(L"News @ Prog# 3)");
  const auto map = pin.As<IMPEG2PIDMap>();
  ULONG pids[] = {0x100, 0x101, 0x102};
  EXPECT_EQ(map->MapPID(1, nullptr, MEDIA_ELEMENTARY_STREAM), E_POINTER);
  EXPECT_EQ(map->UnmapPID(1, nullptr), E_POINTER);
  ASSERT_EQ(map->MapPID(2, pids, MEDIA_TRANSPORT_PAYLOAD), S_OK);
  // Of two mapped PIDs the pin reports the last one, 0x101.
  EXPECT_EQ(InfoOf(*pin), (std::vector<UINT32>{3, 0, 0, 0x101, 0}));

  ComPtr<IEnumPIDMap> mappings, clone;
  ASSERT_EQ(map->EnumPIDMap(mappings.Put()), S_OK);
  PID_MAP items[3];
  ULONG fetched = 0;
  EXPECT_EQ(mappings->Next(3, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(items[1].MediaSampleContent, MEDIA_TRANSPORT_PAYLOAD);
  EXPECT_EQ(mappings->Skip(1), S_FALSE);

  // Removes 0x101 and 0x102. The second was not mapped, and this is no error.
  EXPECT_EQ(map->UnmapPID(2, pids + 1), S_OK);
  // The map has changed since the enumerator was made, so it cannot be cloned until Reset has
  // brought it up to date.
  EXPECT_EQ(mappings->Clone(clone.Put()), VFW_E_ENUM_OUT_OF_SYNC);
  mappings->Reset();
  EXPECT_EQ(MappedPids(*mappings), std::vector<ULONG>{0x100});
}

TEST_F(Control, StreamIdMapKeepsOnlyWhatTheCoreAccepts) {
  FilterGraph host;
  const auto pin = host.CreatePin(L"Sound");
  const auto map = pin.As<IMPEG2StreamIdMap>();
  // Four kinds of content are refused in two different ways, and 7 stands for a value outside the
  // known kinds. Just the last mapping is kept, which is why the enumerator below yields one item.
  for (const auto& [content, result] : {std::pair(MPEG2_PROGRAM_PACK_HEADER, E_NOTIMPL),
                                        {MPEG2_PROGRAM_SYSTEM_HEADER, E_NOTIMPL},
                                        {MPEG2_PROGRAM_STREAM_MAP, E_INVALIDARG},
                                        {7, E_INVALIDARG},
                                        {MPEG2_PROGRAM_ELEMENTARY_STREAM, S_OK}}) {
    EXPECT_EQ(map->MapStreamId(0xBD, content, 0x81, 4), result) << content;
  }
  // The offset of 4 given to the mapping does not show here; it is part of the map's item below.
  EXPECT_EQ(InfoOf(*pin), (std::vector<UINT32>{0, 0xBD, 0x81, 0, 0}));
  ULONG pid = 0x100;
  // Once a stream id is mapped, PIDs are refused.
  EXPECT_EQ(pin.As<IMPEG2PIDMap>()->MapPID(1, &pid, MEDIA_ELEMENTARY_STREAM), E_FAIL);
  ComPtr<IEnumStreamIdMap> mappings;
  ASSERT_EQ(map->EnumStreamIdMap(mappings.Put()), S_OK);
  STREAM_ID_MAP items[2];
  ULONG fetched = 0;
  EXPECT_EQ(mappings->Next(2, items, &fetched), S_FALSE);
  // Compares the count and the item as one run of bytes: 1 item, stream id 0xBD, its content kind,
  // sub-stream 0x81 and offset 4.
  EXPECT_EQ(Raw(fetched, items[0]), Raw(1, 0xBD, MPEG2_PROGRAM_ELEMENTARY_STREAM, 0x81, 4));
  EXPECT_EQ(map->UnmapStreamId(1, &items[0].stream_id), S_OK);
  mappings->Reset();
  EXPECT_EQ(mappings->Skip(1), S_FALSE);
}

TEST_F(Control, EveryPinAnswersForBothMapsWhateverWasAskedFirstAndTheFirstMappingSettlesTheKind) {
  for (const bool pid_map_first : {true, false}) {
    SCOPED_TRACE(pid_map_first);
    FilterGraph host;
    const auto first = host.CreatePin(L"First"), second = host.CreatePin(L"Second");
    const IID& asked_first = pid_map_first ? IID_IMPEG2PIDMap : IID_IMPEG2StreamIdMap;
    const IID& asked_second = pid_map_first ? IID_IMPEG2StreamIdMap : IID_IMPEG2PIDMap;
    std::map<const IID*, ComPtr<IUnknown>> answers;
    for (const ComPtr<IPin>& pin : {first, second}) {
      // The first interface is asked for again at the end, to see that the query for the other one
      // has not replaced it: the pointer must be the same as before.
      for (const IID* iid : {&asked_first, &asked_second, &asked_first}) {
        ComPtr<IUnknown> map;
        ASSERT_EQ(pin->QueryInterface(*iid, map.PutVoid()), S_OK);
        // Both maps must lead to the pin's own IUnknown, as COM demands of one object's
        // interfaces.
        EXPECT_EQ(map.As<IUnknown>(), pin.As<IUnknown>());
        if (pin != first) continue;
        if (answers.contains(iid)) {
          EXPECT_EQ(map, answers[iid]);
        }
        answers[iid] = map;
      }
    }
    ULONG pid = kVideoPid;
    const auto map_pid = [&](IPin& pin) {
      return dshow::Query<IMPEG2PIDMap>(&pin)->MapPID(1, &pid, MEDIA_TRANSPORT_PACKET);
    };
    const auto map_id = [&](IPin& pin) {
      return dshow::Query<IMPEG2StreamIdMap>(&pin)->MapStreamId(0xE0, MPEG2_PROGRAM_ELEMENTARY_STREAM, 0, 0);
    };
    // The kind is settled for the whole filter: a mapping on the first pin decides what the second
    // one accepts. Both interfaces can still be queried afterwards, even though one of them now
    // refuses mappings.
    EXPECT_EQ(pid_map_first ? map_pid(*first) : map_id(*first), S_OK);
    EXPECT_EQ(pid_map_first ? map_id(*second) : map_pid(*second), E_FAIL);
    EXPECT_EQ(pid_map_first ? map_pid(*second) : map_id(*second), S_OK);
    EXPECT_TRUE(first.As<IMPEG2PIDMap>() && first.As<IMPEG2StreamIdMap>());
  }
}

TEST_F(Control, SeeksGoUpstreamFromEveryPinOrOnlyFromTheFirst) {
  FilterGraph host;
  Seeker seeker(host);
  const auto first = host.CreatePin(L"First"), second = host.CreatePin(L"Second");
  host.ConnectSource();
  LONGLONG duration = 0;
  REFTIME seconds = 0;
  first.As<IMediaSeeking>()->GetDuration(&duration);
  first.As<IMediaPosition>()->get_Duration(&seconds);
  // 1234 from one interface and 56.5 from the other, so the sum proves that both questions reached
  // the source.
  EXPECT_EQ(duration + seconds, 1290.5);

  const auto seeks_from = [&](std::initializer_list<IPin*> pins) {
    for (IPin* pin : pins) EXPECT_EQ(Seek(*pin), S_OK);
    // Returns the count and sets it back to 0 for the next group.
    return std::exchange(seeker.seeks, 0);
  };
  EXPECT_EQ(seeks_from({first.get(), second.get()}), 2);
  host.Configure(param::kSmartSeekDispatching, VT_BOOL, true);
  // The calls all answer S_OK, but the pin that seeks first is the one that is heard: both seeks
  // of the second pin go up and the one between them is dropped. After the pause the choice is
  // open again, so the first pin's seek counts and the two others do not.
  EXPECT_EQ(seeks_from({second.get(), first.get(), second.get()}), 2);
  host.filter->Pause();
  EXPECT_EQ(seeks_from({first.get(), second.get(), second.get()}), 1);
  FILTER_STATE state;
  // Tells the graph not to wait for a first sample while paused.
  EXPECT_EQ(host.filter->GetState(0, &state), VFW_S_CANT_CUE);
  host.filter->Stop();
}

TEST_F(Control, PinsComeAndGoWhileABlockedSinkStallsTheInput) {
  FilterGraph host;
  host.Configure(param::kBufferSize, VT_UI4, 1);
  // This sink holds on to its call, which blocks its queue and, with so small a buffer, soon the
  // input too.
  host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM).held = true;
  const RendererPin& audio = host.MapPid(kAudioPid, MEDIA_ELEMENTARY_STREAM);
  const RendererPin& table = host.MapPid(kPmtPid, MEDIA_MPEG2_PSI);
  host.Run();
  const LiveSource live(host);
  ASSERT_TRUE(Eventually([&] { return host.Value(param::kBuffersUsed) == 0; }));

  EXPECT_EQ(host.demultiplexer->DeleteOutputPin(NameOf(*audio.GetConnected()).data()), S_OK);
  EXPECT_EQ(host.demultiplexer->DeleteOutputPin(std::wstring(L"PID 256").data()), S_OK);
  const int calls = table.calls;
  // The table's sink shares the input with the deleted pins. More than 100 further calls show that
  // data flows again and that the deletions have not hung.
  EXPECT_TRUE(Eventually([&] { return table.calls > calls + 100; }));
  host.Stop();
}

/// One of the host's pins with its renderer, which the rounds below take apart and put together again.
struct Branch {
  std::wstring name;
  ULONG pid;
  MEDIA_SAMPLE_CONTENT content;
  ComPtr<IBaseFilter> renderer;
  ComPtr<IPin> pin;

  // Recreates and maps the pin if a step has deleted it; otherwise the old pin keeps its mapping
  // and is just connected anew.
  void Rebuild(FilterGraph& host) {
    if (!pin) {
      pin = host.CreatePin(name);
      ASSERT_EQ(pin.As<IMPEG2PIDMap>()->MapPID(1, &pid, content), S_OK);
    }
    const auto input = PinOf(*renderer, PINDIR_INPUT);
    // Disconnecting a pin breaks its own side alone, so both ends are released, whichever of them
    // a step has already cut.
    pin->Disconnect();
    input->Disconnect();
    ASSERT_EQ(host.graph->ConnectDirect(pin.get(), input.get(), nullptr), S_OK);
  }
};

TEST_F(Control, ThousandRoundsOfEverythingUnderAPushingThread) {
  FilterGraph host;
  Seeker seeker(host);
  host.Configure(param::kBufferSize, VT_UI4, 300'000);
  Branch branches[] = {{L"Video", kVideoPid, MEDIA_ELEMENTARY_STREAM, dshow::MakeCom<Renderer>()},
                       {L"Audio", kAudioPid, MEDIA_ELEMENTARY_STREAM, dshow::MakeCom<Renderer>()},
                       {L"PAT", 0, MEDIA_MPEG2_PSI, dshow::MakeCom<SinkFilter>()}};
  for (Branch& branch : branches) host.graph->AddFilter(branch.renderer.get(), nullptr);
  // A fixed seed gives the same sequence of steps in each run; what varies is how they meet the
  // pushing thread.
  std::mt19937 random(1);
  const auto any_branch = [&]() -> Branch& { return branches[random() % std::size(branches)]; };
  const std::function<void()> steps[] = {
      [&] { host.control->Run(); },
      [&] { host.control->Pause(); },
      [&] { host.control->Stop(); },
      [&] { Sleep(1); },
      [&] {
        host.input->BeginFlush();
        host.input->EndFlush();
      },
      [&] { Seek(*host.OutputPins().at(0)); },
      [&] {
        // The first branch is left alone, so there is an output pin for the seek and the
        // disconnect steps to pick.
        if (Branch& branch = any_branch(); &branch != branches) {
          host.demultiplexer->DeleteOutputPin(branch.name.data());
          branch.pin.Reset();
        }
      },
      [&] { host.OutputPins().back()->Disconnect(); },
      [&] { host.Configure(param::kBufferDepth, VT_I8, random() % 2 ? 1'000'000 : INT64_MAX); },
      [&] { host.Configure(param::kFlushOnDiscontinuity, VT_BOOL, random() % 2); },
      [&] { host.Value(param::kBuffersUsed); },
  };
  {
    // The scope ends the pushing thread before the final check, whose clip must not be mixed with
    // live data.
    const LiveSource live(host);
    for (int round = 0; round < 1000; ++round) {
      // The input is taken apart in one round of four, so the other rounds rebuild the outputs on
      // a running connection.
      if (round % 4 == 0) {
        host.source->pin.Disconnect();
        host.input->Disconnect();
      }
      host.ConnectSource();
      for (Branch& branch : branches) branch.Rebuild(host);
      round % 2 ? host.control->Run() : host.control->Pause();
      for (int step = 0; step < 6; ++step) steps[random() % std::size(steps)]();
      ASSERT_EQ(host.control->Stop(), S_OK);
      // Safe to touch once the graph has stopped, and needed so that the collected data does not
      // grow over a thousand rounds. The cast requires that the renderers' input pins derive from
      // SinkPin.
      for (Branch& branch : branches) static_cast<SinkPin&>(*PinOf(*branch.renderer, PINDIR_INPUT)).bytes.clear();
    }
  }
  for (Branch& branch : branches) host.demultiplexer->DeleteOutputPin(branch.name.data());
  const RendererPin& sink = host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM);
  host.Play(ReadFile(TransportClip()));
  // After all the rounds the filter must still deliver the video stream byte for byte.
  EXPECT_TRUE(SameBytes(sink.bytes, StreamBytes(TransportClip(), "v:0")));
}

TEST_F(Control, AutomaticPinsComeAndGoWithTheInputUnderAPushingThread) {
  FilterGraph host;
  const auto renderer = host.AddPlatformFilter(kNullRenderer);
  const LiveSource live(host);
  for (int round = 0; round < 50; ++round) {
    host.ConnectSource();
    // The pins come from what the thread pushes, so the test has to wait for detection in each
    // round.
    ASSERT_TRUE(Eventually([&] { return host.OutputPins().size() == 2; }));
    ASSERT_EQ(
        host.graph->ConnectDirect(host.OutputPins()[round % 2].get(), PinOf(*renderer, PINDIR_INPUT).get(), nullptr),
        S_OK);
    // Rounds 0, 3, 6 and so on pause and the others run, while the connected pin alternates
    // between the two, so the combinations repeat after six rounds.
    round % 3 ? host.control->Run() : host.control->Pause();
    Sleep(5);
    host.Stop();
    host.source->pin.Disconnect();
    ASSERT_EQ(host.input->Disconnect(), S_OK);
    // The pins must be gone as soon as Disconnect returns, although the thread is still pushing; a
    // late sample must not bring them back.
    ASSERT_EQ(host.OutputPins().size(), 0u);
  }
}

}  // namespace
}  // namespace test
