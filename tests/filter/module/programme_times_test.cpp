// The times of a programme whose audio and video start apart, as the built module stamps its samples in a graph.
#include "filter/module/module_graph.h"
#include "support/returning_programme.h"
#include "support/staggered_programme.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr int64_t kMillisecond = 10'000;
constexpr int64_t kSecond = 1000 * kMillisecond;
const CMediaType kVideoType(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
const CMediaType kAudioType(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO);

/// What a sink saw of a sample that has a time.
struct Timed {
  REFERENCE_TIME start;
  int64_t pts;  ///< The stream's own, in 100 ns, as the media time gives it.
  bool marked;  ///< As a discontinuity.
};

void Record(RendererPin& sink, std::vector<Timed>& samples) {
  sink.on_sample = [&samples](IMediaSample& sample) {
    REFERENCE_TIME start = 0, stop = 0;
    LONGLONG pts = 0, pts_stop = 0;
    if (sample.GetTime(&start, &stop) == S_OK && sample.GetMediaTime(&pts, &pts_stop) == S_OK) {
      samples.push_back({start, pts * 1000 / 9, sample.IsDiscontinuity() == S_OK});
    }
    return S_OK;
  };
}

class ProgrammeTimes : public ModuleTest {};

// The graph starts again after its pins have been connected, and the filter looks ahead for each stream's first time
// stamp before the first sample goes out, so the programme's time line starts at the earliest of them. A stream that
// starts later joins it at its own time stamp.
TEST_F(ProgrammeTimes, FollowTheSourceFromEachPinsFirstSample) {
  for (const double audio_start : {0.04, 0.5, 2.0, 6.0, -0.04, -0.5, -2.0, -6.0}) {
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "audio at " << audio_start << " s, " << (mapped ? "mapped" : "detected"));
      const std::string path = StaggeredProgramme(audio_start);
      const ProgrammeStart source(path);
      const Bytes stream = ReadFile(path);
      FilterGraph host;
      host.Configure(param::kMediaTimeMode, VT_I4, 1);
      std::map<ULONG, std::vector<Timed>> samples;
      if (mapped) {
        Record(host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, kVideoType), samples[kVideoPid]);
        Record(host.MapPid(kAudioPid, MEDIA_ELEMENTARY_STREAM, kAudioType), samples[kAudioPid]);
      } else {
        host.Play(stream);
        const auto pins = host.OutputPins();
        ASSERT_EQ(pins.size(), 2u);
        for (const auto& pin : pins) {
          UINT32 pid = 0;
          ASSERT_EQ(dshow::Query<IDemuxStreamInfo>(pin.get())->GetPid(&pid), S_OK);
          Record(host.AddSink(*pin), samples[pid]);
        }
      }
      host.Play(stream);

      const int64_t base = source.Earliest();
      for (const auto& [pid, timed] : samples) {
        SCOPED_TRACE(testing::Message() << "PID " << pid);
        ASSERT_FALSE(timed.empty());
        EXPECT_NEAR(timed.front().pts, source.first_pts.at(static_cast<uint16_t>(pid)), kMillisecond);
        // So a start time goes back only where the source's time stamps do.
        for (size_t i = 0; i < timed.size(); ++i) {
          ASSERT_NEAR(timed[i].start, timed[i].pts - base, kMillisecond) << "sample " << i;
        }
      }
    }
  }
}

// A programme whose PAT and PMT come only after detection has found its video by its PES headers: the pins carry the
// programme's number in their names, and the audio, which starts after the PMT, lies where ffprobe puts it behind the
// video.
TEST_F(ProgrammeTimes, TakeStreamsFoundBeforeTheirPmtIntoItsProgramme) {
  struct Case {
    double audio_start, tables_cut;  // seconds
    size_t block_size;
  };
  for (const Case& c : {Case{2.5, 2.0, 65536}, Case{2.5, 2.0, 1316}, Case{0.5, 1.0, 65536}, Case{0.5, 1.0, 1316}}) {
    SCOPED_TRACE(testing::Message() << "audio from " << c.audio_start << " s, tables cut for " << c.tables_cut
                                    << " s, pushes of " << c.block_size);
    const std::string path = StaggeredProgramme(c.audio_start);
    const ProgrammeStart source(path);
    const Bytes stream = WithoutPacketsAtFirst(ReadFile(path), c.tables_cut);
    FilterGraph host;
    host.Configure(param::kMediaTimeMode, VT_I4, 1);
    host.Play(stream, c.block_size);
    const auto pins = host.OutputPins();
    ASSERT_EQ(pins.size(), 2u);
    std::map<ULONG, std::vector<Timed>> samples;
    for (const auto& pin : pins) {
      EXPECT_NE(NameOf(*pin).find(L"Prog# 1)"), std::wstring::npos);
      UINT32 pid = 0;
      ASSERT_EQ(dshow::Query<IDemuxStreamInfo>(pin.get())->GetPid(&pid), S_OK);
      Record(host.AddSink(*pin), samples[pid]);
    }
    host.Play(stream, c.block_size);
    for (const auto& [pid, timed] : samples) {
      SCOPED_TRACE(testing::Message() << "PID " << pid);
      ASSERT_FALSE(timed.empty());
      EXPECT_NEAR(timed.front().pts, source.first_pts.at(static_cast<uint16_t>(pid)), kMillisecond);
      for (size_t i = 0; i < timed.size(); ++i) {
        ASSERT_NEAR(timed[i].start, timed[i].pts - source.Earliest(), kMillisecond) << "sample " << i;
      }
    }
  }
}

