/*
 * Builds transport streams in memory for a long run of laps, and damages them. The constructors of
 * both stream classes encode one picture and a second of sound, and lay out a lap for each line-up
 * of streams with times from zero. NextLap copies a lap and patches tables, continuity counters
 * and time stamps in the copy, so that these run on from lap to lap. It copies one ready packet
 * over each packet of a table's PID, so a PAT or PMT must fit in one packet. SoakStream's laps
 * come out undamaged, for DamageLap and FlipBits to spoil; ChangingMultiplex spoils some of its
 * own.
 */
#include "filter/soak/soak_stream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <utility>

#include "support/damage.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint8_t kStreamTypeMpeg2Video = 0x02;
constexpr uint8_t kStreamTypeMpeg1Audio = 0x03;
constexpr uint8_t kTableIdSdt = 0x42;
constexpr uint8_t kServiceDescriptorTag = 0x48;
constexpr uint8_t kDigitalTelevisionService = 0x01;
constexpr int kRunning = 4;  // running_status
constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint8_t kAudioStreamId = 0xC0;
constexpr uint16_t kSdtPid = 0x11;
constexpr uint16_t kProgram = 1;
/// The PAT and PMT come every 100 ms, the SDT every second.
constexpr int64_t kTableTicks = 9000;
constexpr int kTablesPerSdt = 10;

// The service id equals the program number, which ties the names to the programme in the PAT. The
// names sit in a descriptor, each behind its own length byte.
Bytes Sdt() {
  const Bytes service =
      BitPacker().Bits(8, kDigitalTelevisionService).Sized(8, Ascii("Velunda")).Sized(8, Ascii("Soak")).bytes();
  BitPacker body;
  body.Bits(16, 1).Ones(8);  // original_network_id
  body.Bits(16, kProgram)
      .Ones(6)
      .Bits(2, 0)
      .Bits(3, kRunning)
      .Flag(false)
      .Sized(12, Descriptor(kServiceDescriptorTag, service));
  return LongSection({.table_id = kTableIdSdt, .extension = 1, .private_indicator = true}, body.bytes());
}

// The video PID is also the PCR PID, since the laps put clock references on video packets alone.
Bytes PmtOf(bool extra_audio, uint8_t version) {
  std::vector<PmtElement> elements{{kStreamTypeMpeg2Video, SoakStream::kVideoPid},
                                   {kStreamTypeMpeg1Audio, SoakStream::kAudioPid}};
  if (extra_audio) elements.push_back({kStreamTypeMpeg1Audio, SoakStream::kExtraAudioPid});
  return Pmt(kProgram, SoakStream::kVideoPid, elements, version);
}

/// MPEG audio frames of 192 bytes: 48 kHz, 64 kbit/s, mono.
std::vector<Bytes> AudioFrames() {
  // A frame holds 1152 samples: 1152 / 48000 s * 64000 bit/s / 8 = 192 bytes.
  constexpr size_t kFrameSize = 192;
  const Bytes audio = ReadFile(Ffmpeg("soak.mp2", "-f lavfi -i sine=f=440:r=48000:d=1 -ac 1 -c:a mp2 -b:a 64k"));
  std::vector<Bytes> frames;
  // An incomplete frame at the end is dropped. Callers take an index modulo the number of frames,
  // so the list must not be empty.
  for (size_t at = 0; at + kFrameSize <= audio.size(); at += kFrameSize) {
    frames.emplace_back(audio.begin() + at, audio.begin() + at + kFrameSize);
  }
  return frames;
}

// The 33 bits lie in five bytes as groups of 3, 15 and 15, each followed by a marker bit that the
// shifts drop. 21 00 05 BF 21 gives 2 << 15 | 0xBF << 7 | 16 = 90000, one second.
uint64_t ReadTimeStamp(const uint8_t* field) {
  return (uint64_t{field[0]} >> 1 & 7) << 30 | uint64_t{field[1]} << 22 | (uint64_t{field[2]} >> 1) << 15 |
         uint64_t{field[3]} << 7 | field[4] >> 1;
}

