// Months of a live multiplex bring new PMT versions that change only the languages of its audio: a PID from "eng" to
// "deu" and back, two PIDs that swap theirs, a language given to a PID that had none. The pins stay, and so do their
// names and languages; the units all come; and what the core holds does not grow with the number of versions.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demux/floods/held_bytes.h"
#include "demux/support/media.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint16_t kPmtPid = 0x1000;  // ffmpeg's, as those below
constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kFirstAudioPid = 0x101;
constexpr uint16_t kSecondAudioPid = 0x102;
constexpr uint8_t kIso639LanguageTag = 0x0A;

uint16_t PidOf(ByteSpan packet) { return static_cast<uint16_t>((packet[1] << 8 | packet[2]) & 0x1FFF); }

/// The languages of the two audio PIDs in one version of the PMT; empty for none.
using Languages = std::pair<std::string, std::string>;

Bytes LanguageDescriptor(const std::string& code) {
  if (code.empty()) return {};
  return Descriptor(kIso639LanguageTag, Join({Bytes(code.begin(), code.end()), Hex("00")}));  // audio_type undefined
}

/// `laps` laps of ffmpeg's clip of two audio tracks, with the continuity counters going on from lap to lap, and each
/// of its PMTs (the `n`th from the start) replaced by one whose version and languages `of(n)` gives.
Bytes WithLanguageVersions(ByteSpan clip, size_t laps, const std::function<std::pair<uint8_t, Languages>(size_t)>& of) {
  Bytes out;
  std::map<uint16_t, uint8_t> next;  // continuity counter
  size_t pmts = 0;
  for (size_t lap = 0; lap < laps; ++lap) {
    for (size_t at = 0; at + kPacketSize <= clip.size(); at += kPacketSize) {
      Bytes packet(clip.begin() + static_cast<std::ptrdiff_t>(at),
                   clip.begin() + static_cast<std::ptrdiff_t>(at + kPacketSize));
      const uint16_t pid = PidOf(packet);
      if (pid == kPmtPid) {
        const auto [version, languages] = of(pmts++);
        Bytes payload = Join({Hex("00"), Pmt(1, kVideoPid,
                                             {{0x02, kVideoPid, {}},
                                              {0x03, kFirstAudioPid, LanguageDescriptor(languages.first)},
                                              {0x03, kSecondAudioPid, LanguageDescriptor(languages.second)}},
                                             version)});
        payload.resize(kPacketSize - 4, 0xFF);
        packet = Packet({.pid = pid, .unit_start = true}, payload);
      }
      const bool has_payload = (packet[3] & 0x10) != 0;
      packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | next[pid]);
      if (has_payload) next[pid] = static_cast<uint8_t>((next[pid] + 1) & 0x0F);
      Append(out, packet);
    }
  }
  return out;
}

struct Change {
  const char* name;
  Languages even, odd;  ///< Of the PMT versions by turns.
};

constexpr const char* kNames[] = {"Video (PID 256 @ Prog# 1)", "Audio (PID 257 @ Prog# 1)",
                                  "Audio (PID 258 @ Prog# 1)"};

const Change kChanges[] = {
    {"one PID from eng to deu and back", {"eng", "fra"}, {"deu", "fra"}},
    {"two PIDs that swap", {"eng", "deu"}, {"deu", "eng"}},
    {"a language given to a PID that had none, and taken away", {"", "fra"}, {"eng", "fra"}},
};

/// Each PMT a new version, the languages by turns.
std::function<std::pair<uint8_t, Languages>(size_t)> ByTurns(const Change& change) {
  return [&change](size_t n) { return std::pair{static_cast<uint8_t>(n % 32), n % 2 ? change.odd : change.even}; };
}

std::string NameWith(const char* name, const std::string& language) {
  return language.empty() ? name : std::string(name) + " lang:" + language;
}

TEST(LanguageVersions, KeepThePinsAndEveryUnit) {
  constexpr size_t kLaps = 3;
  const std::string path = TwoLanguagesClip();
  const Bytes clip = ReadFile(path);
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    RecordingHost host;
    host.PushToEnd(WithLanguageVersions(clip, kLaps, ByTurns(change)));
    // Named as the first version has it.
    EXPECT_EQ(host.PinNames(), (std::vector<std::string>{NameWith(kNames[1], change.even.first),
                                                         NameWith(kNames[2], change.even.second), kNames[0]}));
    for (const auto& [pid, stream] :
         {std::pair{kVideoPid, "v:0"}, std::pair{kFirstAudioPid, "a:0"}, std::pair{kSecondAudioPid, "a:1"}}) {
      SCOPED_TRACE(stream);
      const RecordingPin& pin = host.Pin(kNames[pid - kVideoPid]);
      Bytes laps;
      for (size_t lap = 0; lap < kLaps; ++lap) Append(laps, StreamBytes(path, stream));
      EXPECT_TRUE(SameBytes(pin.bytes, laps));
      EXPECT_EQ(pin.takeovers, 0);
    }
  }
}

// A thousand versions hold no more than a hundred and fifty did.
TEST(LanguageVersions, HoldNoMoreForEachVersion) {
  constexpr size_t kLaps = 16, kSettled = 3;
  const Bytes clip = ReadFile(TwoLanguagesClip());
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    const Bytes input = WithLanguageVersions(clip, kLaps, ByTurns(change));
    RecordingHost host;
    int64_t settled = 0;
    const size_t lap_size = clip.size();
    for (size_t lap = 0; lap < kLaps; ++lap) {
      host.Push(ByteSpan(input).subspan(lap * lap_size, lap_size));
      for (RecordingPin& pin : host.pins) pin.Clear();
      if (lap + 1 == kSettled) settled = HeldBytes();
    }
    EXPECT_EQ(host.pins.size(), 3u);
    EXPECT_LE(HeldBytes() - settled, 16 << 10);
  }
}

}  // namespace
}  // namespace test
