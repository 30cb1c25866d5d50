/*
 * Packs MPEG transport stream structures bit by bit and rewrites finished streams packet by
 * packet. The table builders end in LongSection, which adds the CRC; sections and PES packets are
 * then cut into payloads by Multiplex, which holds the continuity counters, or by PackTightly, and
 * Packet fills each one up to 188 bytes. The functions that take a stream walk it in 188-byte
 * steps from its first byte, which must therefore be a packet's start, and ignore an incomplete
 * packet at the end.
 */
#include "support/transport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr size_t kMaxPayload = 184;
constexpr size_t kPcrFieldSize = 8;  // With the adaptation field's length and flags.

void PackTimeStamp(BitPacker& packer, int prefix, uint64_t time) {
  // The 33 bits go out as 3, 15 and 15, each group followed by a marker bit; with the four-bit
  // prefix that makes five bytes.
  packer.Bits(4, prefix).Bits(3, time >> 30).Ones(1).Bits(15, time >> 15).Ones(1).Bits(15, time).Ones(1);
}

}  // namespace

Bytes Descriptor(uint8_t tag, ByteSpan body) { return BitPacker().Bits(8, tag).Sized(8, body).bytes(); }

Bytes WithCrc(ByteSpan bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const uint8_t byte : bytes) {
    // The register's top bit and the next data bit, highest first, decide whether the polynomial
    // is applied. There is no final inversion, so the same loop run over the bytes and their CRC
    // ends at zero.
    for (int bit = 7; bit >= 0; --bit) crc = crc << 1 ^ ((crc >> 31 ^ byte >> bit) & 1 ? 0x04C11DB7 : 0);
  }
  return BitPacker().Raw(bytes).Bits(32, crc).bytes();
}

Bytes LongSection(const SectionHeader& header, ByteSpan body) {
  BitPacker packer;
  // The length counts what follows it: five more header bytes, the body and four bytes of CRC. A
  // PAT with one program has a body of 4 bytes and so a length of 13.
  packer.Bits(8, header.table_id).Ones(1).Flag(header.private_indicator).Ones(2).Bits(12, 5 + body.size() + 4);
  packer.Bits(16, header.extension).Ones(2).Bits(5, header.version).Flag(header.current);
  packer.Bits(8, header.number).Bits(8, header.last_number).Raw(body);
  return WithCrc(packer.bytes());
}

Bytes Pat(const std::map<uint16_t, uint16_t>& programs, uint8_t version) {
  return Pat(programs, {.table_id = 0, .version = version});
}

Bytes Pat(const std::map<uint16_t, uint16_t>& programs, const SectionHeader& header) {
  BitPacker body;
  for (const auto& [program, pid] : programs) body.Bits(16, program).Ones(3).Bits(13, pid);
  return LongSection(header, body.bytes());
}

Bytes Pmt(uint16_t program, uint16_t pcr_pid, const std::vector<PmtElement>& elements, uint8_t version,
          ByteSpan program_descriptors) {
  BitPacker body;
  body.Ones(3).Bits(13, pcr_pid).Ones(4).Sized(12, program_descriptors);
  for (const PmtElement& element : elements) {
    body.Bits(8, element.stream_type).Ones(3).Bits(13, element.pid).Ones(4).Sized(12, element.descriptors);
  }
  return LongSection({.table_id = 2, .extension = program, .version = version}, body.bytes());
}

Bytes Pes(uint8_t stream_id, ByteSpan payload, std::optional<uint64_t> pts, std::optional<uint64_t> dts) {
  BitPacker times;
  // The prefix tells a reader which times follow: 2 for a PTS alone, 3 for a PTS with a DTS behind
  // it, and 1 for that DTS.
  if (pts) PackTimeStamp(times, dts ? 3 : 2, *pts);
  if (dts) PackTimeStamp(times, 1, *dts);
  // Counts what follows the length field: two flag bytes, the header length byte, the times and
  // the payload. A PTS and 100 bytes of payload give 3 + 5 + 100 = 108.
  const size_t length = 3 + times.bytes().size() + payload.size();
  BitPacker header;
  header.Bits(24, 1).Bits(8, stream_id).Bits(16, length > 0xFFFF ? 0 : length);
  header.Bits(8, 0x80).Flag(pts.has_value()).Flag(dts.has_value()).Bits(6, 0).Sized(8, times.bytes());
  Bytes pes = header.bytes();
  Append(pes, payload);
  return pes;
}

