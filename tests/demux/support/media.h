// The small clips that the core's tests share, and comparisons with what ffmpeg reads in them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demux/support/recording_host.h"
#include "support/tools.h"

namespace test {

/// A second of video with `-map 0` and of a tone with `-map 1`, encoded and packed as `arguments` say.
inline std::string Clip(const std::string& name, const std::string& arguments) {
  return Ffmpeg(
      name, "-f lavfi -i testsrc2=s=176x144:r=25:d=1 -f lavfi -i sine=r=48000:d=1 -ac 2 -strict -2 -g 12 " + arguments);
}

/// MPEG-2 video on PID 256 or id 0xE0, and MPEG audio on PID 257 or id 0xC0.
inline std::string PlainClip(const std::string& format) {
  return Clip("plain.bin", "-map 0 -map 1 -c:v mpeg2video -bf 2 -c:a mp2 -f " + format);
}

/// Says where two long byte strings part, without printing them.
inline testing::AssertionResult SameBytes(ByteSpan ours, ByteSpan theirs) {
  const auto mismatch = std::ranges::mismatch(ours, theirs);
  if (mismatch.in1 == ours.end() && mismatch.in2 == theirs.end()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << ours.size() << " bytes against " << theirs.size() << ", alike up to "
                                     << mismatch.in1 - ours.begin();
}

/// The "pts" or "dts" that the stream's packet headers carry, in 100 ns.
inline std::vector<int64_t> ProbedTimes(const std::string& path, const std::string& stream, const std::string& field) {
  std::vector<int64_t> times;
  for (const Record& packet : Ffprobe(path, "-fflags +noparse+nofillin -show_packets -select_streams " + stream)) {
    if (packet.Has("pts")) times.push_back(packet.Number(packet.Has(field) ? field : "pts") * 1000 / 9);
  }
  return times;
}

inline constexpr size_t kBlockSizes[] = {1, 187, 1'316, 65'536};

}  // namespace test
