#include "support/staggered_programme.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "support/tools.h"

namespace test {

std::string StaggeredProgramme(double audio_start) {
  const double late = std::abs(audio_start);
  const std::string delay = "-itsoffset " + std::to_string(late) + " ";
  const std::string video = "-f lavfi -i testsrc2=s=352x288:r=25:d=" + std::to_string(audio_start < 0 ? 9 - late : 9);
  const std::string audio = "-f lavfi -i anoisesrc=r=48000:seed=1:d=" + std::to_string(audio_start > 0 ? 9 - late : 9);
  return Ffmpeg("audio_at_" + std::to_string(audio_start) + ".ts", (audio_start < 0 ? delay : "") + video + " " +
                                                                       (audio_start > 0 ? delay : "") + audio +
                                                                       " -c:v mpeg2video -c:a mp2");
}

ProgrammeStart::ProgrammeStart(const std::string& path) {
  constexpr double kUnitsPerSecond = 10'000'000;
  std::map<uint16_t, int64_t> first_packet;
  for (const Record& record :
       Tshark(path, "mpeg-pes || mp2t.pusi == 1", {"mp2t.pid", "mp2t.pusi", "frame.number", "mpeg-pes.pts"})) {
    const auto pid = static_cast<uint16_t>(record.Number("mp2t.pid"));
    if (record.Number("mp2t.pusi") == 1) first_packet.try_emplace(pid, record.Number("frame.number"));
    // A PES packet is read once it is whole, so its PTS shows at a later packet.
    if (record.Has("mpeg-pes.pts")) {
      first_pts.try_emplace(pid, std::llround(std::stod(record.Text("mpeg-pes.pts")) * kUnitsPerSecond));
    }
  }
  for (const auto& [pid, pts] : first_pts) {
    if (!first_pid || first_packet.at(pid) < first_packet.at(first_pid)) first_pid = pid;
  }
}

int64_t ProgrammeStart::Earliest() const {
  int64_t earliest = INT64_MAX;
  for (const auto& [pid, pts] : first_pts) earliest = std::min(earliest, pts);
  return earliest;
}

}  // namespace test