Bytes Packet(const PacketHeader& header, ByteSpan payload) {
  // The payload may hold at most 184 bytes, or 176 with a PCR, since the subtraction is unsigned.
  // A payload of 184 leaves no adaptation field; 183 leaves one byte, a length of 0 without flags;
  // 100 leaves 84, with a length of 83, flags and stuffing.
  const size_t field_size = kMaxPayload - payload.size();
  BitPacker packer;
  packer.Bits(8, 0x47).Flag(false).Flag(header.unit_start).Flag(false).Bits(13, header.pid);
  packer.Bits(2, 0).Flag(field_size > 0).Flag(!payload.empty()).Bits(4, header.continuity);
  if (field_size > 0) packer.Bits(8, field_size - 1);
  if (field_size > 1) packer.Flag(header.discontinuity).Bits(2, 0).Flag(header.pcr.has_value()).Bits(4, 0);
  if (header.pcr) packer.Bits(33, *header.pcr / 300).Ones(6).Bits(9, *header.pcr % 300);
  Bytes packet = packer.bytes();
  packet.resize(4 + field_size, 0xFF);
  Append(packet, payload);
  return packet;
}

Multiplex& Multiplex::AddSection(uint16_t pid, ByteSpan section) {
  Bytes payload{0};  // pointer_field
  Append(payload, section);
  // Rounds up to whole payloads, so Packet adds no adaptation field: a section of 183 bytes fills
  // one packet with its pointer_field, one of 184 takes two.
  payload.resize((payload.size() + kMaxPayload - 1) / kMaxPayload * kMaxPayload, 0xFF);
  return AddPes(pid, payload);
}

Multiplex& Multiplex::AddPes(uint16_t pid, ByteSpan pes, std::optional<uint64_t> pcr) {
  for (PacketHeader header{.pid = pid, .unit_start = true, .pcr = pcr}; !pes.empty(); header = {.pid = pid}) {
    const size_t size = std::min(pes.size(), kMaxPayload - (header.pcr ? kPcrFieldSize : 0));
    // The counter runs on to 255 and the header takes its low four bits. As 256 is a multiple of
    // 16, the sequence stays unbroken when the byte wraps.
    header.continuity = continuity_[pid]++;
    Append(bytes_, Packet(header, pes.first(size)));
    pes = pes.subspan(size);
  }
  return *this;
}

Multiplex& Multiplex::AddPesCut(uint16_t pid, ByteSpan pes, size_t first_size) {
  // `first_size` may be at most 184, which is all that Packet has room for. With 20, the first
  // packet gets an adaptation field of 164 bytes, and the rest follows in full payloads.
  first_size = std::min(first_size, pes.size());
  Append(bytes_, Packet({.pid = pid, .continuity = continuity_[pid]++, .unit_start = true}, pes.first(first_size)));
  for (pes = pes.subspan(first_size); !pes.empty(); pes = pes.subspan(std::min(pes.size(), kMaxPayload))) {
    Append(bytes_,
           Packet({.pid = pid, .continuity = continuity_[pid]++}, pes.first(std::min(pes.size(), kMaxPayload))));
  }
  return *this;
}

