/*
 * Runs the program, system and PVA demultiplexers on files made with ffmpeg and compares payloads
 * and time stamps with ffmpeg's own reading, also across the wrap of the clock and behind damage.
 * Further tests check that each container probe leaves the other formats alone and that detected
 * streams get working parsers. That second path has a fixed order: push the data, ask IsDetected,
 * create the streams, reset, then push the same data again to count headers.
 */
#include <gtest/gtest.h>

#include "spl/detect/detect_streams.h"
#include "spl/detect/samples.h"
#include "spl/ps/detect_pes.h"
#include "spl/pva/stream_descriptor.h"
#include "spl/ss/stream_descriptor.h"
#include "spl/support/containers.h"
#include "spl/ts/stream_descriptor.h"
#include "support/transport.h"

namespace SPL {
namespace {

using test::Bytes;
using test::Join;
using test::kPictures;
using test::kSound;

// MPEG time stamps have 33 bits at 90 kHz and wrap after 2^33 / 90000, about 95443.7 seconds. The
// offset below starts a file some 1.2 seconds before that point.
constexpr int64_t kTimeMask = (int64_t{1} << 33) - 1;
const std::string kAcrossTheWrap = "-output_ts_offset 95442.5 ";
const std::string kVideoAndAudio = kPictures + kSound + "-map 0 -map 1 -c:v mpeg2video -bf 2 -c:a mp2 ";

// The three further "-map 1" add to the MPEG audio one track each of AC-3, LPCM and DTS, so the
// file has one video and four audio streams.
std::string Dvd(const std::string& options = "") {
  return test::Ffmpeg("dvd.vob", kVideoAndAudio + "-map 1 -map 1 -map 1 -c:a:1 ac3 -c:a:2 pcm_s16be -c:a:3 dca " +
                                     "-strict -2 -b:a:3 768k " + options + "-f vob");
}

std::string Mpeg1(const std::string& options = "") {
  return test::Ffmpeg("system.mpg", kVideoAndAudio + options + "-f mpeg");
}

/// ffmpeg reads PVA but does not write it. Every other video packet has a time stamp; each PES packet of audio
/// spans two PVA packets.
std::string Pva(uint64_t first_pts = 0x80000000) {
  const Bytes video = test::StreamBytes(Mpeg1(), "v:0");
  const Bytes audio = test::StreamBytes(Mpeg1(), "a:0");
  constexpr size_t kRounds = 30;
  // Multiplying before dividing makes the end of one part the start of the next, so the 30 parts
  // hold each byte once. Of 100 bytes, part 0 is [0, 3) and part 1 is [3, 6).
  const auto part = [](const Bytes& all, size_t i) {
    return Bytes(all.begin() + all.size() * i / kRounds, all.begin() + all.size() * (i + 1) / kRounds);
  };
  Bytes bytes;
  for (uint8_t i = 0; i < kRounds; ++i) {
    // The stamps advance by 3600 ticks, or 40 ms, and wrap at 33 bits. From kTimeMask - 50000,
    // round 14 adds 50400 and gives 399.
    const uint64_t pts = (first_pts + 3600 * i) & kTimeMask;
    // A video packet's stamp holds the lower 32 bits only, while the audio's PES header below gets
    // the full value.
    const Bytes stamp = i % 2 ? Bytes() : test::BitPacker().Bits(32, pts & UINT32_MAX).bytes();
    test::Append(bytes, test::PvaPacket(1, i, stamp.empty() ? 0 : 0x10, Join({stamp, part(video, i)})));
    const Bytes pes = test::Pes(0xC0, part(audio, i), pts);
    // The PES packet must have at least 1000 bytes, as first and subspan do not check. The audio
    // counter runs on over both halves: 0 and 1, then 2 and 3.
    test::Append(bytes, test::PvaPacket(2, 2 * i, 0x10, test::ByteSpan(pes).first(1000)));
    test::Append(bytes, test::PvaPacket(2, 2 * i + 1, 0, test::ByteSpan(pes).subspan(1000)));
  }
  // The first time stamp is part of the name, so two variants made before either is read do not
  // overwrite each other.
  return test::Store("packed-" + std::to_string(first_pts) + ".pva", bytes);
}

struct Expectation {
  // The stream id times 256 plus the sub-stream id, as in 0xBD80 for sub-stream 0x80 of stream
  // 0xBD.
  int track;
  std::string stream;  ///< ffmpeg's specifier.
  size_t head_size;    ///< What ffmpeg cuts from each packet's payload.
};

Bytes WithoutHeads(const test::Track& track, size_t head_size) {
  Bytes bytes;
  for (size_t i = 0; i < track.packet_starts.size(); ++i) {
    const size_t end = i + 1 < track.packet_starts.size() ? track.packet_starts[i + 1] : track.payload.size();
    // Each packet must be at least head_size long, or the range would end before it starts. The
    // last packet runs to the end of the payload.
    bytes.insert(bytes.end(), track.payload.begin() + track.packet_starts[i] + head_size, track.payload.begin() + end);
  }
  return bytes;
}

test::Track ReadWithFfmpeg(const std::string& path, const std::string& stream) {
  test::Track track{.payload = test::StreamBytes(path, stream)};
  // These options keep ffprobe from unwrapping the time stamps, from splitting or joining packets
  // into frames and from filling in stamps that the container does not carry.
  const std::string options = "-correct_ts_overflow 0 -fflags +noparse+nofillin -show_packets -select_streams ";
  for (const auto& packet : test::Ffprobe(path, options + stream)) {
    if (!packet.Has("pts")) continue;
    track.pts.push_back(packet.Number("pts") & kTimeMask);
    // A packet with only a PTS is decoded at that time, so the PTS stands in for the DTS.
    track.dts.push_back(packet.Number(packet.Has("dts") ? "dts" : "pts") & kTimeMask);
  }
  return track;
}

template <class Processor>
void ExpectAsFfmpegReadsIt(const std::string& path, const std::vector<Expectation>& expectations) {
  // The demultiplexer must find the container behind 333 foreign bytes, whereas ffmpeg reads the
  // plain file.
  const Bytes bytes = Join({Bytes(333, 0x47), test::ReadFile(path)});
  std::map<int, test::Track> readings;
  for (const Expectation& e : expectations) readings[e.track] = ReadWithFfmpeg(path, e.stream);
  // The result must not depend on how the data are cut. Pushes of one byte split each header at
  // every place.
  for (const size_t chunk_size : {1, 187, 1316, 65536}) {
    auto tracks = test::Demultiplex<Processor>(bytes, chunk_size);
    for (const auto& [track, stream, head_size] : expectations) {
      SCOPED_TRACE(stream + " in pushes of " + std::to_string(chunk_size));
      const test::Track& expected = readings[track];
      // Without this, a stream that neither side finds would compare as equal.
      ASSERT_FALSE(expected.pts.empty());
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both payloads in full.
      EXPECT_TRUE(WithoutHeads(tracks[track], head_size) == expected.payload);
      EXPECT_EQ(tracks[track].pts, expected.pts);
      EXPECT_EQ(tracks[track].dts, expected.dts);
    }
  }
}

TEST(Containers, AProgramStreamGivesFfmpegsPayloadAndTimes) {
  // Of the 0xBD streams ffmpeg drops four bytes at the head of each packet, which Demultiplex
  // leaves in the payload.
  const std::vector<Expectation> streams = {{0xE000, "i:0x1e0", 0},
                                            {0xC000, "i:0x1c0", 0},
                                            {0xBD80, "i:0x80", 4},
                                            {0xBD88, "i:0x88", 4},
                                            {0xBDA0, "i:0xa0", 4}};
  ExpectAsFfmpegReadsIt<test::ProgramProcessor>(Dvd(), streams);
  ExpectAsFfmpegReadsIt<test::ProgramProcessor>(Dvd(kAcrossTheWrap), streams);
}

TEST(Containers, ACapturedProgramStreamGivesFfmpegsPayloadAndTimes) {
  SKIP_WITHOUT_CORPUS();
  ExpectAsFfmpegReadsIt<test::ProgramProcessor>(test::CorpusPath("streams/mpeg2-mp2.mpg"),
                                                {{0xE000, "v:0", 0}, {0xC000, "a:0", 0}});
}

TEST(Containers, ASystemStreamGivesFfmpegsPayloadAndTimes) {
  for (const std::string& path : {Mpeg1(), Mpeg1(kAcrossTheWrap)}) {
    ExpectAsFfmpegReadsIt<test::SystemProcessor>(path, {{0xE000, "v:0", 0}, {0xC000, "a:0", 0}});
  }
}

TEST(Containers, APvaStreamGivesFfmpegsPayloadAndTimes) {
  for (const std::string& path : {Pva(), Pva(kTimeMask - 50000)}) {
    ExpectAsFfmpegReadsIt<test::PvaProcessor>(path, {{0x100, "v:0", 0}, {0x200, "a:0", 0}});
  }
}

TEST(Containers, ParsingResumesBehindDamage) {
  const auto expect_resumption = [](auto demultiplex, const std::string& path, int track) {
    Bytes bytes = test::ReadFile(path);
    const Bytes whole = demultiplex(bytes, 1316)[track].payload;
    bytes.erase(bytes.begin() + 10000, bytes.begin() + 12345);
    const Bytes damaged = demultiplex(bytes, 1316)[track].payload;
    // The loss may exceed the 2345 bytes cut out, as damaged packets go as a whole, but must stay
    // below 10000. The payload has to be longer than 10000 bytes, or the unsigned difference would
    // wrap.
    ASSERT_GT(damaged.size(), whole.size() - 10000) << path;
    // Compared from the end, because the damage shifts everything behind it. The later half must
    // come through unchanged.
    EXPECT_TRUE(std::equal(whole.rbegin(), whole.rbegin() + whole.size() / 2, damaged.rbegin())) << path;
  };
  expect_resumption(test::Demultiplex<test::ProgramProcessor>, Dvd(), 0xE000);
  expect_resumption(test::Demultiplex<test::SystemProcessor>, Mpeg1(), 0xE000);
  expect_resumption(test::Demultiplex<test::PvaProcessor>, Pva(), 0x100);
}

TEST(Containers, EachProbeRefusesTheOtherContainersAndBareStreams) {
  std::vector<std::pair<Bytes, std::string>> cases = {
      {test::ReadFile(Dvd()), "program"},
      {test::ReadFile(Mpeg1()), "system"},
      {test::ReadFile(Pva()), "pva"},
      {test::ReadFile(test::Ffmpeg("multiplex.ts", kVideoAndAudio)), "transport"},
  };
  // A bare codec stream is in no container, so no probe may add its name.
  for (const test::Sample& sample : test::CodecSamples()) cases.emplace_back(sample.bytes, "");
  for (const auto& [bytes, expected] : cases) {
    const uint8_t* const data = bytes.data();
    const auto size = static_cast<uint32_t>(bytes.size());
    SPL_SS::SSSystemStreamDescriptor system;
    // The names of all accepting probes are strung together, so a second acceptance spoils the
    // match just as a refusal does: "transportsystem" equals no expected name.
    std::string found;
    if (SPL_TS::TSStreamDescriptor().Detect(data, size)) found += "transport";
    if (SPL_PS::DetectPES::DetectProgramStream(data, size)) found += "program";
    // A program stream is itself made up of PES packets, so this probe is not held to an answer
    // there.
    if (expected != "program" && SPL_PS::DetectPES::DetectPESStream(data, size)) found += "pes";
    if (system.DetectPack(data, size) || system.DetectPacket(data, size)) found += "system";
    if (SPL_PVA::PVAStreamDescriptor().Detect(data, size)) found += "pva";
    EXPECT_EQ(found, expected) << size << " bytes";
  }
}

/// Counts the headers that a codec stream meets.
struct HeaderCounter : StreamStateListener {
  void OnStateChanged(StreamStateHelper*) override { ++count; }
  size_t count = 0;
};

template <class Processor>
void DetectAndCreateStreams(Processor& processor, const Bytes& bytes) {
  test::Pusher(processor).Push(bytes, 1316);
  EXPECT_TRUE(processor.GetStream().IsDetected(true));
  processor.GetStream().CreateDetectedStreams();
  // CountHeaders later pushes the same bytes from their beginning, so the position reached during
  // detection must not linger.
  processor.Reset();
  EXPECT_EQ(processor.GetStream().GetChildren().size(), processor.GetStream().GetStreams().size());
}

/// How many headers the parser stream of each of the container's streams finds in `bytes`, by track.
template <class Processor>
std::map<int, size_t> CountHeaders(Processor& processor, const Bytes& bytes) {
  // A std::map keeps its elements in place as it grows, so the listener pointers taken below stay
  // valid while further tracks are added.
  std::map<int, HeaderCounter> counters;
  for (const auto& [id, stream] : processor.GetStream().GetStreams()) {
    // A stream without a parser fails the cast and gets no counter, so it is missing from the
    // result instead of being counted as zero.
    if (auto* codec = dynamic_cast<StreamStateHelper*>(stream->GetElementaryStream())) {
      codec->AddListener(&counters[id.stream_id << 8 | id.sub_stream_id]);
    }
  }
  processor.ReleaseBuffers();
  test::Pusher(processor).Push(Join({bytes, test::Tail()}), 187);
  std::map<int, size_t> counts;
  for (const auto& [track, counter] : counters) counts[track] = counter.count;
  return counts;
}

size_t FrameCount(const std::string& path, const std::string& stream) {
  return test::Ffprobe(path, "-show_packets -select_streams " + stream).size();
}

TEST(StreamCreation, TheParserStreamsOfAProgramStreamAndOfItsCopyFindEveryFrame) {
  const Bytes bytes = test::ReadFile(Dvd());
  test::ProgramProcessor detected;
  DetectAndCreateStreams(detected, bytes);
  test::ProgramProcessor copy;
  // The copy has seen no data of its own; what its parsers find below rests on the copied streams
  // alone.
  detected.GetStream().CopyStreamsTo(&copy.GetStream());

  for (test::ProgramProcessor* processor : {&detected, &copy}) {
    auto counts = CountHeaders(*processor, bytes);
    // The size is checked before the lookups below, since operator[] would add a missing track.
    EXPECT_EQ(counts.size(), 4U) << "DTS and padding have no parser";
    // Video has more headers than packets, as sequences and groups of pictures bring their own;
    // MPEG audio and AC-3 have one in each frame, so their counts must be equal.
    EXPECT_GT(counts[0xE000], FrameCount(Dvd(), "i:0x1e0"));
    EXPECT_EQ(counts[0xC000], FrameCount(Dvd(), "i:0x1c0"));
    EXPECT_EQ(counts[0xBD80], FrameCount(Dvd(), "i:0x80"));
    EXPECT_GT(counts[0xBDA0], 0U);
    const auto* dts = processor->GetStream().FindStream({0, 0xBD, 0x88, 0, false})->GetDescriptor();
    EXPECT_NE(dynamic_cast<const SPL_DTS::DTSStreamDescriptor*>(dts), nullptr);
  }
}

TEST(StreamCreation, TheParserStreamsOfSystemAndPvaStreamsFindEveryFrame) {
  // This count serves for PVA as well, because Pva cuts its audio from the same MPEG-1 file.
  const size_t frames = FrameCount(Mpeg1(), "a:0");
  test::SystemProcessor system;
  DetectAndCreateStreams(system, test::ReadFile(Mpeg1()));
  EXPECT_EQ(CountHeaders(system, test::ReadFile(Mpeg1()))[0xC000], frames);

  test::PvaProcessor pva;
  DetectAndCreateStreams(pva, test::ReadFile(Pva()));
  test::PvaProcessor copy;
  pva.GetStream().CopyStreamsTo(&copy.GetStream());
  auto counts = CountHeaders(copy, test::ReadFile(Pva()));
  EXPECT_GT(counts[0x100], 0U);
  EXPECT_EQ(counts[0x200], frames);
}

TEST(StreamCreation, OnlyTheFinalPassGivesUpOnAStreamAndThatOneStaysPlain) {
  test::ProgramProcessor processor;
  auto& container = processor.GetStream();
  // A container without streams does not count as detected, not even on a final pass.
  EXPECT_FALSE(container.IsDetected(true));

  const StreamIdentifier teletext(0, 0xBD, 0x10, 0, false);
  container.AddStreamDetector(teletext, ESType::kTeletext);
  SPL_TS::TSTablePMTDescriptors descriptors;
  // Three descriptors with tag 0x56: two of five bytes, for "eng" and "fra", and one of a single
  // byte, too short for a language. The test expects "fra" at the end, so the later complete one
  // counts and the short one changes nothing.
  descriptors.Parse(test::Hex("5605 656E67 0900  5605 667261 0900  5601 00"));
  static_cast<SPL_PS::PSProgramStream::Detector*>(container.FindStream(teletext))->SetPMTDescriptors(descriptors);
  // A hundred bytes of 1 belong to no video codec, so this stream stays open until the final pass.
  test::Pusher(processor).Push(test::Pes(0xE0, Bytes(100, 1)));
  EXPECT_FALSE(container.IsDetected(false));
  EXPECT_TRUE(container.IsDetected(true));

  container.CreateDetectedStreams();
  const auto* video = container.FindStream({0, 0xE0, 0, 0, false});
  // The stream that was given up is still in the container, only without a descriptor.
  EXPECT_EQ(video->GetDescriptor(), nullptr);
  const auto& described = *container.FindStream(teletext)->GetDescriptor();
  // The cast to a reference throws if the descriptor has another type, so it checks the type as
  // well.
  EXPECT_EQ(dynamic_cast<const SPL_SUBP::SUBPStreamDescriptor&>(described).GetLanguage(), "fra");
}

}  // namespace
}  // namespace SPL