void WriteTimeStamp(uint8_t* field, uint64_t time) {
  // The upper four bits tell a lone PTS from a PTS or DTS of a pair, so they are kept; each marker
  // bit is set to 1.
  field[0] = static_cast<uint8_t>((field[0] & 0xF0) | (time >> 29 & 0x0E) | 1);
  field[1] = static_cast<uint8_t>(time >> 22);
  field[2] = static_cast<uint8_t>((time >> 14 & 0xFE) | 1);
  field[3] = static_cast<uint8_t>(time >> 7);
  field[4] = static_cast<uint8_t>((time << 1 & 0xFE) | 1);
}

/// Moves the PCR and the PES time stamps of one packet on by `ticks`, modulo 2^33.
void ShiftTimes(uint8_t* packet, int64_t ticks) {
  const auto shifted = [ticks](uint64_t time) { return (time + ticks) % SoakStream::kWrapTicks; };
  const bool adaptation = packet[3] & 0x20;
  if (adaptation && packet[4] >= 7 && packet[5] & 0x10) {
    uint8_t* pcr = packet + 6;
    const uint64_t base =
        uint64_t{pcr[0]} << 25 | uint64_t{pcr[1]} << 17 | uint64_t{pcr[2]} << 9 | uint64_t{pcr[3]} << 1 | pcr[4] >> 7;
    const uint64_t moved = shifted(base);
    pcr[0] = static_cast<uint8_t>(moved >> 25);
    pcr[1] = static_cast<uint8_t>(moved >> 17);
    pcr[2] = static_cast<uint8_t>(moved >> 9);
    pcr[3] = static_cast<uint8_t>(moved >> 1);
    // The low seven bits are not part of the base and stay, as does the sixth byte: a move by
    // whole 90 kHz ticks leaves the 27 MHz extension as it is.
    pcr[4] = static_cast<uint8_t>((moved & 1) << 7 | (pcr[4] & 0x7F));
  }
  if (!(packet[1] & 0x40)) return;
  uint8_t* pes = packet + 4 + (adaptation ? 1 + packet[4] : 0);
  // Nine header bytes and two stamps of five make 19, so nothing past the packet is touched. The
  // start code 00 00 01 tells PES packets from table sections.
  if (pes + 19 > packet + kPacketSize || pes[0] != 0 || pes[1] != 0 || pes[2] != 1) return;
  const int flags = pes[7] >> 6;
  if (flags & 2) WriteTimeStamp(pes + 9, shifted(ReadTimeStamp(pes + 9)));
  if (flags == 3) WriteTimeStamp(pes + 14, shifted(ReadTimeStamp(pes + 14)));
}

}  // namespace

SoakStream::SoakStream(int64_t first_ticks) : next_start_(first_ticks) {
  const Bytes picture =
      ReadFile(Ffmpeg("soak.m2v", "-f lavfi -i testsrc2=s=176x144:r=25 -frames:v 1 -c:v mpeg2video -q:v 20"));
  const std::vector<Bytes> audio = AudioFrames();
  const Bytes pat = Pat({{kProgram, kPmtPid}});
  const Bytes sdt = Sdt();

  for (const bool extra : {false, true}) {
    // The version is a five-bit field. Each version has its own packet because the section's CRC
    // changes with it.
    for (uint8_t version = 0; version < 32; ++version) {
      pmts_[extra][version] = Multiplex().AddSection(kPmtPid, PmtOf(extra, version)).bytes();
    }
    // Each kind of unit at its own pace, in the order of their times.
    Multiplex multiplex;
    std::vector<int64_t>& times = times_[extra];
    // Gives `time` to the packets added since the last call, as resize leaves earlier entries
    // alone. The list thus holds one time per packet.
    const auto note = [&](int64_t time) { times.resize(multiplex.bytes().size() / kPacketSize, time); };
    int64_t table = 0, video = 0, sound = 0;
    for (;;) {
      // One unit is taken per pass. When several are due at once, tables come first, then video,
      // then sound: at time 0 that takes three passes.
      const int64_t next = std::min({table * kTableTicks, video * kVideoFrameTicks, sound * kAudioFrameTicks});
      if (next >= kLapTicks) break;
      if (next == table * kTableTicks) {
        multiplex.AddSection(0, pat).AddSection(kPmtPid, PmtOf(extra, 0));
        if (table % kTablesPerSdt == 0) multiplex.AddSection(kSdtPid, sdt);
        ++table;
      } else if (next == video * kVideoFrameTicks) {
        // The PCR counts at 27 MHz, 300 to a 90 kHz tick. The PTS lies kDecodeDelayTicks ahead of
        // it, which leaves a decoder time to take the picture in.
        multiplex.AddPes(kVideoPid, Pes(kVideoStreamId, picture, next + kDecodeDelayTicks), next * 300);
        ++video;
      } else {
        const Bytes& frame = audio[sound % audio.size()];
        multiplex.AddPes(kAudioPid, Pes(kAudioStreamId, frame, next + kDecodeDelayTicks));
        if (extra) multiplex.AddPes(kExtraAudioPid, Pes(kAudioStreamId + 1, frame, next + kDecodeDelayTicks));
        ++sound;
      }
      note(next);
    }
    laps_[extra] = multiplex.bytes();
  }
}

