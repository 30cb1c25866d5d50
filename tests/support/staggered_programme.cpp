/*
 * Makes a clip whose audio and video start apart, and reads back from a file when each stream
 * starts. ProgrammeStart gathers the packet times of each stream in file order, and Earliest
 * searches the first few of them.
 */
#include "support/staggered_programme.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "support/tools.h"

namespace test {
namespace {

/// Pictures out of order show their earliest time among this many.
constexpr size_t kReorderedPictures = 8;

}  // namespace

std::string StaggeredProgramme(double audio_start, const std::string& extension, bool b_pictures) {
  const double late = std::abs(audio_start);
  // ffmpeg applies -itsoffset to the input that follows it, so the delay is put before whichever
  // stream is late.
  const std::string delay = "-itsoffset " + std::to_string(late) + " ";
  // The late stream is shortened so that both end at 9 s: an audio_start of -2 gives 7 s of video
  // from 2 s on.
  const std::string video = "-f lavfi -i testsrc2=s=352x288:r=25:d=" + std::to_string(audio_start < 0 ? 9 - late : 9);
  const std::string audio = "-f lavfi -i anoisesrc=r=48000:seed=1:d=" + std::to_string(audio_start > 0 ? 9 - late : 9);
  return Ffmpeg("audio_at_" + std::to_string(audio_start) + (b_pictures ? "_b." : ".") + extension,
                (audio_start < 0 ? delay : "") + video + " " + (audio_start > 0 ? delay : "") + audio +
                    " -c:v mpeg2video -c:a mp2" + (b_pictures ? " -bf 2" : ""));
}

ProgrammeStart::ProgrammeStart(const std::string& path) {
  std::map<int64_t, uint16_t> ids;
  for (const Record& stream : Ffprobe(path, "-show_streams")) {
    ids[stream.Number("index")] = static_cast<uint16_t>(stream.Number("id"));
  }
  // The flags keep ffmpeg from filling in timestamps that the file lacks; packets without one are
  // skipped.
  for (const Record& packet : Ffprobe(path, "-fflags +noparse+nofillin -show_packets")) {
    if (!packet.Has("pts")) continue;
    const uint16_t id = ids.at(packet.Number("stream_index"));
    // From 90 kHz to units of 100 ns: 90000 becomes 10000000.
    const int64_t time = packet.Number("pts") * 1000 / 9;
    // Keeps the first time in file order, which need not be the earliest when pictures are
    // reordered.
    first_pts.try_emplace(id, time);
    pts[id].push_back(time);
  }
}

int64_t ProgrammeStart::Earliest() const {
  int64_t earliest = INT64_MAX;
  for (const auto& [id, times] : pts) {
    const size_t shown = std::min(times.size(), kReorderedPictures);
    earliest = std::min(earliest, *std::min_element(times.begin(), times.begin() + static_cast<ptrdiff_t>(shown)));
  }
  return earliest;
}

}  // namespace test
