/*
 * Checks AES3 audio as SMPTE 302M carries it: the header that the stream reports against ffprobe's
 * reading of the same file, and the detection of the format from four-byte headers fed one after
 * the other.
 */
#include "spl/aes3/stream.h"
#include "spl/aes3/stream_descriptor.h"
#include "spl/support/codecs.h"

namespace SPL_AES3 {
namespace {

using namespace test;

TEST(Aes3, TheStreamReportsWhatFfprobeReads) {
  for (const char* options :
       {"-ac 2 -sample_fmt s16", "-ac 6 -sample_fmt s32 -bits_per_raw_sample 20", "-ac 8 -sample_fmt s32"}) {
    const std::string path = EncodeAudio("aes3.ts", std::string("-t 0.1 -c:a s302m -strict -2 ") + options);
    const Bytes bytes = StreamBytes(path, "a:0");
    AES3Stream stream;
    AES3Hdr header;
    EventListener listener(stream, [&](SPL::BaseEvent& event) { header = *event.As<AES3Hdr>()->GetHeader(); });
    // The same bytes at the same position give no result until the last argument is true.
    EXPECT_FALSE(stream.Process(0, bytes.data(), bytes.size(), false, false));
    ASSERT_TRUE(stream.Process(0, bytes.data(), bytes.size(), false, true));
    EXPECT_EQ(header.channel_count, ProbeStream(path).Number("channels"));
    EXPECT_EQ(header.bits_per_sample, ProbeStream(path).Number("bits_per_raw_sample"));
    EXPECT_NEAR(header.duration, AudioFrameDuration(path), 8);  // It is rounded down to eight units.
  }
}

TEST(Aes3, DetectionNeedsTwoLikeHeadersInARow) {
  ExpectNeedsAllOf(AES3Hdr(), Hex("0780 0000"));
  const std::pair<const char*, bool> kSteps[] = {{"0780 0000", false}, {"0500 0000", true},  {"0780 C020", false},
                                                 {"0780 C020", true},  {"0780 C021", false}, {"0780 C020", false},
                                                 {"0000 C020", false}, {"0780 C030", false}, {"0780 C030", false}};
  // The descriptor carries its state from step to step, so the order of kSteps matters. 0500 0000
  // counts as like 0780 0000, so the first two bytes may differ, while 0780 C030 is not detected
  // even when repeated.
  AES3StreamDescriptor descriptor;
  for (const auto& step : kSteps) {
    // Detect returns false even at the steps that complete the detection, so the outcome is read
    // from IsDetected.
    EXPECT_FALSE(Detect(descriptor, Hex(step.first), true));
    EXPECT_EQ(descriptor.IsDetected(), step.second) << &step - kSteps;
  }
}

}  // namespace
}  // namespace SPL_AES3
