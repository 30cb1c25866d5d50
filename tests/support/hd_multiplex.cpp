/*
 * Encodes one programme with ffmpeg, then has a second run copy its streams, without encoding
 * again, into as many programmes as asked for. WithoutFirstTables works on the bytes of such a
 * multiplex and relies on the PIDs that ffmpeg gives its tables.
 */
#include "support/hd_multiplex.h"

#include "support/tools.h"

namespace test {

HdMultiplex MakeHdMultiplex(int programmes, HdPictures pictures) {
  // Indexed by HdPictures, so the order here must match the enumerators.
  const char* const video[] = {
      "cellauto=s=1280x720:r=25 -f lavfi -i sine=r=48000 -ac 2 -t 1 -c:v libx264 -preset ultrafast -g 25 -b:v 14M",
      "cellauto=s=1920x1080:r=25:seed=1 -f lavfi -i sine=r=48000 -ac 2 -t 1 -frames:v 3 -c:v libx264 -preset"
      " ultrafast -qp 26",
      "cellauto=s=3840x2160:r=25:seed=1 -f lavfi -i sine=r=48000 -ac 2 -t 1 -frames:v 3 -c:v libx264 -preset"
      " ultrafast -qp 26",
  };
  const std::string programme =
      Ffmpeg("hd.ts", "-f lavfi -i " + std::string(video[static_cast<int>(pictures)]) + " -c:a aac -f mpegts");
  // ffmpeg reads as far as the end of the first picture to learn the streams.
  std::string arguments = "-probesize 100M -i " + Quote(programme);
  // Each round adds one video and one audio stream, which fixes the output's numbering: programme
  // k owns streams 2k and 2k + 1. The -program arguments below depend on this order.
  for (int k = 0; k < programmes; ++k) arguments += " -map 0:v -map 0:a";
  arguments += " -c copy";
  for (int k = 0; k < programmes; ++k) {
    // Numbers start at 1 because a PAT uses programme number 0 for the network PID.
    arguments += " -program program_num=" + std::to_string(k + 1) + ":st=" + std::to_string(2 * k) +
                 ":st=" + std::to_string(2 * k + 1);
  }
  return {programme, Ffmpeg("hd-multiplex.ts", arguments + " -f mpegts")};
}

Bytes WithoutFirstTables(ByteSpan multiplex, int programmes, int sets) {
  constexpr size_t kPacketSize = 188;
  constexpr uint16_t kPatPid = 0, kFirstPmtPid = 0x1000;  // as ffmpeg numbers them
  Bytes kept;
  int cut = 0;
  for (size_t offset = 0; offset + kPacketSize <= multiplex.size(); offset += kPacketSize) {
    const ByteSpan packet = multiplex.subspan(offset, kPacketSize);
    const int pid = (packet[1] & 0x1F) << 8 | packet[2];
    const bool table = pid == kPatPid || (pid >= kFirstPmtPid && pid < kFirstPmtPid + programmes);
    // A set is one PAT and a PMT per programme: 3 programmes and 2 sets drop the first 8 table
    // packets. Packets are counted, not sections, so each table has to fit in one packet.
    if (table && cut < sets * (1 + programmes)) {
      ++cut;
    } else {
      kept.insert(kept.end(), packet.begin(), packet.end());
    }
  }
  return kept;
}

}  // namespace test
