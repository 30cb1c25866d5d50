/*
 * Has ffmpeg make two programmes, then copies the stream packet by packet while following the
 * first programme's PCR as the clock. During an absence the second programme's packets are
 * dropped, and from the first change on every PAT is replaced by one that fits the moment. Other
 * packets pass unaltered, so the second programme's continuity counters may jump when it returns.
 */
#include "support/returning_programme.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint16_t kFirstPmtPid = 0x1000;  // ffmpeg's
constexpr uint16_t kSecondPmtPid = 0x1001;

uint16_t PidOf(ByteSpan packet) { return static_cast<uint16_t>((packet[1] << 8 | packet[2]) & 0x1FFF); }

}  // namespace

ReturningProgramme::ReturningProgramme(const std::vector<std::pair<double, double>>& away) {
  const std::string path = Ffmpeg("two_programmes.ts",
                                  "-f lavfi -i testsrc2=s=176x144:r=25:d=30 -f lavfi -i sine=r=48000:d=30 "
                                  "-f lavfi -i testsrc=s=176x144:r=25:d=30 -f lavfi -i anoisesrc=r=48000:seed=1:d=30 "
                                  "-map 0 -map 1 -map 2 -map 3 -c:v mpeg2video -c:a mp2 "
                                  "-program program_num=1:st=0:st=1 -program program_num=2:st=2:st=3");
  const Bytes source = ReadFile(path);
  const std::set<uint16_t> second = {kSecondPmtPid, kSecondVideoPid, kSecondAudioPid};
  std::optional<uint64_t> first_pcr;
  uint64_t pcr = 0;  // 90 kHz
  uint8_t version = 0;
  bool was_away = false;
  for (size_t at = 0; at + kPacketSize <= source.size(); at += kPacketSize) {
    const ByteSpan packet = ByteSpan(source).subspan(at, kPacketSize);
    const uint16_t pid = PidOf(packet);
    // The adaptation field must exist, be long enough for its flags and the six bytes of a PCR (1
    // + 6 = 7), and have the PCR flag set.
    if (pid == kFirstVideoPid && (packet[3] & 0x20) && packet[4] >= 7 && (packet[5] & 0x10)) {
      // Gathers the 33-bit base; the lowest bit is the top one of byte 10, and the 27 MHz
      // extension is ignored.
      pcr = uint64_t{packet[6]} << 25 | uint64_t{packet[7]} << 17 | uint64_t{packet[8]} << 9 |
            uint64_t{packet[9]} << 1 | packet[10] >> 7;
      if (!first_pcr) first_pcr = pcr;
    }
    // Between two PCRs the time stands still at the last one, and it is 0 before the first.
    const double time = first_pcr ? static_cast<double>(pcr - *first_pcr) / 90'000 : 0;
    const bool is_away =
        std::ranges::any_of(away, [&](const auto& span) { return time >= span.first && time < span.second; });
    // Steps on leaving and on returning: one span from 10 to 20 s gives version 1 at 10 s and
    // version 2 at 20 s.
    if (is_away != std::exchange(was_away, is_away)) ++version;
    if (is_away && second.contains(pid)) continue;
    if (pid == 0 && version > 0) {
      std::map<uint16_t, uint16_t> programmes = {{1, kFirstPmtPid}};
      if (!is_away) programmes[2] = kSecondPmtPid;
      // The leading 00 is the pointer_field, so the section starts right behind it; 0xFF then
      // stuffs the payload to 184 bytes.
      Bytes payload = Join({Hex("00"), Pat(programmes, version)});
      payload.resize(kPacketSize - 4, 0xFF);
      // Taking over the replaced packet's counter keeps PID 0 continuous.
      Append(stream,
             Packet({.pid = 0, .continuity = static_cast<uint8_t>(packet[3] & 0x0F), .unit_start = true}, payload));
      continue;
    }
    Append(stream, packet);
  }
}

}  // namespace test
