/*
 * Checks how the first bytes of a payload are matched to an audio codec, by the sync word alone
 * and by the whole header. Samples of many codecs go through each check, and kFramedSamples and
 * Takes give the expected answers; samples outside that map must be taken for none of the framed
 * codecs.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "spl/detect/audio_frames.h"
#include "spl/detect/samples.h"
#include "support/tools.h"

namespace SPL {
namespace {

using test::Bytes;

constexpr Framed kEachCodec[] = {Framed::kMpegAudio, Framed::kAc3, Framed::kEac3,
                                 Framed::kAc3OrEac3, Framed::kDts, Framed::kAacAdts};

/// The codec of each of ffmpeg's samples whose frames a PES packet may begin with.
const std::map<std::string, Framed> kFramedSamples = {{"mp2", Framed::kMpegAudio},
                                                      {"aac", Framed::kAacAdts},
                                                      {"ac3", Framed::kAc3},
                                                      {"eac3", Framed::kEac3},
                                                      {"dts", Framed::kDts}};

// The relation runs one way: kAc3OrEac3 takes a stream of either kind, but kAc3 does not take
// kEac3 or the reverse.
bool Takes(Framed codec, Framed carried) {
  return codec == carried || (codec == Framed::kAc3OrEac3 && (carried == Framed::kAc3 || carried == Framed::kEac3));
}

TEST(AudioFrames, TellEachOfFfmpegsCodecsByItsSyncWordAsByItsHeader) {
  for (const test::Sample& sample : test::CodecSamples()) {
    SCOPED_TRACE(sample.name);
    const auto framed = kFramedSamples.find(sample.name);
    // For a sample outside the map this is kNone, which Takes matches with no entry of kEachCodec,
    // so each header check below must refuse it.
    const Framed carried = framed == kFramedSamples.end() ? Framed::kNone : framed->second;
    EXPECT_EQ(FrameCodecOf(sample.bytes), carried);
    for (const Framed codec : kEachCodec) {
      SCOPED_TRACE(static_cast<int>(codec));
      // Where a PID's PES packets have begun with frames, the sync word alone tells the codec.
      if (carried != Framed::kNone) {
        EXPECT_EQ(BeginsWithSyncOf(codec, sample.bytes), Takes(codec, carried));
      }
      EXPECT_EQ(BeginsWithFrameOf(codec, sample.bytes), Takes(codec, carried));
    }
    // DVB carries only these in private_stream_1.
    const ESType private_codec = carried == Framed::kDts              ? ESType::kDts
                                 : Takes(Framed::kAc3OrEac3, carried) ? ESType::kAc3
                                                                      : ESType::kNone;
    // E-AC-3 is reported as kAc3 too. MPEG audio and ADTS give kNone here although FrameCodecOf
    // names them.
    EXPECT_EQ(AudioCodecAt(sample.bytes), private_codec);
  }
}

TEST(AudioFrames, TakeNoAc3SyncWordWhoseBsidIsNeitherAc3sNorEac3s) {
  for (test::Sample& sample : test::CodecSamples()) {
    if (sample.name != "ac3" && sample.name != "eac3") continue;
    SCOPED_TRACE(sample.name);
    Bytes& bytes = sample.bytes;
    constexpr uint8_t kFirstUndefinedBsid = 17;
    // The bsid fills the upper five bits of the sixth byte and the lower three must survive: 17 <<
    // 3 is 0x88, so 0x40 becomes 0x88.
    bytes[5] = static_cast<uint8_t>(kFirstUndefinedBsid << 3 | (bytes[5] & 0x07));
    // The two sync bytes are untouched, so even the sync check has to look as far as the bsid.
    EXPECT_FALSE(BeginsWithSyncOf(Framed::kAc3OrEac3, bytes));
    EXPECT_FALSE(BeginsWithFrameOf(Framed::kAc3OrEac3, bytes));
    EXPECT_EQ(FrameCodecOf(bytes), Framed::kNone);
    EXPECT_EQ(AudioCodecAt(bytes), ESType::kNone);
  }
}

}  // namespace
}  // namespace SPL
