// What reaches the sinks, compared with what ffmpeg and tshark take from the same files.
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include "filter/module/module_graph.h"
#include "support/hd_multiplex.h"

// Needs the DirectShow declarations before it.
#include <qedit.h>

namespace test {
namespace {

using Delivery = ModuleTest;

constexpr size_t kPacketSize = 188;
constexpr int64_t kSmallestRing = 5 * 32768;
const CMediaType kVideoType(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
const CMediaType kAudioType(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO);

std::string ProgramClip() { return Encode("clip.vob", "-c:v mpeg2video -q:v 4 -c:a ac3 -f vob"); }
std::string SystemClip() { return Encode("clip.mpg", "-c:v mpeg1video -q:v 4 -c:a mp2 -f mpeg"); }
std::string BareMpeg2() { return Encode("clip.m2v", "-an -c:v mpeg2video -q:v 4"); }
std::string BareH264() { return Encode("clip.h264", "-an -c:v libx264 -preset ultrafast"); }
std::string BareMpeg4() { return Encode("clip.m4v", "-an -c:v mpeg4 -q:v 4 -f m4v"); }

/// The packets of one PID, as tshark finds them.
std::vector<ByteSpan> PacketsOf(const std::string& path, ByteSpan stream, ULONG pid) {
  std::vector<ByteSpan> packets;
  for (const Record& packet : Tshark(path, "mp2t.pid==" + std::to_string(pid), {"frame.number"})) {
    packets.push_back(stream.subspan((packet.Number("frame.number") - 1) * kPacketSize, kPacketSize));
  }
  return packets;
}

ByteSpan PayloadOf(ByteSpan packet) { return packet.subspan(packet[3] & 0x20 ? 5 + packet[4] : 4); }

/// PVA packets of MPEG video, as stream id 1.
Bytes PvaOf(ByteSpan video) {
  Bytes stream;
  uint8_t counter = 0;
  ForEachChunk(video, 6000, [&](ByteSpan chunk) {
    Append(stream, BitPacker().Raw(Ascii("AV\x01")).Bits(8, counter++).Bits(16, 0x5500).Sized(16, chunk).bytes());
  });
  return stream;
}

TEST_F(Delivery, AutomaticPinsGiveFfmpegsBytes) {
  const struct {
    std::string path;
    int stream_type;
    size_t block_size;
  } cases[] = {
      {TransportClip(), 3, 1316},
      {Encode("avc.m2ts", "-c:v libx264 -preset ultrafast -c:a ac3 -mpegts_m2ts_mode 1"), 3, 65536},
      {Encode("hevc.ts", "-c:v libx265 -preset ultrafast -x265-params log-level=0 -c:a aac"), 3, 100},
      {ProgramClip(), 2, 2048},
      {SystemClip(), 1, 65536},
      {BareMpeg2(), 4, 65536},
      {BareH264(), 8, 5000},
      {Encode("clip.mp2", "-vn -c:a mp2"), 6, 65536},
      {Encode("clip.mp2", "-vn -c:a mp2"), 6, 1316},
      {Encode("clip.aac", "-vn -c:a aac -f adts"), 13, 1316},
      {Encode("clip.aac", "-vn -c:a aac -f adts"), 13, 65536},
      {Encode("clip.ac3", "-vn -c:a ac3"), 7, 1000},
  };
  for (const auto& [path, stream_type, block_size] : cases) {
    SCOPED_TRACE(path);
    FilterGraph host;
    host.source->pin.platform_allocator = stream_type != 3;
    host.Play(ReadFile(path), block_size);
    EXPECT_EQ(host.Value(param::kStreamType), stream_type);
    const auto pins = host.OutputPins();
    ASSERT_EQ(pins.size(), Ffprobe(path, "-show_streams").size());
    for (const auto& pin : pins) host.AddSink(*pin);
    host.Play(ReadFile(path), block_size);
    for (const auto& sink : host.sinks) {
      const bool video = sink->pin.CurrentMediaType().majortype == MEDIATYPE_Video;
      EXPECT_TRUE(SameBytes(sink->pin.bytes, StreamBytes(path, video ? "v:0" : "a:0")));
    }
  }
}

// A live source whose audio PID goes between MPEG audio and AC-3 again and again, each time with a new version of its
// PMT, as a service that changes codec with each programme: each codec goes on in the one pin that it got the first
// time, which gets every frame of it. The host connects the pins after a first run, and so keeps the pins that their
// streams leave.
TEST_F(Delivery, AnAudioPidThatKeepsChangingItsCodecKeepsOnePinForEachCodec) {
  std::vector<Bytes> segments;
  Bytes mpeg_audio;
  Bytes ac3;
  for (int segment = 0; segment < 20; ++segment) {
    const bool odd = segment % 2 != 0;
    const std::string path =
        Ffmpeg("segment" + std::to_string(segment) + ".ts",
               "-f lavfi -i testsrc2=r=25:d=0.5:s=176x144 -f lavfi -i anoisesrc=d=0.5:a=0.3:seed=1 -ac 2 -map 0 -map 1 "
               "-c:v mpeg2video -c:a " +
                   std::string(odd ? "ac3" : "mp2") + " -streamid 1:257 -tables_version " + std::to_string(segment) +
                   " -output_ts_offset " + std::to_string(segment * 0.5) + " -f mpegts");
    segments.push_back(ReadFile(path));
    Append(odd ? ac3 : mpeg_audio, StreamBytes(path, "a:0"));
  }
  const Bytes input = Join(segments);
  FilterGraph host;
  host.Configure(param::kDisableDestroyPins, VT_BOOL, true);
  host.Play(input, 65536);
  const auto pins = host.OutputPins();
  ASSERT_EQ(pins.size(), 3u);
  for (const auto& pin : pins) host.AddSink(*pin);
  host.Play(input, 65536);
  for (const auto& sink : host.sinks) {
    const CMediaType& type = sink->pin.CurrentMediaType();
    if (type.majortype != MEDIATYPE_Audio) continue;
    EXPECT_TRUE(SameBytes(sink->pin.bytes, type.subtype == MEDIASUBTYPE_DOLBY_AC3 ? ac3 : mpeg_audio));
  }
}

// A capture shorter than its audio probe wants: the input ends at the end of the stream, or when the graph stops with
// the capture still in the ring. As examples/demux_graph.cpp does, the host then connects the pins and runs again.
TEST_F(Delivery, AShortCaptureGivesEveryStreamThatFfprobeLists) {
  const char* const captures[] = {"-t 0.08 -c:v mpeg2video -c:a mp2 -f mpegts",
                                  "-t 0.08 -c:v libx264 -preset ultrafast -c:a ac3 -f mpegts",
                                  "-t 0.2 -vn -c:a mp2 -f mp2", "-t 0.2 -vn -c:a aac -f adts"};
  for (const char* codecs : captures) {
    const std::string path = Encode("short.bin", codecs);
    const Bytes input = ReadFile(path);
    for (const auto& [ends, block_size] : {std::pair{true, 1316}, {true, 65536}, {false, 1316}, {false, 65536}}) {
      SCOPED_TRACE(std::string(codecs) + (ends ? ", with its end" : ", stopped") + ", blocks of " +
                   std::to_string(block_size));
      FilterGraph host;
      if (ends) {
        host.Play(input, block_size);
      } else {
        host.Run();
        EXPECT_EQ(host.Push(input, block_size), S_OK);
        host.Stop();
      }
      const auto pins = host.OutputPins();
      ASSERT_EQ(pins.size(), Ffprobe(path, "-show_streams").size());
      for (const auto& pin : pins) host.AddSink(*pin);
      host.Play(input, block_size);
      for (const auto& sink : host.sinks) {
        const bool video = sink->pin.CurrentMediaType().majortype == MEDIATYPE_Video;
        EXPECT_TRUE(SameBytes(sink->pin.bytes, StreamBytes(path, video ? "v:0" : "a:0")));
      }
    }
  }
}

// The programmes of a busy multiplex fill the detection buffer long before each has sent its first picture, so most
// of them are found after the start-up, all at once: each gets its pins, and all of its video from the first picture,
// however many first pictures are held at once, and however large. So it does where the first tables come behind the
// first pictures.
TEST_F(Delivery, EachProgrammeOfABusyHdMultiplexGivesAllItsVideo) {
  const struct {
    int programmes;
    int cut_table_sets;  // of the first PATs and PMTs
    HdPictures pictures = HdPictures::kBusy;
  } cases[] = {{8, 0}, {12, 0}, {20, 0}, {30, 0}, {40, 0}, {8, 5}, {6, 0, HdPictures::kLarge1080p}};
  for (const auto& [programmes, cut_table_sets, pictures] : cases) {
    const HdMultiplex multiplex = MakeHdMultiplex(programmes, pictures);
    const Bytes input = WithoutFirstTables(ReadFile(multiplex.path), programmes, cut_table_sets);
    const Bytes video = StreamBytes(multiplex.programme, "v:0");  // what ffmpeg copied into each programme
    for (const size_t block_size : {size_t{1316}, size_t{65536}}) {
      SCOPED_TRACE(std::to_string(programmes) + " programmes, " + std::to_string(cut_table_sets) +
                   " table sets cut, pictures " + std::to_string(static_cast<int>(pictures)) + ", blocks of " +
                   std::to_string(block_size));
      FilterGraph host;
      host.Play(input, block_size);
      const auto pins = host.OutputPins();
      EXPECT_EQ(pins.size(), size_t(2 * programmes));
      for (const auto& pin : pins) host.AddSink(*pin);
      host.Play(input, block_size);
      size_t videos = 0;
      for (const auto& sink : host.sinks) {
        if (sink->pin.CurrentMediaType().majortype != MEDIATYPE_Video) continue;
        ++videos;
        EXPECT_TRUE(SameBytes(sink->pin.bytes, video)) << videos;
      }
      EXPECT_EQ(videos, size_t(programmes));
    }
  }
}

TEST_F(Delivery, CapturesPassThroughTheSmallestRingAsThroughTheDefaultOne) {
  SKIP_WITHOUT_CORPUS();
  for (const char* folder : {"streams", "damaged"}) {
    for (const auto& file : std::filesystem::directory_iterator(CorpusPath(folder))) {
      SCOPED_TRACE(file.path().string());
      const Bytes stream = ReadFile(file.path().string());
      const auto demultiplex = [&](int64_t ring_size) {
        FilterGraph host;
        host.Configure(param::kBufferSize, VT_UI4, ring_size);
        host.Play(stream, 20'000);
        for (const auto& pin : host.OutputPins()) host.AddSink(*pin);
        host.Play(stream, 20'000);
        std::vector<Bytes> outputs;
        for (const auto& sink : host.sinks) outputs.push_back(sink->pin.bytes);
        return outputs;
      };
      EXPECT_TRUE(demultiplex(kSmallestRing) == demultiplex(10 << 20));
    }
  }
}

TEST_F(Delivery, MappedPidsGiveEachKindOfContentInOnePass) {
  const std::string path = TransportClip();
  const Bytes stream = ReadFile(path);
  Bytes packets, payloads, sections;
  for (const ByteSpan packet : PacketsOf(path, stream, kAudioPid)) {
    Append(packets, packet);
    Append(payloads, PayloadOf(packet));
  }
  for (const ByteSpan packet : PacketsOf(path, stream, kPmtPid)) {
    const ByteSpan section = PayloadOf(packet).subspan(1);
    Append(sections, section.first(3 + section[2]));
  }
  const struct {
    ULONG pid;
    MEDIA_SAMPLE_CONTENT content;
    Bytes expected;
  } cases[] = {{kAudioPid, MEDIA_ELEMENTARY_STREAM, StreamBytes(path, "a:0")},
               {kAudioPid, MEDIA_TRANSPORT_PACKET, packets},
               {kAudioPid, MEDIA_TRANSPORT_PAYLOAD, payloads},
               {kPmtPid, MEDIA_MPEG2_PSI, sections}};
  for (const auto& [pid, content, expected] : cases) {
    SCOPED_TRACE(content);
    FilterGraph host;
    const RendererPin& video = host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, kVideoType);
    const RendererPin& sink = host.MapPid(pid, content);
    host.Play(stream);
    EXPECT_TRUE(SameBytes(sink.bytes, expected));
    EXPECT_TRUE(SameBytes(video.bytes, StreamBytes(path, "v:0")));
    EXPECT_EQ(host.OutputPins().size(), 2u);
  }
}

// Each stream id is mapped on two pins, which both get all of it.
TEST_F(Delivery, MappedStreamIdsGiveEachKindOfContentInOnePass) {
  namespace content = vpushflt::content;
  const struct {
    std::string path;
    const char* stream;
    STREAM_ID_MAP map;
  } cases[] = {
      {ProgramClip(), "v:0", {0xE0, MPEG2_PROGRAM_ELEMENTARY_STREAM}},
      {ProgramClip(), "a:0", {0xBD, MPEG2_PROGRAM_ELEMENTARY_STREAM, 0x80, 4}},
      {ProgramClip(), "v:0", {0xE0, MPEG2_PROGRAM_PES_STREAM}},
      {SystemClip(), "a:0", {0xC0, content::kSystemElementaryStream}},
      // The platform's contents serve an MPEG-1 system stream too, and the filter's own a program stream.
      {SystemClip(), "v:0", {0xE0, MPEG2_PROGRAM_ELEMENTARY_STREAM}},
      {SystemClip(), "a:0", {0xC0, MPEG2_PROGRAM_PES_STREAM}},
      {ProgramClip(), "v:0", {0xE0, content::kSystemElementaryStream}},
      {BareMpeg2(), "v:0", {0xE0, content::kBareMpegVideo}},
      {BareH264(), "v:0", {0xE0, content::kBareH264}},
      {BareMpeg4(), "v:0", {0xE0, content::kBareMpeg4Video}},
  };
  for (const auto& [path, stream, map] : cases) {
    SCOPED_TRACE(path + " as " + std::to_string(map.dwMediaSampleContent));
    FilterGraph host;
    std::vector<const RendererPin*> sinks;
    for (const wchar_t* name : {L"First", L"Second"}) {
      const auto pin = host.CreatePin(name);
      ASSERT_EQ(pin.As<IMPEG2StreamIdMap>()->MapStreamId(map.stream_id, map.dwMediaSampleContent,
                                                         map.ulSubstreamFilterValue, map.iDataOffset),
                S_OK);
      sinks.push_back(&host.AddSink(*pin));
    }
    host.Play(ReadFile(path));
    const Bytes expected = StreamBytes(path, stream);
    for (const RendererPin* sink : sinks) EXPECT_TRUE(SameBytes(sink->bytes, expected));
  }
}

/// The EC_ERRORABORT events that have reached the application, each with the code it names.
std::vector<LONG_PTR> AbortsOf(FilterGraph& host) {
  const auto events = host.graph.As<IMediaEvent>();
  std::vector<LONG_PTR> codes;
  long code = 0;
  LONG_PTR first = 0, second = 0;
  while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
    if (code == EC_ERRORABORT) codes.push_back(first);
    events->FreeEventParams(code, first, second);
  }
  return codes;
}

/// How many mappings the pin's maps list.
size_t ListedMaps(const ComPtr<IPin>& pin) {
  size_t count = 0;
  ComPtr<IEnumPIDMap> pids;
  EXPECT_EQ(pin.As<IMPEG2PIDMap>()->EnumPIDMap(pids.Put()), S_OK);
  for (PID_MAP map{}; pids->Next(1, &map, nullptr) == S_OK;) ++count;
  ComPtr<IEnumStreamIdMap> ids;
  EXPECT_EQ(pin.As<IMPEG2StreamIdMap>()->EnumStreamIdMap(ids.Put()), S_OK);
  for (STREAM_ID_MAP map{}; ids->Next(1, &map, nullptr) == S_OK;) ++count;
  return count;
}

TEST_F(Delivery, AMapThatCannotDeliverIsRefused) {
  namespace content = vpushflt::content;
  const Bytes mpeg2 = ReadFile(BareMpeg2());
  // The input is typed as a host that knows it would type it; one that types it as a transport stream has PIDs
  // mapped on it served whatever it holds.
  const struct {
    const char* kind;
    Bytes input;
    ULONG video_id;
    Bytes video;      ///< What a mapping of the video's stream id delivers.
    Bytes video_pid;  ///< What a mapping of the video's PID delivers.
    GUID subtype;
  } kinds[] = {
      {"transport",
       ReadFile(TransportClip()),
       0xE0,
       {},
       StreamBytes(TransportClip(), "v:0"),
       MEDIASUBTYPE_MPEG2_TRANSPORT},
      {"program", ReadFile(ProgramClip()), 0xE0, StreamBytes(ProgramClip(), "v:0"), {}, MEDIASUBTYPE_MPEG2_PROGRAM},
      {"system", ReadFile(SystemClip()), 0xE0, StreamBytes(SystemClip(), "v:0"), {}, MEDIASUBTYPE_MPEG1System},
      {"PVA", PvaOf(mpeg2), 1, mpeg2, {}, GUID_NULL},
      {"MPEG-2 video", mpeg2, 0xE0, mpeg2, {}, MEDIASUBTYPE_MPEG2_VIDEO},
      {"H.264", ReadFile(BareH264()), 0xE0, ReadFile(BareH264()), {}, GUID_NULL},
      {"MPEG-4 video", ReadFile(BareMpeg4()), 0xE0, ReadFile(BareMpeg4()), {}, GUID_NULL},
      {"MPEG audio", ReadFile(Encode("clip.mp2", "-vn -c:a mp2")), 0xC0, {}, {}, MEDIASUBTYPE_MPEG2_AUDIO},
  };
  /// A stream-id map by its content code, or (`kPidMap`) the video's PID mapped as elementary stream.
  constexpr DWORD kPidMap = 0xFFFFFFFF;
  const DWORD contents[] = {MPEG2_PROGRAM_STREAM_MAP,
                            MPEG2_PROGRAM_ELEMENTARY_STREAM,
                            MPEG2_PROGRAM_DIRECTORY_PES_PACKET,
                            MPEG2_PROGRAM_PACK_HEADER,
                            MPEG2_PROGRAM_PES_STREAM,
                            MPEG2_PROGRAM_SYSTEM_HEADER,
                            7,
                            content::kSystemElementaryStream,
                            content::kPvaElementaryStream,
                            content::kBareMpegVideo,
                            content::kBareH264,
                            content::kBareMpeg4Video,
                            21,
                            kPidMap};
  // A map that comes before the input has shown its kind is taken on trust, and ended with an error for the
  // application if the input cannot serve it; once the kind is known, it is refused. A refused map leaves nothing
  // behind: what comes after it is answered as if it had come first.
  enum class Order { kKindKnown, kBeforeInput, kAfterRefusals };
  for (const auto& kind : kinds) {
    for (const DWORD code : contents) {
      HRESULT before_input = E_UNEXPECTED;
      for (const Order order : {Order::kKindKnown, Order::kBeforeInput, Order::kAfterRefusals}) {
        SCOPED_TRACE(testing::Message() << kind.kind << " as " << code << " order " << static_cast<int>(order));
        FilterGraph host;
        host.source->pin.types = {{MEDIATYPE_Stream, kind.subtype, FORMAT_None}};
        const auto pin = host.CreatePin(L"Stream");
        const auto ids = pin.As<IMPEG2StreamIdMap>();
        const auto pids = pin.As<IMPEG2PIDMap>();
        if (order == Order::kKindKnown) {
          host.Run();
          EXPECT_EQ(host.Push(kind.input), S_OK);
          EXPECT_EQ(host.source->pin.DeliverEndOfStream(), S_OK);
          host.Stop();
        }
        if (order == Order::kAfterRefusals) {
          ULONG beyond_pids = 0x2000;
          EXPECT_TRUE(FAILED(pids->MapPID(1, &beyond_pids, MEDIA_ELEMENTARY_STREAM)));
          EXPECT_TRUE(FAILED(ids->MapStreamId(kind.video_id, MPEG2_PROGRAM_STREAM_MAP, 0, 0)));
        }
        ULONG video_pid = kVideoPid;
        const HRESULT result = code == kPidMap ? pids->MapPID(1, &video_pid, MEDIA_ELEMENTARY_STREAM)
                                               : ids->MapStreamId(kind.video_id, code, 0, 0);
        if (order == Order::kBeforeInput) before_input = result;
        if (order == Order::kAfterRefusals) {
          EXPECT_EQ(result, before_input);
        }
        const RendererPin& sink = host.AddSink(*pin);
        host.Play(kind.input);
        const std::vector<LONG_PTR> aborts = AbortsOf(host);
        const Bytes& delivers = code == kPidMap ? kind.video_pid : kind.video;
        // A map that the input cannot serve is no longer listed.
        EXPECT_EQ(ListedMaps(pin), FAILED(result) || !aborts.empty() ? 0u : 1u);
        if (FAILED(result) || !aborts.empty()) {
          EXPECT_TRUE(sink.bytes.empty());
          EXPECT_EQ(aborts, std::vector<LONG_PTR>(SUCCEEDED(result), VFW_E_TYPE_NOT_ACCEPTED));
          EXPECT_TRUE(FAILED(result) || order != Order::kKindKnown);
        } else {
          EXPECT_FALSE(delivers.empty());
          EXPECT_TRUE(SameBytes(sink.bytes, delivers));
        }
      }
    }
  }
}

/// The transport stream with the headers of the packets for which `damage` returns true spoilt by it.
Bytes WithHeadersSpoilt(ByteSpan stream, const std::function<bool(size_t index, uint8_t* packet)>& damage) {
  Bytes damaged(stream.begin(), stream.end());
  for (size_t at = 0; at + kPacketSize <= damaged.size(); at += kPacketSize) damage(at / kPacketSize, &damaged[at]);
  return damaged;
}

// A tuner's first packets may be damaged. The host has made its pins and mapped their PIDs before any data, on an
// input typed as a transport stream: the maps stay, and the pin gets the stream as ffmpeg reads it from the same
// bytes, or from those behind the damage.
TEST_F(Delivery, PidsMappedBeforeADamagedTuneInAreServed) {
  const std::string path = TransportClip();
  const Bytes clean = ReadFile(path);
  // Five of the first 36 packets of video have an adaptation field longer than a packet, with the error flag clear,
  // as bit errors leave them. Their payloads, which are lost, hold bytes 0x47 that are no sync bytes.
  int spoilt = 0;
  const Bytes long_fields = WithHeadersSpoilt(clean, [&](size_t index, uint8_t* packet) {
    const bool video = ((packet[1] & 0x1F) << 8 | packet[2]) == kVideoPid && !(packet[1] & 0x40);
    if (index >= 36 || !video || spoilt == 5) return false;
    packet[3] |= 0x20;
    packet[4] = 200;
    for (const size_t offset : {30, 61, 99, 140, 171}) packet[offset] = 0x47;
    return ++spoilt > 0;
  });
  ASSERT_EQ(spoilt, 5);
  // The first 175 packets have headers at random, sync bytes and all.
  constexpr size_t kNoisyPackets = 175;
  const Bytes noise = RandomBytes(4 * kNoisyPackets, 5);
  const Bytes random_headers = WithHeadersSpoilt(clean, [&](size_t index, uint8_t* packet) {
    if (index < kNoisyPackets) std::copy_n(&noise[4 * index], 4, packet);
    return index < kNoisyPackets;
  });
  const ByteSpan remainder = ByteSpan(clean).subspan(kNoisyPackets * kPacketSize);
  const struct {
    const char* damage;
    const Bytes& input;
    Bytes expected;
  } cases[] = {
      {"adaptation fields too long", long_fields, StreamBytes(Store("damaged.ts", long_fields), "v:0")},
      {"headers at random", random_headers, StreamBytes(Store("rest.ts", remainder), "v:0")},
  };
  for (const auto& [damage, input, expected] : cases) {
    for (const size_t block_size : {1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << damage << ", blocks of " << block_size);
      FilterGraph host;
      const RendererPin& video = host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, kVideoType);
      host.Play(input, block_size);
      EXPECT_TRUE(AbortsOf(host).empty());
      EXPECT_EQ(ListedMaps(host.OutputPins().at(0)), 1u);
      EXPECT_TRUE(SameBytes(video.bytes, expected));
    }
  }
}

TEST_F(Delivery, ASinksFailureReachesTheApplicationOnceWhileTheOtherPinsGoOn) {
  const Bytes clip = ReadFile(TransportClip());
  const Bytes video = StreamBytes(TransportClip(), "v:0");
  // A sink on PID 0 is called on the streaming thread, the others through their queues.
  const struct {
    ULONG pid;
    MEDIA_SAMPLE_CONTENT content;
    HRESULT refusal;
    std::vector<LONG_PTR> aborts;
  } cases[] = {
      {kAudioPid, MEDIA_ELEMENTARY_STREAM, E_FAIL, {E_FAIL}},
      {kAudioPid, MEDIA_ELEMENTARY_STREAM, VFW_E_TYPE_NOT_ACCEPTED, {VFW_E_TYPE_NOT_ACCEPTED}},
      // A sink that is flushing has not failed; one that says it is stopped while it runs has.
      {kAudioPid, MEDIA_ELEMENTARY_STREAM, S_FALSE, {}},
      {kAudioPid, MEDIA_ELEMENTARY_STREAM, VFW_E_WRONG_STATE, {VFW_E_WRONG_STATE}},
      {0, MEDIA_MPEG2_PSI, E_UNEXPECTED, {E_UNEXPECTED}},
  };
  for (const auto& [pid, content, refusal, aborts] : cases) {
    SCOPED_TRACE(testing::Message() << pid << " " << std::hex << refusal);
    FilterGraph host;
    RendererPin& others = host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, kVideoType);
    RendererPin& refusing = host.MapPid(pid, content);
    std::atomic<int> offered = 0;
    refusing.on_sample = [&, refusal](IMediaSample&) { return ++offered > 2 ? refusal : S_OK; };
    // Twice: the next run starts the refusing pin again.
    for (int run = 0; run < 2; ++run) {
      offered = 0;
      others.bytes.clear();
      host.Run();
      EXPECT_EQ(host.Push(clip), S_OK);
      EXPECT_EQ(host.source->pin.DeliverEndOfStream(), S_OK);
      EXPECT_TRUE(others.AwaitEnd());
      // The refused pin ends no stream; its own thread may still be on the way to the refusal.
      EXPECT_TRUE(Eventually([&] { return offered >= 3; }));
      host.Stop();
      EXPECT_TRUE(SameBytes(others.bytes, video));
      EXPECT_EQ(offered, 3);
      EXPECT_EQ(AbortsOf(host), aborts);
    }
  }
}

TEST_F(Delivery, ASinkStoppedBeforeTheFilterHasNotFailed) {
  // As the graph manager stops the renderers first, a sink answers with VFW_E_WRONG_STATE while this filter runs on.
  // On PID 0 it is called on the streaming thread, so its answer has been taken when the push returns.
  FilterGraph host;
  RendererPin& sink = host.MapPid(0, MEDIA_MPEG2_PSI);
  host.Run();
  EXPECT_EQ(host.sinks.back()->Stop(), S_OK);
  EXPECT_EQ(host.Push(ByteSpan(ReadFile(TransportClip())).first(200'000)), S_OK);
  host.Stop();
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(AbortsOf(host), std::vector<LONG_PTR>{});
}

TEST_F(Delivery, MappedPvaStreamGivesItsPayload) {
  const Bytes video = ReadFile(BareMpeg2());
  const Bytes stream = PvaOf(video);
  FilterGraph host;
  const auto pin = host.CreatePin(L"Video");
  ASSERT_EQ(pin.As<IMPEG2StreamIdMap>()->MapStreamId(1, vpushflt::content::kPvaElementaryStream, 0, 0), S_OK);
  const RendererPin& sink = host.AddSink(*pin);
  host.Play(stream);
  EXPECT_TRUE(SameBytes(sink.bytes, video));
}

TEST_F(Delivery, PlatformsGrabberAndRendererPlayToCompletionOnTheFiltersClock) {
  struct Collector : dshow::Implements<ISampleGrabberCB> {
    STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
      Append(bytes, BytesOf(*sample));
      return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, LONG) override { return E_NOTIMPL; }
    Bytes bytes;
  };
  const auto collector = dshow::MakeCom<Collector>();
  const Bytes stream = ReadFile(TransportClip());
  FilterGraph host;
  host.Play(stream);
  const auto grabber = host.AddPlatformFilter(vpushflt::Guid("C1F400A0-3F08-11D3-9F0B-006008039E37"));
  const auto renderer = host.AddPlatformFilter(kNullRenderer);
  grabber.As<ISampleGrabber>()->SetCallback(collector.get(), 0);
  ASSERT_EQ(
      host.graph->ConnectDirect(host.OutputPin(MEDIATYPE_Video).get(), PinOf(*grabber, PINDIR_INPUT).get(), nullptr),
      S_OK);
  ASSERT_EQ(
      host.graph->ConnectDirect(PinOf(*grabber, PINDIR_OUTPUT).get(), PinOf(*renderer, PINDIR_INPUT).get(), nullptr),
      S_OK);

  ASSERT_EQ(host.graph->SetDefaultSyncSource(), S_OK);
  ASSERT_TRUE(SUCCEEDED(host.control->Run()));
  EXPECT_EQ(host.Push(stream), S_OK);
  host.source->pin.DeliverEndOfStream();
  EXPECT_TRUE(Eventually([&] {
    LONG code = 0;
    LONG_PTR first, second;
    return host.graph.As<IMediaEvent>()->GetEvent(&code, &first, &second, 0) == S_OK && code == EC_COMPLETE;
  }));
  ComPtr<IReferenceClock> clock;
  renderer->GetSyncSource(clock.Put());
  ASSERT_EQ(clock, host.filter.As<IReferenceClock>());

  REFERENCE_TIME before = 0, after = 0;
  DWORD_PTR cookie = 0;
  const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  clock->GetTime(&before);
  EXPECT_EQ(clock->AdviseTime(before, 200'000, reinterpret_cast<HEVENT>(event), &cookie), S_OK);
  EXPECT_EQ(WaitForSingleObject(event, kPatienceMilliseconds), WAIT_OBJECT_0);
  clock->GetTime(&after);
  EXPECT_GE(after - before, 200'000);
  CloseHandle(event);
  host.Stop();
  EXPECT_TRUE(SameBytes(collector->bytes, StreamBytes(TransportClip(), "v:0")));
}

TEST_F(Delivery, SamplesCarryFfprobesTimesAndPositions) {
  const std::string path = TransportClip();
  const auto packets = Ffprobe(path, "-show_packets -select_streams v");
  for (const bool media_time_is_pts : {false, true}) {
    FilterGraph host;
    host.Configure(param::kPtsDtsProcessing, VT_BOOL, false);
    host.Configure(param::kMediaTimeMode, VT_I4, media_time_is_pts);
    const Bytes stream = ReadFile(path);
    size_t timed = 0;
    host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, kVideoType).on_sample = [&](IMediaSample& sample) {
      LONGLONG start = 0, stop = 0, media_time = 0, media_stop = 0;
      const bool has_time = sample.GetTime(&start, &stop) == S_OK;
      EXPECT_EQ(sample.IsSyncPoint() == S_OK, has_time);
      EXPECT_EQ(sample.GetMediaTime(&media_time, &media_stop) == S_OK, has_time || !media_time_is_pts);
      if (!media_time_is_pts) {
        EXPECT_TRUE(SameBytes(BytesOf(sample), ByteSpan(stream).subspan(media_time, BytesOf(sample).size())));
      }
      if (!has_time) return S_OK;
      const int64_t pts = packets.at(timed++).Number("pts");
      EXPECT_EQ(start, pts * 1000 / 9);
      EXPECT_EQ(stop, start + 1);
      EXPECT_TRUE(!media_time_is_pts || media_time == pts);
      return S_OK;
    };
    host.Play(stream, 10'000);
    EXPECT_EQ(timed, packets.size());
  }
}

TEST_F(Delivery, EachStartAndFlushOpensASegmentWithOneDiscontinuity) {
  const Bytes stream = ReadFile(TransportClip());
  const size_t size = StreamBytes(TransportClip(), "a:0").size();
  for (const auto& [flush_decoders, never_blocks] :
       {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << "flush " << flush_decoders << ", never blocks " << never_blocks);
    FilterGraph host;
    host.Configure(param::kFlushOnDiscontinuity, VT_BOOL, flush_decoders);
    RendererPin& sink = host.MapPid(kAudioPid, MEDIA_ELEMENTARY_STREAM, kAudioType, never_blocks);
    std::vector<size_t> discontinuities;
    sink.on_sample = [&](IMediaSample& sample) {
      if (sample.IsDiscontinuity() == S_OK) discontinuities.push_back(sink.bytes.size());
      return S_OK;
    };
    host.Run();
    host.Push(stream);
    host.source->pin.DeliverEndOfStream();
    ASSERT_TRUE(sink.AwaitEnd());
    host.source->pin.DeliverBeginFlush();
    EXPECT_EQ(host.Push(stream), S_FALSE);
    host.source->pin.DeliverEndFlush();
    host.Play(stream);
    EXPECT_EQ(host.source->pin.DeliverEndOfStream(), VFW_E_WRONG_STATE);

    EXPECT_EQ(sink.bytes.size(), 2 * size);
    EXPECT_EQ(discontinuities, (std::vector<size_t>{0, size}));
    EXPECT_EQ(sink.segments, (decltype(sink.segments){{0, 0}, {size, 0}}));
    EXPECT_EQ(sink.flushes, flush_decoders ? 3 : 1);
  }
}

TEST_F(Delivery, ASinkThatNeverBlocksIsCalledOnTheStreamingThreadWithTheSameSamples) {
  const std::string path = TransportClip();
  const Bytes stream = ReadFile(path);
  struct Sample {
    size_t size;
    REFERENCE_TIME start;
    LONGLONG position;
    bool sync_point, discontinuity;
    bool operator==(const Sample&) const = default;
  };
  std::map<std::wstring, std::vector<Sample>> samples_of_queue;
  for (const bool never_blocks : {false, true}) {
    SCOPED_TRACE(never_blocks ? "never blocks" : "may block");
    FilterGraph host;
    host.Play(stream);
    std::map<std::wstring, std::vector<Sample>> samples;
    std::set<DWORD> threads;
    std::mutex threads_lock;  // Each queue has a thread of its own.
    for (const auto& pin : host.OutputPins()) {
      RendererPin& sink = host.AddSink(*pin, never_blocks);
      sink.on_sample = [&, &list = samples[NameOf(*pin)]](IMediaSample& sample) {
        {
          std::scoped_lock lock(threads_lock);
          threads.insert(GetCurrentThreadId());
        }
        Sample& kept = list.emplace_back(BytesOf(sample).size(), -1, -1, sample.IsSyncPoint() == S_OK,
                                         sample.IsDiscontinuity() == S_OK);
        REFERENCE_TIME stop = 0;
        sample.GetTime(&kept.start, &stop);
        sample.GetMediaTime(&kept.position, &stop);
        return S_OK;
      };
    }
    host.Play(stream, 1316);
    ASSERT_EQ(host.sinks.size(), 2U);
    for (const auto& sink : host.sinks) {
      const bool video = sink->pin.CurrentMediaType().majortype == MEDIATYPE_Video;
      EXPECT_TRUE(SameBytes(sink->pin.bytes, StreamBytes(path, video ? "v:0" : "a:0")));
    }
    EXPECT_EQ(threads.contains(GetCurrentThreadId()), never_blocks);
    EXPECT_EQ(threads.size(), never_blocks ? 1U : 2U);
    if (never_blocks) {
      EXPECT_EQ(samples, samples_of_queue);
    } else {
      samples_of_queue = std::move(samples);
    }
  }
}

TEST_F(Delivery, SinkOfPidZeroIsCalledDirectlyAndMayMapFromThere) {
  FilterGraph host;
  const auto pin = host.CreatePin(L"Audio", kAudioType);
  const RendererPin& audio = host.AddSink(*pin);
  std::set<DWORD> threads;
  host.MapPid(0, MEDIA_MPEG2_PSI).on_sample = [&](IMediaSample&) {
    if (ULONG pid = kAudioPid; threads.insert(GetCurrentThreadId()).second) {
      EXPECT_EQ(pin.As<IMPEG2PIDMap>()->MapPID(1, &pid, MEDIA_ELEMENTARY_STREAM), S_OK);
      host.CreatePin(L"Later");
    }
    return S_OK;
  };
  host.Play(ReadFile(TransportClip()), 1316);
  EXPECT_EQ(threads, std::set{GetCurrentThreadId()});
  EXPECT_TRUE(SameBytes(audio.bytes, StreamBytes(TransportClip(), "a:0")));
}

TEST_F(Delivery, HeldSamplesStayIntactOverLapsOfTheRingAndSamplesLargerThanIt) {
  const Bytes stream = ReadFile(TransportClip());
  ASSERT_GT(stream.size(), 3u * kSmallestRing);
  for (const size_t block_size : {size_t{7001}, stream.size()}) {
    FilterGraph host;
    host.Configure(param::kBufferSize, VT_UI4, 1);
    host.source->pin.buffer_size = block_size;
    // Each sample is read only when 150 later ones have come, by a sink that lets the input run far ahead.
    std::deque<ComPtr<IMediaSample>> held;
    Bytes late;
    const auto read_oldest = [&] {
      Append(late, BytesOf(*held.front()));
      held.pop_front();
    };
    RendererPin& sink = host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, kVideoType);
    sink.on_sample = [&](IMediaSample& sample) {
      if (sink.calls % 100 == 0) Sleep(1);
      held.emplace_back(&sample);
      if (held.size() > 150) read_oldest();
      return S_OK;
    };
    host.Play(stream, block_size);
    EXPECT_EQ(host.Value(param::kBuffersCount), 5);
    // The last ones outlive the connection and its ring.
    host.graph->RemoveFilter(host.source.get());
    while (!held.empty()) read_oldest();
    EXPECT_TRUE(SameBytes(late, StreamBytes(TransportClip(), "v:0")));

    sink.on_sample = nullptr;
    sink.bytes.clear();
    host.graph->AddFilter(host.source.get(), L"Source");
    host.Play(stream, block_size);
    EXPECT_TRUE(SameBytes(sink.bytes, late)) << "after reconnecting the input";
  }
}

TEST_F(Delivery, BufferDepthHoldsTheSourceBackUntilTheSinkMovesOrAFlushComes) {
  constexpr int64_t kDepth = 5'000'000;
  const Bytes stream = ReadFile(TransportClip());
  for (const bool flush : {false, true}) {
    FilterGraph host;
    host.Play(stream);
    host.Configure(param::kBufferDepth, VT_I8, kDepth);
    RendererPin& sink = host.AddSink(*host.OutputPin(MEDIATYPE_Video));
    sink.held = true;
    host.Run();
    auto pushing = std::async(std::launch::async, [&] { return host.Push(stream, 1316); });
    EXPECT_TRUE(Eventually([&] {
      const int64_t use = host.Value(param::kBufferUse);
      return use >= kDepth && use != INT64_MAX;
    }));
    EXPECT_EQ(pushing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_LT(host.Value(param::kBufferUse), kDepth + 1'000'000);
    EXPECT_LT(host.Value(param::kSamplesCount) * 1316, std::ssize(stream) / 2);
    if (flush) host.source->pin.DeliverBeginFlush();
    sink.held = false;
    EXPECT_EQ(pushing.get() == S_OK, !flush);
    host.Stop();
  }
}

}  // namespace
}  // namespace test