ByteSpan SoakStream::NextLap() {
  lap_start_ = next_start_;
  next_start_ += kLapTicks;
  lap_ = laps_[with_extra_];
  const Bytes& pmt = pmts_[with_extra_][version_];
  for (uint8_t* packet = lap_.data(); packet < lap_.data() + lap_.size(); packet += kPacketSize) {
    const uint16_t pid = (packet[1] & 0x1F) << 8 | packet[2];
    // Copied before the counter and the times are patched, since the copy replaces the whole
    // packet, header included.
    if (pid == kPmtPid) std::memcpy(packet, pmt.data(), kPacketSize);
    // The counters outlive the lap, so they show no jump at the seam. The upper four bits,
    // scrambling and adaptation control, are kept.
    packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | (continuity_[pid]++ & 0x0F));
    ShiftTimes(packet, lap_start_ % kWrapTicks);
  }
  return lap_;
}

// Takes effect with the next lap. A new version tells receivers that the PMT has changed, so a
// call that changes nothing must not raise it; after 31 comes 0.
void SoakStream::SetExtraAudio(bool on) {
  if (on == with_extra_) return;
  with_extra_ = on;
  version_ = (version_ + 1) % 32;
}

namespace {

/// Line-up `line_up` of the changing multiplex: bit 0 moves the first programme's streams, bit 1 brings the second.
constexpr bool Moved(int line_up) { return line_up & 1; }
// Line-up 0 is the first programme on its usual PIDs, 1 moves it, 2 adds the second programme and
// 3 does both.
constexpr bool WithSecond(int line_up) { return line_up & 2; }
constexpr uint16_t kMovedVideoPid = 0x200;
constexpr uint16_t kMovedAudioPid = 0x201;
constexpr uint16_t kSecondVideoPid = 0x300;
constexpr uint16_t kSecondAudioPid = 0x301;
constexpr uint16_t kSecondProgram = 2;

uint16_t VideoPidOf(int line_up) { return Moved(line_up) ? kMovedVideoPid : SoakStream::kVideoPid; }
uint16_t AudioPidOf(int line_up) { return Moved(line_up) ? kMovedAudioPid : SoakStream::kAudioPid; }

}  // namespace

