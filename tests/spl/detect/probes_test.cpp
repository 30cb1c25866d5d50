#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "spl/aac/adts_header.h"
#include "spl/detect/detect_streams.h"
#include "spl/detect/samples.h"
#include "spl/h263/stream_descriptor.h"
#include "support/tools.h"

namespace SPL {
namespace {

using test::Bytes;
using test::Hex;
using test::Join;
using enum ESType;

const StreamIdentifier kPid(1, 0, 0, 0x100, true);

/// Writes down the hooks that are called.
struct Listener : DetectStreams {
  using DetectStreams::DetectStreams;

  void Add(test::ByteSpan bytes, bool unit_start = true, int64_t pts = kNoTime) {
    AddData(bytes.data(), static_cast<uint32_t>(bytes.size()), unit_start, pts);
  }

  void OnDetectedAC3(const SPL_AC3::AC3StreamDescriptor& d) override { Note("ac3", static_cast<int>(d.variant)); }
  void OnDetectedDTS(const SPL_DTS::DTSStreamDescriptor& d) override { Note("dts", d.is_hd); }
  void OnDetectedLPCM(const SPL_LPCM::LPCMStreamDescriptor&, uint32_t size) override { Note("lpcm", size); }
  void OnDetectedAES3(const SPL_AES3::AES3StreamDescriptor& d) override { Note("aes3", d.IsValid()); }
  void OnDetectedAC3SubStream(const SPL_AC3::AC3StreamDescriptor&, const StreamIdentifier& id) override {
    Note("sub-ac3", id.sub_stream_id);
  }
  void OnDetectedLPCMSubStream(const SPL_LPCM::LPCMStreamDescriptor&, const StreamIdentifier& id) override {
    Note("sub-lpcm", id.sub_stream_id);
  }
  void OnDetectedSubpicture(const SPL_SUBP::SUBPStreamDescriptor&, const StreamIdentifier& id) override {
    Note("subpicture", id.sub_stream_id);
  }
  void OnDetectedH264(const SPL_H264::H264StreamDescriptor& d) override {
    parameter_sets.assign(d.GetData().begin(), d.GetData().end());
  }
  void OnDetectedSubtitle() override { hooks += "subtitle;"; }
  void OnDetectedTeletext() override { hooks += "teletext;"; }
  void OnDetectedPrivate() override { hooks += "private;"; }
  void OnDetectedSpliceInfo() override { hooks += "splice;"; }
  void OnDetectedAIT() override { hooks += "ait;"; }
  void OnDetectedPGS() override { hooks += "pgs;"; }
  void OnDetectedDSMCC() override { hooks += "dsmcc;"; }
  void OnDetectedPrivateStream2() override { hooks += "private2;"; }

