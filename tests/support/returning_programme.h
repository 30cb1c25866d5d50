// Two programmes in a transport stream, the second of which leaves the PAT for a while and comes back as it was.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace test {

struct ReturningProgramme {
  static constexpr uint16_t kFirstVideoPid = 0x100;  ///< Also the first programme's PCR_PID.
  static constexpr uint16_t kSecondVideoPid = 0x102;
  static constexpr uint16_t kSecondAudioPid = 0x103;

  /// ffmpeg's 30 s of MPEG-2 video and MPEG audio in each programme, all on one clock. The second programme, its PMT
  /// and streams, is away for each span of `away` (from and to, in seconds of the first programme's PCR), while each
  /// change of the PAT that this needs has a version of its own.
  explicit ReturningProgramme(const std::vector<std::pair<double, double>>& away);

  Bytes stream;
};

}  // namespace test
