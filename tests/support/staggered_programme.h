// A programme whose audio starts before or after its video, and where each of its streams starts as tshark reads it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace test {

/// MPEG-2 video on PID 0x100 and MPEG audio on PID 0x101 in a transport stream, the audio starting `audio_start`
/// seconds after the video (before it, if negative); the two end together, nine seconds after the earlier begins.
/// Returns the path.
std::string StaggeredProgramme(double audio_start);

/// The PTS of each PID's first PES packet, in 100 ns, and the PID whose first PES packet comes first.
struct ProgrammeStart {
  explicit ProgrammeStart(const std::string& path);

  int64_t Earliest() const;
  /// Of the PID that comes first.
  int64_t First() const { return first_pts.at(first_pid); }

  std::map<uint16_t, int64_t> first_pts;
  uint16_t first_pid = 0;
};

}  // namespace test