Bytes PackTightly(uint16_t pid, const std::vector<Bytes>& sections, size_t lead) {
  Bytes bytes(lead, 0xFF);
  std::vector<size_t> starts;
  for (const Bytes& section : sections) {
    starts.push_back(bytes.size());
    Append(bytes, section);
  }
  Bytes packets;
  for (size_t offset = 0; offset < bytes.size();) {
    const auto next = std::ranges::lower_bound(starts, offset);
    // The distance to the next section start. Sections of 200 and 50 bytes give pointer 0 and 183
    // bytes first; then, at offset 183, pointer 17 and the 67 bytes that are left.
    const size_t pointer = next == starts.end() ? SIZE_MAX : *next - offset;
    const bool unit_start = pointer < 183;
    // At a distance of exactly 183, a full payload of 184 bytes would take in the next section's
    // first byte without a pointer_field to mark it. The packet stops one byte short, and the next
    // one starts with pointer 0.
    const auto piece =
        ByteSpan(bytes).subspan(offset).first(std::min<size_t>(pointer <= 183 ? 183 : 184, bytes.size() - offset));
    Bytes payload(unit_start, static_cast<uint8_t>(pointer));
    Append(payload, piece);
    Append(packets, Packet({pid, static_cast<uint8_t>(packets.size() / 188), unit_start}, payload));
    offset += piece.size();
  }
  return packets;
}

std::vector<Bytes> SplitSections(ByteSpan bytes) {
  std::vector<Bytes> sections;
  while (!bytes.empty()) {
    // The input must hold whole sections, as the size is not checked against what is left. A
    // length field of 13 makes a section of 16 bytes.
    const size_t size = 3 + ((bytes[1] & 0x0F) << 8 | bytes[2]);
    sections.emplace_back(bytes.begin(), bytes.begin() + size);
    bytes = bytes.subspan(size);
  }
  return sections;
}

Bytes PacketsOf(ByteSpan stream, const std::set<uint16_t>& pids) {
  Bytes kept;
  for (; stream.size() >= kPacketSize; stream = stream.subspan(kPacketSize)) {
    if (pids.contains((stream[1] & 0x1F) << 8 | stream[2])) Append(kept, stream.first(kPacketSize));
  }
  return kept;
}

Bytes WithoutPacketsAtFirst(ByteSpan stream, double seconds, const std::set<uint16_t>& pids) {
  Bytes kept;
  std::optional<uint64_t> first_pcr;
  uint64_t pcr = 0;  // the base, 90 kHz
  for (; stream.size() >= kPacketSize; stream = stream.subspan(kPacketSize)) {
    if ((stream[3] & 0x20) && stream[4] >= 7 && (stream[5] & 0x10)) {
      pcr = uint64_t{stream[6]} << 25 | uint64_t{stream[7]} << 17 | uint64_t{stream[8]} << 9 |
            uint64_t{stream[9]} << 1 | stream[10] >> 7;
      if (!first_pcr) first_pcr = pcr;
    }
    // The clock stands at the last PCR read until another comes. Before the first PCR every packet
    // counts as early, even when `seconds` is 0.
    const bool early = !first_pcr || static_cast<double>(pcr - *first_pcr) < seconds * 90'000;
    if (early && pids.contains((stream[1] & 0x1F) << 8 | stream[2])) continue;
    Append(kept, stream.first(kPacketSize));
  }
  return kept;
}

Bytes WithPesStartsCut(ByteSpan stream, const std::set<uint16_t>& pids, size_t first_size) {
  std::vector<std::pair<uint16_t, Bytes>> packets;  // in the order in which they start
  std::map<uint16_t, size_t> current;               // PID to its PES packet in `packets`
  for (; stream.size() >= kPacketSize; stream = stream.subspan(kPacketSize)) {
    const auto pid = static_cast<uint16_t>((stream[1] & 0x1F) << 8 | stream[2]);
    if (!pids.contains(pid) || !(stream[3] & 0x10)) continue;
    // The payload begins after the four header bytes and, where there is an adaptation field, its
    // length byte and content: a field length of 7 puts it at byte 12.
    const ByteSpan payload = stream.first(kPacketSize).subspan(stream[3] & 0x20 ? 5 + stream[4] : 4);
    if (stream[1] & 0x40) {
      current[pid] = packets.size();
      packets.emplace_back(pid, Bytes());
    }
    if (const auto found = current.find(pid); found != current.end()) Append(packets[found->second].second, payload);
  }
  Multiplex mux;
  // A new Multiplex counts continuity from 0 on each PID. The PES packets are written one after
  // another, so the interleaving of the input and its PCRs are not kept.
  for (const auto& [pid, pes] : packets) mux.AddPesCut(pid, pes, first_size);
  return mux.bytes();
}

