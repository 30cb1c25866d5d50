/*
 * Drives the HEVC stream reader through shared checks, which get the format and a stream and do
 * the comparing themselves. The streams are encoded by x265 through the helpers of streams.h,
 * except for two corpus captures, whose test is skipped when there is no corpus. Checks on cut
 * units take the probed transport stream, and checks on output take the elementary stream made
 * from the same path.
 */
#include "bitstream/readers/hevc_stream_reader.h"

#include <gtest/gtest.h>

#include "bitstream/hevc/streams.h"
#include "bitstream/support/nal_reader_check.h"

namespace bitstream {
namespace {

using namespace test;

/// x265's B-frames, field pictures with their timing messages, and several slices to a picture, in transport
/// streams.
std::vector<std::string> Encoded() {
  return TransportStreams(X265Arguments,
                          {{"-bf 3", "b-pyramid=1"}, {"-bf 2", "interlace=tff"}, {"-bf 1", "slices=4:aud=1"}});
}

TEST(HevcReader, CutsUnitsAsFfmpegDoesWithTheirTimesTypesAndFormat) {
  for (const std::string& path : Encoded()) {
    SCOPED_TRACE(path);
    ExpectProbedUnits(FORMAT_HEVC, ProbedVideo(path));
  }
}

TEST(HevcReader, OutputDecodesAsTheInputInEveryFraming) {
  for (const std::string& path : Encoded()) {
    SCOPED_TRACE(path);
    ExpectFaithfulOutput(FORMAT_HEVC, ElementaryStream(path));
  }
}

TEST(HevcReader, CapturesAgreeWithFfprobe) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"hevc-aac-scte35.ts", "hevc-predicted-rps.ts"}) {
    SCOPED_TRACE(name);
    const std::string path = CorpusPath(std::string("streams/") + name);
    ExpectProbedUnits(FORMAT_HEVC, ProbedVideo(path), true);
    ExpectFaithfulOutput(FORMAT_HEVC, ElementaryStream(path), 4, true);
  }
}

TEST(HevcReader, InsertsParameterSetsWhereDecodingCanStart) {
  // Equal keyint and min-keyint fix the distance between key frames at 12, so the stream's 1.5
  // seconds, about 45 pictures, hold several places where decoding can start.
  ExpectHeadersAtRandomAccess(FORMAT_HEVC, X265("-bf 2", "keyint=12:min-keyint=12:repeat-headers=1"));
}

TEST(HevcReader, AUnitThatEndsUndeliveredPassesItsTimeOn) {
  ExpectUndeliveredUnitPassesTimeOn(FORMAT_HEVC, X265("-bf 0"), SR_EVENT_HEVC_SLICE);
}

TEST(HevcReader, AbandonsAUnitThatOutgrowsItsBuffer) {
  // Reserved NAL units are kept without being read, and never end a unit by themselves.
  ExpectAbandonsEndlessUnit(FORMAT_HEVC, X265("-bf 0"), Hex("00 00 01 5a 01"));
}

TEST(HevcReader, GathersWhatADecoderNeedsAtAFormatChange) { ExpectCodecSpecificData(FORMAT_HEVC, X265("-bf 0")); }

TEST(HevcReader, RecoversFromJunkInMidStream) { ExpectRecoveryFromJunk(FORMAT_HEVC, X265("-bf 2")); }

}  // namespace
}  // namespace bitstream
