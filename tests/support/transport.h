// Hand-packed sections, PES packets and transport packets (ISO/IEC 13818-1).
#pragma once

#include <map>
#include <optional>
#include <set>

#include "support/bytes.h"

namespace test {

Bytes Descriptor(uint8_t tag, ByteSpan body);

/// `bytes` followed by their CRC_32, computed bit by bit.
Bytes WithCrc(ByteSpan bytes);

struct SectionHeader {
  uint8_t table_id = 0;
  uint16_t extension = 1;
  uint8_t version = 0;
  uint8_t number = 0;
  uint8_t last_number = 0;
  bool current = true;
  bool private_indicator = false;  ///< DVB tables set it.
};

/// A section with the long header and a CRC_32.
Bytes LongSection(const SectionHeader& header, ByteSpan body);

/// `programs` maps program numbers to PMT PIDs.
Bytes Pat(const std::map<uint16_t, uint16_t>& programs, uint8_t version = 0);
/// One section of a PAT that may have several.
Bytes Pat(const std::map<uint16_t, uint16_t>& programs, const SectionHeader& header);

struct PmtElement {
  uint8_t stream_type = 0;
  uint16_t pid = 0;
  Bytes descriptors;
};

Bytes Pmt(uint16_t program, uint16_t pcr_pid, const std::vector<PmtElement>& elements, uint8_t version = 0,
          ByteSpan program_descriptors = {});

/// Times count 90 kHz. A packet too long for PES_packet_length is marked as unbounded.
Bytes Pes(uint8_t stream_id, ByteSpan payload, std::optional<uint64_t> pts = {}, std::optional<uint64_t> dts = {});

struct PacketHeader {
  uint16_t pid = 0;
  uint8_t continuity = 0;
  bool unit_start = false;
  bool discontinuity = false;
  std::optional<uint64_t> pcr;  ///< 27 MHz.
};

/// One 188-byte packet; an adaptation field fills what the payload leaves.
Bytes Packet(const PacketHeader& header, ByteSpan payload);

/// Builds a transport stream, keeping each PID's continuity counter.
class Multiplex {
 public:
  /// Starts the section (or several, back to back) in a new packet and pads the last one with 0xFF.
  Multiplex& AddSection(uint16_t pid, ByteSpan section);
  Multiplex& AddPes(uint16_t pid, ByteSpan pes, std::optional<uint64_t> pcr = {});
  /// Puts only the first `first_size` bytes into the first packet, as a muxer that starts each PES packet behind a
  /// long adaptation field would.
  Multiplex& AddPesCut(uint16_t pid, ByteSpan pes, size_t first_size);

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::map<uint16_t, uint8_t> continuity_;
};

/// Packs sections without a gap between them, as broadcasters do: a packet in which one starts has a unit start, and
/// its pointer_field ends the section before. The first starts `lead` bytes into its packet.
Bytes PackTightly(uint16_t pid, const std::vector<Bytes>& sections, size_t lead = 0);

/// The sections of a file that holds them back to back.
std::vector<Bytes> SplitSections(ByteSpan bytes);

/// The 188-byte packets of a stream that are on one of `pids`, as a recording filtered to them holds them.
Bytes PacketsOf(ByteSpan stream, const std::set<uint16_t>& pids);

/// The stream without the packets on `pids` (by default those of the PAT and of the PMT that ffmpeg writes) for its
/// first `seconds` of PCR time, as a capture that begins so, or a multiplexer that sends its tables late, has them.
Bytes WithoutPacketsAtFirst(ByteSpan stream, double seconds, const std::set<uint16_t>& pids = {0, 0x1000});

/// The PES packets on `pids` of a stream of 188-byte packets, in the order in which they start, each packed anew by
/// `Multiplex::AddPesCut` with `first_size` bytes in its first packet. Packets of other PIDs are left out.
Bytes WithPesStartsCut(ByteSpan stream, const std::set<uint16_t>& pids, size_t first_size);

/// The whole sections on one PID of a stream of 188-byte packets, whether or not their CRC holds.
std::vector<Bytes> CarriedSections(ByteSpan stream, uint16_t pid);

/// `laps` laps of a clip of ffmpeg's PIDs (PMT 0x1000, video 0x100, audio 0x101), each with its audio on a PID of its
/// own (0x200 on), which a new version of the PMT lists in place of the clip's PMT, as a multiplexer that moves a
/// stream at each version does.
Bytes WithAudioMovedEachLap(ByteSpan clip, uint16_t laps);
/// One lap of each clip of ffmpeg's PIDs, as `WithAudioMovedEachLap` makes them; where `video_moves`, the video too
/// has a PID of its own in each (0x1200 on), which the PMT names as PCR_PID.
Bytes WithStreamsMovedEachLap(const std::vector<ByteSpan>& laps, bool video_moves);
/// A clip of ffmpeg's PIDs whose audio, and where `video_moves` its video, moves to a new PID every `lap_packets`
/// packets, as a multiplexer moves streams: each at its next PES packet (the video at one that begins with a sequence
/// header), on 0x200 on (the video on 0x1200 on), and a new version of the PMT lists them there once both have moved.
Bytes WithStreamsMovedOnTheirWay(ByteSpan clip, size_t lap_packets, bool video_moves);

}  // namespace test
