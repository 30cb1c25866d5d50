#include "bitstream/readers/avc_stream_reader.h"

#include <gtest/gtest.h>

#include "bitstream/avc/streams.h"
#include "bitstream/support/nal_reader_check.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using namespace test;

/// x264's B-frames with pyramid, interlaced (adaptive frame/field) coding, and several slices to a picture, in
/// transport streams.
std::vector<std::string> Encoded() {
  std::vector<std::string> paths;
  for (const auto& [options, parameters] : std::initializer_list<std::pair<std::string, std::string>>{
           {"-bf 3", "b-pyramid=normal"}, {"-flags +ildct+ilme -bf 2", "tff=1:pic-struct=1"}, {"-bf 1", "slices=4"}}) {
    paths.push_back(Ffmpeg("avc.ts", X264Arguments(options, parameters) + " -f mpegts"));
  }
  return paths;
}

TEST(AvcReader, CutsUnitsAsFfmpegDoesWithTheirTimesTypesAndFormat) {
  for (const std::string& path : Encoded()) {
    SCOPED_TRACE(path);
    ExpectProbedUnits(FORMAT_AVC, ProbedVideo(path));
  }
}

TEST(AvcReader, CapturesAgreeWithFfprobe) {
  SKIP_WITHOUT_CORPUS();
  // Field pictures, which start with neither a delimiter nor parameter sets.
  const std::string path = CorpusPath("streams/h264-eac3.ts");
  ExpectProbedUnits(FORMAT_AVC, ProbedVideo(path), true);
  ExpectFaithfulOutput(FORMAT_AVC, ElementaryStream(path), 4, true);
}

TEST(AvcReader, OutputDecodesAsTheInputInEveryFraming) {
  for (const std::string& path : Encoded()) {
    SCOPED_TRACE(path);
    ExpectFaithfulOutput(FORMAT_AVC, ElementaryStream(path), 4, true);
  }
}

TEST(AvcReader, RecoversFromJunkInMidStream) { ExpectRecoveryFromJunk(FORMAT_AVC, X264("-bf 2")); }

}  // namespace
}  // namespace bitstream