ChangingMultiplex::ChangingMultiplex(int64_t first_ticks) : next_start_(first_ticks) {
  const Bytes picture =
      ReadFile(Ffmpeg("soak.m2v", "-f lavfi -i testsrc2=s=176x144:r=25 -frames:v 1 -c:v mpeg2video -q:v 20"));
  const std::vector<Bytes> audio = AudioFrames();
  const Bytes sdt = Sdt();
  for (int line_up = 0; line_up < kLineUps; ++line_up) {
    const uint16_t video_pid = VideoPidOf(line_up), audio_pid = AudioPidOf(line_up);
    const bool second = WithSecond(line_up);
    for (uint8_t version = 0; version < kVersions; ++version) {
      std::map<uint16_t, uint16_t> programs{{kProgram, SoakStream::kPmtPid}};
      if (second) programs[kSecondProgram] = kSecondPmtPid;
      pats_[line_up][version] = Multiplex().AddSection(0, Pat(programs, version)).bytes();
      const std::vector<PmtElement> first{{kStreamTypeMpeg2Video, video_pid}, {kStreamTypeMpeg1Audio, audio_pid}};
      first_pmts_[line_up][version] =
          Multiplex().AddSection(SoakStream::kPmtPid, Pmt(kProgram, video_pid, first, version)).bytes();
      const std::vector<PmtElement> other{{kStreamTypeMpeg2Video, kSecondVideoPid},
                                          {kStreamTypeMpeg1Audio, kSecondAudioPid}};
      // Built for line-ups without the second programme too, but their laps have no packet on this
      // PID to copy it over.
      second_pmts_[line_up][version] =
          Multiplex().AddSection(kSecondPmtPid, Pmt(kSecondProgram, kSecondVideoPid, other, version)).bytes();
    }
    Multiplex multiplex;
    int64_t table = 0, video = 0, sound = 0;
    for (;;) {
      const int64_t next =
          std::min({table * kTableTicks, video * SoakStream::kVideoFrameTicks, sound * SoakStream::kAudioFrameTicks});
      if (next >= SoakStream::kLapTicks) break;
      const int64_t stamp = next + SoakStream::kDecodeDelayTicks;
      if (next == table * kTableTicks) {
        multiplex.AddSection(0, pats_[line_up][0]).AddSection(SoakStream::kPmtPid, first_pmts_[line_up][0]);
        if (second) multiplex.AddSection(kSecondPmtPid, second_pmts_[line_up][0]);
        if (table % kTablesPerSdt == 0) multiplex.AddSection(kSdtPid, sdt);
        ++table;
      } else if (next == video * SoakStream::kVideoFrameTicks) {
        multiplex.AddPes(video_pid, Pes(kVideoStreamId, picture, stamp), next * 300);
        if (second) multiplex.AddPes(kSecondVideoPid, Pes(kVideoStreamId, picture, stamp), next * 300);
        ++video;
      } else {
        const Bytes& frame = audio[sound % audio.size()];
        multiplex.AddPes(audio_pid, Pes(kAudioStreamId, frame, stamp));
        if (second) multiplex.AddPes(kSecondAudioPid, Pes(kAudioStreamId, frame, stamp));
        ++sound;
      }
    }
    laps_[line_up] = multiplex.bytes();
  }
}

ByteSpan ChangingMultiplex::NextLap() {
  // kChangeLaps laps in a row share a line-up; each change takes the next line-up and the next
  // version together.
  const int64_t change = index_ / kChangeLaps;
  const int line_up = static_cast<int>(change % kLineUps);
  const auto version = static_cast<size_t>(change % kVersions);
  const int64_t start = std::exchange(next_start_, next_start_ + SoakStream::kLapTicks);
  lap_ = laps_[line_up];
  for (uint8_t* packet = lap_.data(); packet < lap_.data() + lap_.size(); packet += kPacketSize) {
    const uint16_t pid = (packet[1] & 0x1F) << 8 | packet[2];
    if (pid == 0) std::memcpy(packet, pats_[line_up][version].data(), kPacketSize);
    if (pid == SoakStream::kPmtPid) std::memcpy(packet, first_pmts_[line_up][version].data(), kPacketSize);
    if (pid == kSecondPmtPid) std::memcpy(packet, second_pmts_[line_up][version].data(), kPacketSize);
    packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | (continuity_[pid]++ & 0x0F));
    ShiftTimes(packet, start % SoakStream::kWrapTicks);
  }
  // Seeded with the lap's index, so that each run damages the same laps in the same way.
  const auto seed = static_cast<uint32_t>(index_++);
  std::minstd_rand random(seed);
  const size_t packets = lap_.size() / kPacketSize;
  const auto offset = [](size_t packet) { return static_cast<std::ptrdiff_t>(packet * kPacketSize); };
  // The run ends at packet (packets - 31) + 20 at the latest, inside the lap. A lap must have more
  // than 30 packets, or the modulus is zero or wraps.
  const size_t first = random() % (packets - 30), count = 1 + random() % 20;
  // Laps with an even seed go out undamaged. Damage touches only the copy, and the counters have
  // already counted any packets erased here, so a loss appears as a gap.
  switch (seed % 10) {
    case 1:
      lap_.erase(lap_.begin() + offset(first), lap_.begin() + offset(first + count));
      break;
    case 3: {
      const Bytes copy(lap_.begin() + offset(first), lap_.begin() + offset(first + count));
      lap_.insert(lap_.begin() + offset(first + count), copy.begin(), copy.end());
      break;
    }
    case 5:
      for (int flips = 0; flips < 4; ++flips) lap_[offset(first) + random() % kPacketSize] ^= 1 + random() % 255;
      break;
    case 7: {
      const Bytes junk = RandomBytes(1 + random() % 1000, seed);
      lap_.insert(lap_.begin() + offset(first), junk.begin(), junk.end());
      break;
    }
    case 9:
      DamagePackets(lap_, {.period = 20, .seed = seed});
      break;
    default:
      break;
  }
  return lap_;
}

