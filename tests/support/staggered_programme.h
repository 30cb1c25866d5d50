// A programme whose audio starts before or after its video, and where each of its streams starts as ffprobe reads it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

/// MPEG-2 video and MPEG audio, the audio starting `audio_start` seconds after the video (before it, if negative);
/// the two end together, nine seconds after the earlier begins. In a transport stream (`extension` "ts", video on
/// PID 0x100 and audio on 0x101) or a program stream ("vob"); with B-pictures, the video's first PTS lies ahead of
/// its first DTS and of later pictures' PTS. Returns the path.
std::string StaggeredProgramme(double audio_start, const std::string& extension = "ts", bool b_pictures = false);

/// The PTS of each stream's packets, in 100 ns and in the order in which they come. Streams are keyed by ffprobe's
/// identifier: the PID in a transport stream, 0x100 plus the stream id in a program stream.
struct ProgrammeStart {
  explicit ProgrammeStart(const std::string& path);

  /// Where the programme's time line begins: the earliest PTS among the first pictures and frames of all streams.
  int64_t Earliest() const;

  std::map<uint16_t, int64_t> first_pts;
  std::map<uint16_t, std::vector<int64_t>> pts;
};

}  // namespace test