// A host that switches its audio pin to another PID while the graph runs, as for another language, or maps the same
// PID again, gets the pin's first sample after the change on the programme's line and marked as a discontinuity, as
// its first sample of all.
TEST_F(ProgrammeTimes, GoOnForAPinWhoseMapChangesWhileRunning) {
  constexpr ULONG kSecondAudioPid = 0x102;
  const std::string path = TwoLanguagesClip();
  const ProgrammeStart source(path);
  const Bytes stream = ReadFile(path);
  const size_t switched = stream.size() / 2 / 188 * 188;
  for (ULONG next : {kSecondAudioPid, kAudioPid}) {
    SCOPED_TRACE(testing::Message() << "to PID " << next);
    FilterGraph host;
    host.Configure(param::kMediaTimeMode, VT_I4, 1);
    std::vector<Timed> video, audio;
    Record(host.MapPid(kVideoPid, MEDIA_ELEMENTARY_STREAM, kVideoType), video);
    const auto audio_pin = host.CreatePin(L"Audio", kAudioType);
    const auto map = audio_pin.As<IMPEG2PIDMap>();
    ULONG first = kAudioPid;
    ASSERT_EQ(map->MapPID(1, &first, MEDIA_ELEMENTARY_STREAM), S_OK);
    Record(host.AddSink(*audio_pin), audio);
    host.Run();
    ASSERT_EQ(host.Push(ByteSpan(stream).first(switched), 1316), S_OK);
    ASSERT_EQ(map->UnmapPID(1, &first), S_OK);
    ASSERT_EQ(map->MapPID(1, &next, MEDIA_ELEMENTARY_STREAM), S_OK);
    ASSERT_EQ(host.Push(ByteSpan(stream).subspan(switched), 1316), S_OK);
    EXPECT_EQ(host.source->pin.DeliverEndOfStream(), S_OK);
    for (const auto& sink : host.sinks) EXPECT_TRUE(sink->pin.AwaitEnd());
    host.Stop();

    EXPECT_EQ(std::ranges::count(audio, true, &Timed::marked), 2);
    const int64_t base = source.Earliest();
    for (const std::vector<Timed>* timed : {&video, &audio}) {
      ASSERT_FALSE(timed->empty());
      for (size_t i = 0; i < timed->size(); ++i) {
        ASSERT_NEAR((*timed)[i].start, (*timed)[i].pts - base, kMillisecond) << "sample " << i;
      }
    }
  }
}