// Indexed by the enumerator's value, so the names must keep the order of Fault::Kind.
const char* NameOf(Fault::Kind kind) {
  constexpr const char* kNames[] = {"lost packets",      "repeated packets", "corrupted bytes", "stray bytes",
                                    "bit errors",        "PMT change",       "restart",         "flush",
                                    "pause of the input"};
  return kNames[static_cast<int>(kind)];
}

// `lap` must still have the packet layout of the stream's current lap, since times are looked up
// in the stream by offset. The result says when the damage starts and how long its effect may
// last.
Fault DamageLap(Bytes& lap, const SoakStream& stream, Fault::Kind kind, uint32_t seed) {
  std::minstd_rand random(seed);
  const auto pick = [&](size_t low, size_t high) { return std::uniform_int_distribution<size_t>(low, high)(random); };
  const size_t packets = lap.size() / kPacketSize;
  const size_t first = pick(0, packets - 1);
  // Now and then the link is down for up to a second.
  const size_t most = seed % 8 == 0 ? packets / 3 : 20;
  // Cut off at the lap's end, yet at least 1, as `first` is a packet of the lap.
  const size_t count = std::min(pick(1, most), packets - first);
  const auto at = [&](size_t packet) { return stream.TimeAt(std::min(packet, packets - 1) * kPacketSize); };
  // A frame cut at either end of the damage may be lost as well.
  const int64_t span = at(first + count) - at(first) + 2 * SoakStream::kVideoFrameTicks;
  const auto offset = [](size_t packet) { return static_cast<std::ptrdiff_t>(packet * kPacketSize); };

  switch (kind) {
    case Fault::Kind::kLost:
      lap.erase(lap.begin() + offset(first), lap.begin() + offset(first + count));
      return {kind, at(first), span};
    case Fault::Kind::kRepeated: {
      // One packet sent twice is allowed (ISO/IEC 13818-1, 2.4.3.3); a run sent again is not.
      const size_t repeated = seed % 2 ? 1 : count;
      const Bytes copy(lap.begin() + offset(first), lap.begin() + offset(first + repeated));
      lap.insert(lap.begin() + offset(first + repeated), copy.begin(), copy.end());
      return {kind, at(first), span};
    }
    case Fault::Kind::kCorrupted:
      for (size_t flips = pick(1, 4); flips > 0; --flips) {
        lap[offset(first) + pick(0, kPacketSize - 1)] ^= static_cast<uint8_t>(pick(1, 255));
      }
      return {kind, at(first), span};
    case Fault::Kind::kJunk: {
      // The packets that follow are out of step with any that came before.
      const Bytes junk = RandomBytes(pick(1, 1000), seed);
      lap.insert(lap.begin() + offset(first), junk.begin(), junk.end());
      return {kind, at(first), span};
    }
    // The other kinds leave the bytes alone; they are reported at the lap's start with no span.
    default:
      return {kind, at(0), 0};
  }
}

// The span reported is the whole lap, not the places hit.
Fault FlipBits(Bytes& lap, const SoakStream& stream, size_t period, uint32_t seed) {
  DamagePackets(lap, {.period = period, .seed = seed});
  return {Fault::Kind::kBitErrors, stream.lap_start(), SoakStream::kLapTicks};
}

}  // namespace test