std::vector<Bytes> CarriedSections(ByteSpan stream, uint16_t pid) {
  std::vector<Bytes> runs;  // Each starts where a pointer_field points.
  for (; stream.size() >= kPacketSize; stream = stream.subspan(kPacketSize)) {
    if (((stream[1] & 0x1F) << 8 | stream[2]) != pid || !(stream[3] & 0x10)) continue;
    ByteSpan payload = stream.first(kPacketSize).subspan(stream[3] & 0x20 ? 5 + stream[4] : 4);
    if (stream[1] & 0x40) {
      if (payload.empty() || payload[0] >= payload.size()) continue;
      // The bytes ahead of the pointer finish the section that the last run left open, so they go
      // to that run before a new one begins.
      if (!runs.empty()) Append(runs.back(), payload.subspan(1, payload[0]));
      payload = payload.subspan(1 + payload[0]);
      runs.emplace_back();
    }
    if (!runs.empty()) Append(runs.back(), payload);
  }
  std::vector<Bytes> sections;
  for (ByteSpan run : runs) {
    // A run may hold several sections back to back. It ends at 0xFF stuffing, at fewer than three
    // bytes or at a section that was cut off.
    while (run.size() >= 3 && run[0] != 0xFF) {
      const size_t size = 3 + ((run[1] & 0x0F) << 8 | run[2]);
      if (size > run.size()) break;
      sections.emplace_back(run.begin(), run.begin() + size);
      run = run.subspan(size);
    }
  }
  return sections;
}

Bytes WithAudioMovedEachLap(ByteSpan clip, uint16_t laps) {
  return WithStreamsMovedEachLap(std::vector<ByteSpan>(laps, clip), false);
}

Bytes WithStreamsMovedEachLap(const std::vector<ByteSpan>& laps, bool video_moves) {
  constexpr uint16_t kPmtPid = 0x1000, kVideo = 0x100, kAudio = 0x101;
  Bytes bytes;
  for (size_t lap = 0; lap < laps.size(); ++lap) {
    const auto audio = static_cast<uint16_t>(0x200 + lap);
    const auto video = video_moves ? static_cast<uint16_t>(0x1200 + lap) : kVideo;
    Multiplex tables;
    // The version field has five bits, so it starts again at 0 in lap 32. The table replaces each
    // packet that the clip has on the PMT's PID.
    tables.AddSection(kPmtPid, Pmt(1, video, {{0x02, video}, {0x03, audio}}, static_cast<uint8_t>(lap % 32)));
    const ByteSpan clip = laps[lap];
    for (size_t offset = 0; offset + kPacketSize <= clip.size(); offset += kPacketSize) {
      Bytes packet(clip.begin() + static_cast<ptrdiff_t>(offset),
                   clip.begin() + static_cast<ptrdiff_t>(offset + kPacketSize));
      const int pid = (packet[1] & 0x1F) << 8 | packet[2];
      if (pid == kPmtPid) {
        Append(bytes, tables.bytes());
        continue;
      }
      if (pid == kAudio || pid == kVideo) {
        const uint16_t moved = pid == kAudio ? audio : video;
        // The upper three bits are flags, among them the unit start, and stay as they are. PID
        // 0x1203 puts 0x12 into the low five bits and 0x03 into the next byte.
        packet[1] = static_cast<uint8_t>((packet[1] & 0xE0) | moved >> 8);
        packet[2] = static_cast<uint8_t>(moved & 0xFF);
      }
      Append(bytes, packet);
    }
  }
  return bytes;
}