  void Note(const std::string& hook, int64_t value) { hooks += hook + " " + std::to_string(value) + ";"; }
  std::string hooks;
  Bytes parameter_sets;  // of H.264
};

Bytes SampleNamed(const std::string& name) {
  for (const test::Sample& sample : test::CodecSamples()) {
    if (sample.name == name) return sample.bytes;
  }
  throw std::invalid_argument(name);
}

/// With a pass after each chunk, as a live source has it.
ESType DetectInChunks(const StreamIdentifier& id, ESType requested, const Bytes& bytes, size_t chunk_size) {
  Listener detector(id, requested);
  test::ForEachChunk(bytes, chunk_size, [&](test::ByteSpan chunk) {
    detector.Add(chunk, false);
    detector.Detect(false);
  });
  return detector.GetDetectedType();
}

template <class Descriptor, class... Flags>
std::function<bool(const Bytes&)> ProbeOf(Flags... flags) {
  return [=](const Bytes& b) { return Descriptor().Detect(b.data(), static_cast<uint32_t>(b.size()), flags...); };
}

bool ProbeLatm(const Bytes& bytes) {
  return SPL_AAC::AACStreamDescriptor().DetectLATM(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(CodecProbes, EachAcceptsItsOwnCodecAndNoOther) {
  const std::pair<std::string, std::function<bool(const Bytes&)>> kProbes[] = {
      {"m2v", ProbeOf<SPL_VES::VESStreamDetector>(false)},
      {"m4v", ProbeOf<SPL_MPEG4::MPEG4StreamDescriptor>(true)},
      {"h264", ProbeOf<SPL_H264::H264StreamDescriptor>(true, true)},
      {"hevc", ProbeOf<SPL_HEVC::HEVCDescriptor>()},
      {"h263", ProbeOf<SPL_H263::H263StreamDescriptor>()},
      {"vc1", ProbeOf<SPL_VC1::VC1StreamDescriptor>()},
      {"mp2", ProbeOf<SPL_AES::AESStreamDescriptor>(true)},
      {"mp2/lenient", ProbeOf<SPL_AES::AESStreamDescriptor>(false)},
      {"mp2/at the end", ProbeOf<SPL_AES::AESStreamDescriptor>(true, true)},
      {"mp2/lenient at the end", ProbeOf<SPL_AES::AESStreamDescriptor>(false, true)},
      {"aac", ProbeOf<SPL_AAC::AACStreamDescriptor>(true)},
      {"aac/at the end", ProbeOf<SPL_AAC::AACStreamDescriptor>(true, true)},
      {"latm", ProbeLatm},
      {"ac3", ProbeOf<SPL_AC3::AC3StreamDescriptor>(true)},
      {"ac3/lenient", ProbeOf<SPL_AC3::AC3StreamDescriptor>(false)},
      {"ac3/lenient at the end", ProbeOf<SPL_AC3::AC3StreamDescriptor>(false, true)},
      {"dts", ProbeOf<SPL_DTS::DTSStreamDescriptor>(true)},
      {"dts/lenient", ProbeOf<SPL_DTS::DTSStreamDescriptor>(false)},
      {"dts/lenient at the end", ProbeOf<SPL_DTS::DTSStreamDescriptor>(false, true)},
  };
  for (const test::Sample& sample : test::CodecSamples()) {
    for (const auto& [probe, accepts] : kProbes) {
      const bool own = probe.starts_with(sample.type == kAc3 ? "ac3" : sample.name);
      // One LOAS frame is enough for its probe, which therefore runs only where LATM is signalled.
      if (probe == "latm" && sample.name == "m2v") continue;
      EXPECT_EQ(accepts(sample.bytes), own) << probe << " on " << sample.name;
    }
  }
}

/// The bytes of the sample's first frame.
uint32_t FirstFrameSize(const test::Sample& sample) {
  const uint8_t* const data = sample.bytes.data();
  const auto size = static_cast<uint32_t>(sample.bytes.size());
  if (sample.type == kMpegAudio) {
    SPL_AES::AESHdr header;
    return header.Parse(data, size) ? header.frame_length : 0;
  }
  if (sample.type == kAacAdts) {
    SPL_AAC::AACHdr header;
    return header.Parse(data, size) ? header.aac_frame_length : 0;
  }
  if (sample.type == kAc3) {
    SPL_AC3::AC3Hdr header;
    return header.Parse(data, size) ? header.frame_size : 0;
  }
  SPL_DTS::DTSHdr header;
  return header.Parse(data, size) ? header.GetFrameSize() : 0;
}

// A capture may end before a probe has seen all the frames that it wants.
TEST(Detection, AtTheEndOfTheInputSettlesOnAWholeFrameThatNothingContradicts) {
  for (const test::Sample& sample : test::CodecSamples()) {
    if (sample.type != kMpegAudio && sample.type != kAacAdts && sample.type != kAc3 && sample.type != kDts) continue;
    const uint32_t frame = FirstFrameSize(sample);
    ASSERT_GT(frame, 0u) << sample.name;
    const auto first = [&](size_t count) { return Bytes(sample.bytes.begin(), sample.bytes.begin() + count); };
    const Bytes junk(frame / 2, 0x11);
    const struct {
      const char* name;
      Bytes bytes;
      bool settles;
    } cases[] = {
        {"one frame", first(frame), true},
        {"a frame and the start of the next", first(frame + frame / 2), true},
        {"half a frame", first(frame / 2), false},
        {"a frame and junk", Join({first(frame), junk}), false},
        {"the end of a frame, and a frame", Join({junk, first(frame)}), true},
    };
    for (const auto& [name, input, settles] : cases) {
      SCOPED_TRACE(sample.name + ": " + name);
      Listener detector(kPid, sample.type);
      detector.Add(input);
      if (name == cases[0].name) {
        EXPECT_FALSE(detector.Detect(true)) << "before the end";
      }
      detector.EndInput();
      EXPECT_EQ(detector.Detect(true), settles);
    }
  }
}

// After start-up no pass comes unasked; a probe that has to wait for a full buffer loses seconds of a stream.
TEST(Detection, OnArrivalSettlesWithinTheDataThatItsProbeNeeds) {
  for (const test::Sample& sample : test::CodecSamples()) {
    if (sample.type == kNone || sample.type == kAacLatm) continue;  // LATM settles on each chunk anyway
    for (const size_t chunk_size : {184, 2000}) {
      SCOPED_TRACE(sample.name + " in chunks of " + std::to_string(chunk_size));
      Listener detector(kPid, sample.type);
      detector.ProbeOnArrival();
      // What a pass asked for after every chunk needs, and one chunk more.
      Listener asked(kPid, sample.type);
      size_t needed = 0;
      size_t fed = 0;
      test::ForEachChunk(sample.bytes, chunk_size, [&](test::ByteSpan chunk) {
        if (detector.GetDetectedType() != kNone) return;
        detector.Add(chunk, false);
        fed += chunk.size();
        if (asked.GetDetectedType() != kNone) return;
        asked.Add(chunk, false);
        asked.Detect(false);
        needed += chunk.size();
      });
      EXPECT_EQ(detector.GetDetectedType(), sample.type);
      EXPECT_LE(fed, needed + needed / 8 + chunk_size);
      EXPECT_LT(fed, kProbeBufferSize);
    }
  }
}

// Junk that outgrows the first probe buffer does not end the passes made on arrival.
TEST(Detection, OnArrivalSettlesBehindMoreJunkThanTheFirstProbeBufferHolds) {
  for (const test::Sample& sample : test::CodecSamples()) {
    if (sample.type == kNone || sample.type == kAacLatm) continue;
    for (const size_t junk : {size_t{140'000}, size_t{2'200'000}}) {
      SCOPED_TRACE(sample.name + " behind " + std::to_string(junk) + " bytes of junk");
      Listener detector(kPid, sample.type);
      detector.ProbeOnArrival();
      test::ForEachChunk(Join({Bytes(junk, 0x11), sample.bytes}), 184,
                         [&](test::ByteSpan chunk) { detector.Add(chunk, false); });
      EXPECT_EQ(detector.GetDetectedType(), sample.type);
    }
  }
}

TEST(Detection, SettlesEveryCodecBehindJunkWhetherSignalledOrNot) {
  const std::set<ESType> kVideo = {kMpegVideo, kMpeg4Video, kH264, kHevc};
  for (const test::Sample& sample : test::CodecSamples()) {
    const Bytes bytes = Join({Bytes(777, 0x11), sample.bytes});
    for (const size_t chunk_size : {184, 2000, 65536}) {
      SCOPED_TRACE(sample.name + " in chunks of " + std::to_string(chunk_size));
      EXPECT_EQ(DetectInChunks(kPid, sample.type, bytes, chunk_size), sample.type);
      EXPECT_EQ(DetectInChunks(kPid, kAnyVideo, bytes, chunk_size), kVideo.contains(sample.type) ? sample.type : kNone);
      if (sample.type != kMpegAudio && sample.type != kAacAdts) continue;
      // A PID of a transport stream that no table lists asks for audio of any codec too.
      EXPECT_EQ(DetectInChunks({0, 0xC0, 0, 0, false}, kAnyAudio, bytes, chunk_size), sample.type);
      EXPECT_EQ(DetectInChunks(kPid, kAnyAudio, bytes, chunk_size), sample.type);
    }
  }
}

// A PID that loses packets has a gap in every few frames: the probe of the signalled codec counts the frames across
// the gaps, however few of them adjoin.
TEST(Detection, SettlesASignalledAudioCodecOnFramesThatLostPacketsPartAcross) {
  constexpr size_t kPayload = 184;
  for (const test::Sample& sample : test::CodecSamples()) {
    if (sample.type != kMpegAudio && sample.type != kAacAdts && sample.type != kAc3 && sample.type != kDts) continue;
    for (const size_t period : {10, 20}) {
      SCOPED_TRACE(sample.name + ", one payload in " + std::to_string(period) + " lost");
      Bytes lossy;
      size_t count = 0;
      test::ForEachChunk(sample.bytes, kPayload, [&](test::ByteSpan payload) {
        if (++count % period != 0) test::Append(lossy, payload);
      });
      EXPECT_EQ(DetectInChunks(kPid, sample.type, lossy, kPayload), sample.type);
    }
  }
}

TEST(Detection, TellsDtsHdFromThePlainDtsThatItIsSignalledAs) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"streams/dts-hd.ts", "streams/mpeg2-dts.ts"}) {
    const std::string path = test::CorpusPath(name);
    const bool is_hd = test::Ffprobe(path, "-show_streams -select_streams a:0").at(0).Text("profile") == "DTS-HD MA";
    for (const size_t chunk_size : {184, 65536}) {
      EXPECT_EQ(DetectInChunks(kPid, kDts, test::StreamBytes(path, "a:0"), chunk_size), is_hd ? kDtsHd : kDts) << name;
    }
  }
}

TEST(Detection, GoesOnAfterMoreUndetectableDataThanItKeeps) {
  Listener detector(kPid, kAc3);
  for (int i = 0; i < 80; ++i) detector.Add(Bytes(60000, 0x11));
  EXPECT_FALSE(detector.Detect(false));
  detector.Add(SampleNamed("eac3"));
  EXPECT_TRUE(detector.Detect(false));
  EXPECT_EQ(detector.hooks, "ac3 1;");
}

// Pieces of a live PID come a few hundred bytes at a time, each followed by a pass: every probe must go on where it
// stopped, or a stream that none of them recognises costs time quadratic in its length.
TEST(Detection, LooksAtEachByteOfAnUnrecognisedStreamABoundedNumberOfTimes) {
  // Noise strewn with the sync words of every audio codec, which the probes must follow and refuse.
  Bytes noise(400'000);
  uint32_t state = 1;
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>((state = state * 1'103'515'245 + 12'345) >> 24);
  const Bytes syncs[] = {{0xFF, 0xFB}, {0xFF, 0xF1}, {0x7F, 0xFE, 0x80, 0x01}};
  for (size_t offset = 0, i = 0; offset + 8 < noise.size(); offset += 97, ++i) {
    const Bytes& sync = syncs[i % std::size(syncs)];
    std::ranges::copy(sync, noise.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  for (const ESType requested : {kAc3, kDts, kMpegAudio, kAacAdts, kAnyAudio}) {
    SCOPED_TRACE(static_cast<int>(requested));
    Listener detector(kPid, requested);
    test::ForEachChunk(noise, 262, [&](test::ByteSpan chunk) {
      detector.Add(chunk, false);
      detector.Detect(false);
    });
    EXPECT_EQ(detector.GetDetectedType(), kNone);
    // Four probes at most, each reading again the run of frames that it waits to see the end of, each time the data
    // have grown by an eighth: a bounded number of looks at each byte, where a pass over all of them costs thousands.
    EXPECT_LT(detector.GetProbedBytes(), 32 * noise.size()) << detector.GetProbedBytes();
  }
}

// A video stream that has shown its parameter sets waits for the picture behind its first one, which in an HD stream
// is as large as what all the streams of a multiplex that have found nothing may hold together, and which the stream's
// holder keeps for the stream. Its probe reads only the slice headers of that picture and holds a small part of it,
// and settles as it would on the whole, with the same parameter sets: the bytes it has let go are those before them.
TEST(Detection, AtItsParameterSetsHoldsLittleOfItsFirstPicture) {
  const std::string path = test::Ffmpeg(
      "hd.h264", "-f lavfi -i cellauto=s=1280x720:r=25 -frames:v 2 -c:v libx264 -preset ultrafast -b:v 14M -f h264");
  // Behind bytes that its probe refuses, so that there are some to let go of.
  const Bytes lead(10'000, 0x11);
  const Bytes video = Join({lead, test::ReadFile(path)});
  const size_t first_picture = lead.size() + test::Ffprobe(path, "-show_packets").at(0).Number("size");
  Listener whole(kPid, kH264);
  whole.Add(video, false);
  ASSERT_TRUE(whole.Detect(false));
  for (const size_t chunk_size : {size_t{184}, size_t{65'536}}) {
    SCOPED_TRACE(chunk_size);
    Listener h264(kPid, kH264);
    size_t most_held = 0;
    test::ForEachChunk(test::ByteSpan(video).first(first_picture), chunk_size, [&](test::ByteSpan chunk) {
      h264.Add(chunk, false);
      h264.Detect(false);
      most_held = std::max(most_held, h264.GetHeldBytes());
    });
    EXPECT_TRUE(h264.IsAtRandomAccessPoint());
    EXPECT_LT(most_held, first_picture / 4);
    h264.Add(test::ByteSpan(video).subspan(first_picture), false);
    EXPECT_TRUE(h264.Detect(false));
    EXPECT_EQ(h264.parameter_sets, whole.parameter_sets);
    EXPECT_EQ(h264.GetReleasedBytes(), lead.size());
  }
}

// Where the budget spares them, members at a random access point count against a bound of their own, and give up
// only past it; the others share the first bound among themselves.
TEST(ProbeBudgets, SpareMembersAtARandomAccessPoint) {
  struct Member : ProbeBudget::Member {
    bool at_access_point = false;
    int given_up = 0;
    ProbeBudget* budget = nullptr;
    uint64_t GetAwaitedBytes() const override { return 0; }
    void GiveUp() override {
      ++given_up;
      budget->Leave(*this, true);
    }
    bool IsAtRandomAccessPoint() const override { return at_access_point; }
  };
  constexpr size_t kBound = 1'000;
  for (const size_t spared : {size_t{0}, 8 * kBound}) {
    SCOPED_TRACE(spared);
    ProbeBudget budget(kBound, spared);
    Member picture, other_picture, junk;
    picture.budget = other_picture.budget = junk.budget = &budget;
    picture.at_access_point = other_picture.at_access_point = true;
    budget.Update(junk, kBound / 2);
    budget.Update(picture, 4 * kBound);
    EXPECT_EQ(picture.given_up, spared ? 0 : 1);
    EXPECT_EQ(junk.given_up, 0);
    budget.Update(junk, 2 * kBound);
    EXPECT_EQ(junk.given_up, 1);
    EXPECT_EQ(budget.GetHeldBytes(), spared ? 4 * kBound : 0);
    if (!spared) continue;
    // Past the second bound the spared member that holds most gives up, and only that one.
    budget.Update(other_picture, 3 * kBound);
    EXPECT_EQ(picture.given_up + other_picture.given_up, 0);
    budget.Update(other_picture, 5 * kBound);
    EXPECT_EQ(picture.given_up, 0);
    EXPECT_EQ(other_picture.given_up, 1);
    EXPECT_EQ(budget.GetHeldBytes(), 4 * kBound);
  }
}

TEST(Detection, CallsTheHookOfTheRequestedTypeOnce) {
  const Bytes junk(20, 0xFF);
  const Bytes dvd = Hex("07 0004 00 01 80 0000");
  const struct {
    ESType requested;
    Bytes packet;
    const char* hooks;
  } kCases[] = {
      {kDvbSubtitle, junk, "subtitle;"},
      {kTeletext, junk, "teletext;"},
      {kPrivateData, junk, "private;"},
      {kSpliceInfo, junk, "splice;"},
      {kAit, junk, "ait;"},
      {kPgs, junk, "pgs;"},
      {kDsmcc, junk, "dsmcc;"},
      {kPrivateStream2, junk, "private2;"},
      {kSubpicture, junk, "subpicture 0;"},
      {kUnhandled, junk, ""},
      {kLpcmDvd, junk, ""},
      {kLpcmDvd, dvd, "lpcm 6;"},
      {kTrueHdOrLpcm, dvd, "lpcm 6;"},
      {kLpcmHdmv, Hex("03C0 3140 0000"), "lpcm 4;"},
      {kAes3, Hex("0780 0000 0000"), "aes3 1;"},
      {kTrueHd, SampleNamed("ac3"), "ac3 2;"},
      {kDtsHd, SampleNamed("dts"), "dts 1;"},
      {kPrivateStream1, SampleNamed("dts"), "dts 0;"},
      {kPrivateStream1, Hex("0B77"), ""},
  };
  for (const auto& c : kCases) {
    Listener detector({0, 0xBD, 0, 0, false}, c.requested);
    for (int i = 0; i < 3; ++i) {
      detector.Add(c.packet, true, 0);
      detector.Detect(false);
    }
    EXPECT_EQ(detector.hooks, c.hooks) << static_cast<int>(c.requested);
  }
}

// An audio stream is believed once its first packet does not begin with another codec's frame, or in the last pass.
TEST(Detection, BelievesASignalledCodecWhenToldTo) {
  const Bytes adts = SampleNamed("aac");
  const struct {
    ESType requested;
    Bytes packet;     ///< Empty for none.
    ESType detected;  ///< Behind the packet, and then in the last pass.
    ESType last;
  } cases[] = {
      {kTrueHdOrLpcm, {}, kAc3, kAc3},      {kAnyVideo, {}, kNone, kNone},       {kDts, {}, kNone, kDts},
      {kDts, Bytes(100, 0x55), kDts, kDts}, {kMpegAudio, adts, kNone, kAacAdts}, {kAacAdts, adts, kAacAdts, kAacAdts},
  };
  for (const auto& [requested, packet, detected, last] : cases) {
    SCOPED_TRACE(static_cast<int>(requested));
    Listener detector(kPid, requested);
    detector.Add({});
    EXPECT_FALSE(detector.Detect(false));
    detector.SetAcceptSignalledType(true);
    detector.Add(packet, true, 0);
    EXPECT_EQ(detector.GetDetectedType(), detected);
    detector.Detect(true);
    EXPECT_EQ(detector.GetDetectedType(), last);
  }
}

TEST(Detection, AnnouncesEachSubStreamOnceAndWaitsForAllOfThem) {
  Listener detector({0, 0xBD, 0, 0, false}, kPrivateStream1);
  detector.Add(Hex("A0 07 0004 00 01 80"));
  detector.Add(Hex("A0 07 0004 00 05 80"));  // six channels: does not confirm the first header
  detector.Add(Hex("62 00"));
  test::ForEachChunk(SampleNamed("ac3"), 2000, [&](test::ByteSpan payload) {
    detector.Add(Hex("21 0010 0008"));
    detector.Add(Hex("80 01"));
    detector.Add(Join({Hex("0001"), Bytes(payload.begin(), payload.begin() + 100)}), false);
    detector.Add(payload.subspan(100), false);
  });
  EXPECT_FALSE(detector.Detect(false));
  for (int i = 0; i < 2; ++i) detector.Add(Hex("A0 07 0004 00 01 80"));
  EXPECT_TRUE(detector.Detect(false));
  EXPECT_EQ(detector.hooks, "subpicture 33;sub-ac3 128;sub-lpcm 160;");
}

}  // namespace
}  // namespace SPL
