// Programmes whose PMTs list streams on PIDs that carry nothing: they take no room from a programme that carries data.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "demux/support/media.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr uint16_t kClipPmtPid = 0x1000;

/// A second of H.264, AAC and AC-3 as programme 1, as ffmpeg packs it.
std::string ThreeStreamClip() {
  return Ffmpeg("three.ts",
                "-f lavfi -i testsrc2=s=176x144:r=25:d=6 -f lavfi -i sine=r=48000:d=6 -ac 2 -g 12 -map 0 -map 1 -map 1 "
                "-c:v libx264 -threads 1 -c:a:0 aac -c:a:1 ac3 -f mpegts");
}

/// A PAT that lists programme 1 on the clip's PMT PID and `others` programmes besides, each on
/// a PMT PID of its own; then the PMTs of the others, each with a video and an audio stream on PIDs that carry
/// nothing, and where `shared_pid` is set, the first of them with the clip's stream of that PID too; then the clip,
/// whose PAT packets give way to that PAT.
Bytes BehindSilentProgrammes(ByteSpan clip, uint32_t others, std::optional<PmtElement> shared = std::nullopt) {
  constexpr uint32_t kMostPerSection = 253;  // in a section_length of 1,021 bytes (ISO/IEC 13818-1, 2.4.4.5)
  const auto pmt_pid = [](uint32_t program) { return static_cast<uint16_t>(0x200 + program % 0xE00); };
  const auto stream_pid = [](uint32_t program) { return static_cast<uint16_t>(0x1100 + program % 0x700 * 2); };
  const uint32_t sections = (others + kMostPerSection) / kMostPerSection;
  const uint32_t per_section = (others + sections) / sections;
  std::vector<Bytes> pat;
  for (uint32_t number = 0; number < sections; ++number) {
    const SectionHeader header{
        .version = 1, .number = static_cast<uint8_t>(number), .last_number = static_cast<uint8_t>(sections - 1)};
    BitPacker programs;
    for (uint32_t program = number * per_section + 1; program <= std::min(others + 1, (number + 1) * per_section);
         ++program) {
      programs.Bits(16, program).Bits(3, 7).Bits(13, program == 1 ? kClipPmtPid : pmt_pid(program));
    }
    pat.push_back(LongSection(header, programs.bytes()));
  }
  Multiplex mux;
  for (const Bytes& section : pat) mux.AddSection(0, section);
  for (uint32_t program = 2; program <= others + 1; ++program) {
    const uint16_t pid = stream_pid(program);
    std::vector<PmtElement> elements = {{0x02, pid}, {0x03, static_cast<uint16_t>(pid + 1)}};
    if (shared && program == 2) elements.push_back(*shared);
    mux.AddSection(pmt_pid(program), Pmt(static_cast<uint16_t>(program), pid, elements));
  }
  Bytes bytes = mux.bytes();
  for (size_t offset = 0; offset + 188 <= clip.size(); offset += 188) {
    const ByteSpan packet = clip.subspan(offset, 188);
    if (((packet[1] & 0x1F) << 8 | packet[2]) != 0) {
      bytes.insert(bytes.end(), packet.begin(), packet.end());
    } else {
      Multiplex pats;
      for (const Bytes& section : pat) pats.AddSection(0, section);
      Append(bytes, pats.bytes());
    }
  }
  return bytes;
}

// Other programmes list hundreds of streams on PIDs that carry nothing, and their PMTs come first: those streams wait
// for data that never come, and programme 1, which follows, gets each of its streams whole, at both push sizes. So it
// does where one of the others lists programme 1's AAC as its own too, which fills the last room (ISO/IEC 13818-1
// lets programmes share an elementary PID).
TEST(ListedSilence, TakesNoRoomFromAProgrammeThatCarriesData) {
  const std::string path = ThreeStreamClip();
  const Bytes clip = ReadFile(path);
  const Bytes video = StreamBytes(path, "v:0"), aac = StreamBytes(path, "a:0"), ac3 = StreamBytes(path, "a:1");
  const struct {
    const char* name;
    uint32_t others;
    std::optional<PmtElement> shared = std::nullopt;
  } cases[] = {
      {"255 programmes", 255},
      {"255 programmes, one of which shares the AAC", 255, PmtElement{0x0F, 0x101}},
      {"256 programmes", 256},
      {"1,000 programmes", 1'000},
      {"a PAT of 64,768 programmes", 64'767},
  };
  for (const auto& [name, others, shared] : cases) {
    const Bytes input = BehindSilentProgrammes(clip, others, shared);
    for (const size_t block_size : {size_t{1'316}, RecordingHost::kBlockSize}) {
      SCOPED_TRACE(std::string(name) + ", pushes of " + std::to_string(block_size));
      RecordingHost host;
      host.PushToEnd(input, block_size);
      std::vector<std::string> names = host.PinNames();
      // The programme that shares a stream may have its own pin of it.
      std::erase_if(names, [](const std::string& pin) { return !pin.ends_with("Prog# 1)"); });
      EXPECT_EQ(names.size(), 3u) << (names.empty() ? "" : names[0]);
      if (names.size() != 3) continue;
      EXPECT_TRUE(SameBytes(host.Pin("H264").bytes, video));
      EXPECT_TRUE(SameBytes(host.Pin("AAC (PID 257 @ Prog# 1)").bytes, aac));
      EXPECT_TRUE(SameBytes(host.Pin("AC3").bytes, ac3));
    }
  }
}

}  // namespace
}  // namespace test