// A host that changes channel while the graph runs maps its pins to another programme's PIDs: each pin goes on at the
// present time with a marked sample, not at 0, which would put the new programme's samples seconds in the past, and
// the new programme's audio and video keep the distance that their time stamps give.
TEST_F(ProgrammeTimes, GoOnAtThePresentTimeForPinsMappedToAnotherProgrammeWhileRunning) {
  constexpr ULONG kOtherVideoPid = 0x102, kOtherAudioPid = 0x103;
  const Bytes stream =
      ReadFile(Ffmpeg("two_programmes.ts",
                      "-f lavfi -i testsrc2=s=176x144:r=25:d=8 -f lavfi -i sine=r=48000:d=8 -f lavfi "
                      "-i testsrc2=s=176x144:r=25:d=8 -f lavfi -i sine=r=48000:f=660:d=8 -map 0 -map "
                      "1 -map 2 -map 3 -c:v mpeg2video -c:a mp2 -program st=0:st=1 -program st=2:st=3"));
  const size_t switched = stream.size() / 2 / 188 * 188;
  FilterGraph host;
  host.Configure(param::kMediaTimeMode, VT_I4, 1);
  std::vector<Timed> video, audio;
  const auto video_pin = host.CreatePin(L"Video", kVideoType);
  const auto audio_pin = host.CreatePin(L"Audio", kAudioType);
  const auto video_map = video_pin.As<IMPEG2PIDMap>();
  const auto audio_map = audio_pin.As<IMPEG2PIDMap>();
  ULONG pids[] = {kVideoPid, kAudioPid};
  ASSERT_EQ(video_map->MapPID(1, &pids[0], MEDIA_ELEMENTARY_STREAM), S_OK);
  ASSERT_EQ(audio_map->MapPID(1, &pids[1], MEDIA_ELEMENTARY_STREAM), S_OK);
  Record(host.AddSink(*video_pin), video);
  Record(host.AddSink(*audio_pin), audio);
  host.Run();
  ASSERT_EQ(host.Push(ByteSpan(stream).first(switched), 1316), S_OK);
  ASSERT_EQ(video_map->UnmapPID(1, &pids[0]), S_OK);
  ASSERT_EQ(audio_map->UnmapPID(1, &pids[1]), S_OK);
  ULONG others[] = {kOtherVideoPid, kOtherAudioPid};
  ASSERT_EQ(video_map->MapPID(1, &others[0], MEDIA_ELEMENTARY_STREAM), S_OK);
  ASSERT_EQ(audio_map->MapPID(1, &others[1], MEDIA_ELEMENTARY_STREAM), S_OK);
  ASSERT_EQ(host.Push(ByteSpan(stream).subspan(switched), 1316), S_OK);
  EXPECT_EQ(host.source->pin.DeliverEndOfStream(), S_OK);
  for (const auto& sink : host.sinks) EXPECT_TRUE(sink->pin.AwaitEnd());
  host.Stop();

  // Each pin's first sample, and its first after the change, are marked.
  const auto first_after = [](const std::vector<Timed>& timed) {
    const auto found = std::find_if(timed.begin() + 1, timed.end(), [](const Timed& one) { return one.marked; });
    return static_cast<size_t>(found - timed.begin());
  };
  const size_t video_before = first_after(video), audio_before = first_after(audio);
  ASSERT_LT(video_before, video.size());
  ASSERT_LT(audio_before, audio.size());
  ASSERT_GT(video_before * audio_before, 0u);
  const REFERENCE_TIME present = std::max(video[video_before - 1].start, audio[audio_before - 1].start);
  ASSERT_GT(present, 3 * kSecond);
  int64_t offset = 0;  // of the new programme's line, the same on both pins
  for (const auto& [timed, before] : {std::pair{&video, video_before}, {&audio, audio_before}}) {
    EXPECT_EQ(std::count_if(timed->begin(), timed->end(), [](const Timed& one) { return one.marked; }), 2);
    EXPECT_NEAR((*timed)[before].start, present, kSecond / 2) << "the first sample after the change";
    if (timed == &video) offset = (*timed)[before].pts - (*timed)[before].start;
    for (size_t i = before; i < timed->size(); ++i) {
      ASSERT_NEAR((*timed)[i].pts - (*timed)[i].start, offset, kMillisecond) << "sample " << i - before;
    }
  }
}

// A programme that leaves the PAT and comes back goes on with the time line that its clock and the other programme
// give, and the first sample of each of its pins after each return is marked.
TEST_F(ProgrammeTimes, GoOnForAProgrammeThatLeavesThePatAndComesBack) {
  const Bytes stream = ReturningProgramme({{5, 13}, {17, 25}}).stream;
  // Also on pins that the host made and mapped before any data, whose maps stay through the absences.
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "made by the filter");
    FilterGraph host;
    host.Configure(param::kMediaTimeMode, VT_I4, 1);
    std::map<UINT32, std::vector<Timed>> samples;
    if (mapped) {
      for (ULONG pid : {ULONG{kVideoPid}, ULONG{ReturningProgramme::kSecondVideoPid}}) {
        Record(host.MapPid(pid, MEDIA_ELEMENTARY_STREAM, kVideoType), samples[pid]);
      }
      Record(host.MapPid(ReturningProgramme::kSecondAudioPid, MEDIA_ELEMENTARY_STREAM, kAudioType),
             samples[ReturningProgramme::kSecondAudioPid]);
      host.Run();
      ASSERT_EQ(host.Push(stream), S_OK);
      EXPECT_EQ(host.source->pin.DeliverEndOfStream(), S_OK);
      for (const auto& sink : host.sinks) EXPECT_TRUE(sink->pin.AwaitEnd());
      host.Stop();
    } else {
      host.Play(stream);
      for (const auto& pin : host.OutputPins()) {
        UINT32 pid = 0;
        ASSERT_EQ(dshow::Query<IDemuxStreamInfo>(pin.get())->GetPid(&pid), S_OK);
        Record(host.AddSink(*pin), samples[pid]);
      }
      ASSERT_EQ(samples.size(), 4u);
      host.Play(stream);
    }
    for (const auto& [pid, timed] : samples) {
      SCOPED_TRACE(testing::Message() << "PID " << pid);
      ASSERT_FALSE(timed.empty());
      const int64_t base = timed.front().pts - timed.front().start;
      int returns = 0;
      for (size_t i = 0; i < timed.size(); ++i) {
        if (i > 0 && timed[i].pts - timed[i - 1].pts > 3 * kSecond) {
          ++returns;
          EXPECT_TRUE(timed[i].marked) << "sample " << i;
        }
        ASSERT_NEAR(timed[i].start, timed[i].pts - base, kMillisecond) << "sample " << i << ", after " << returns;
      }
      EXPECT_EQ(returns, pid >= ReturningProgramme::kSecondVideoPid ? 2 : 0);
      EXPECT_EQ(std::ranges::count(timed, true, &Timed::marked), 1 + returns);
    }
  }
}

}  // namespace
}  // namespace test