namespace {

/// Whether the PES packet that the packet starts begins with an MPEG video sequence header, where a decoder may start.
bool BeginsWithSequenceHeader(ByteSpan packet) {
  constexpr uint8_t kAdaptationField = 0x20;
  constexpr size_t kPesHeaderSize = 9;
  constexpr std::array<uint8_t, 4> kSequenceHeader = {0x00, 0x00, 0x01, 0xB3};
  size_t start = 4;
  if (packet[3] & kAdaptationField) start += 1 + packet[4];
  if (start + kPesHeaderSize > packet.size()) return false;
  // The last of the nine fixed bytes gives the length of the optional part. With PTS and DTS it is
  // 10, so without an adaptation field the video begins at byte 23.
  start += kPesHeaderSize + packet[start + kPesHeaderSize - 1];
  return start + kSequenceHeader.size() <= packet.size() &&
         std::ranges::equal(packet.subspan(start, kSequenceHeader.size()), kSequenceHeader);
}

}  // namespace

Bytes WithStreamsMovedOnTheirWay(ByteSpan clip, size_t lap_packets, bool video_moves) {
  constexpr uint16_t kPmtPid = 0x1000, kVideo = 0x100, kAudio = 0x101;
  constexpr uint8_t kUnitStart = 0x40;
  struct Moved {
    uint16_t from;
    uint16_t first;  ///< The PID of its second lap.
    uint16_t pid;    ///< Now.
    bool pending;    ///< Its PID changes at its next PES packet.
  };
  // The audio must come first and the video second, because the lambda below finds them by index.
  std::vector<Moved> streams = {{kAudio, 0x200, kAudio, false}};
  if (video_moves) streams.push_back({kVideo, 0x1200, kVideo, false});
  uint8_t version = 0;
  const auto pmt = [&] {
    const uint16_t video = video_moves ? streams[1].pid : kVideo;
    Multiplex tables;
    tables.AddSection(kPmtPid, Pmt(1, video, {{0x02, video}, {0x03, streams[0].pid}}, version));
    return tables.bytes();
  };
  Bytes table = pmt();
  Bytes bytes;
  size_t lap = 0;
  for (size_t offset = 0, index = 0; offset + kPacketSize <= clip.size(); offset += kPacketSize, ++index) {
    Bytes packet(clip.begin() + static_cast<ptrdiff_t>(offset),
                 clip.begin() + static_cast<ptrdiff_t>(offset + kPacketSize));
    if (index == (lap + 1) * lap_packets) {
      ++lap;
      // A stream that has not moved since the lap before simply stays pending. It then moves once,
      // to the PID of the current lap, and skips the one between.
      for (Moved& stream : streams) stream.pending = true;
    }
    const int pid = (packet[1] & 0x1F) << 8 | packet[2];
    if (pid == kPmtPid) {
      Append(bytes, table);
      continue;
    }
    for (Moved& stream : streams) {
      if (pid != stream.from) continue;
      if (stream.pending && packet[1] & kUnitStart && (stream.from != kVideo || BeginsWithSequenceHeader(packet))) {
        stream.pending = false;
        // Lap 1 gives the first new PID and lap 3 gives 0x202 for the audio.
        stream.pid = static_cast<uint16_t>(stream.first + lap - 1);
        // The PMT follows once the last of them has moved.
        if (std::ranges::none_of(streams, &Moved::pending)) {
          // The version counts tables, not laps. The new table goes out just ahead of the packet
          // with which the last stream moves; until then the old one is repeated.
          version = static_cast<uint8_t>((version + 1) % 32);
          table = pmt();
          Append(bytes, table);
        }
      }
      packet[1] = static_cast<uint8_t>((packet[1] & 0xE0) | stream.pid >> 8);
      packet[2] = static_cast<uint8_t>(stream.pid & 0xFF);
    }
    Append(bytes, packet);
  }
  return bytes;
}

}  // namespace test
