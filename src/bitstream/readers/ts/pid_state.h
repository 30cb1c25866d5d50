// What the transport-stream reader knows about one PID.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <vector>

#include "bitstream/mpeg2s/packets/pes_packet.h"
#include "bitstream/mpeg2s/packets/transport_packet.h"
#include "bitstream/readers/stream_reader.h"
#include "bitstream/readers/ts/pcr_clock.h"

namespace bitstream::stream_reader::ts {

/// Ends a reader as its client must: through the table that created it.
struct DestroyThroughTable {
  void operator()(StreamReader* reader) const { reader->api()->Destroy(reader); }
};

/// An elementary-stream reader nested in the transport-stream reader, which drives it as an object.
using LegacyParser = std::unique_ptr<StreamReader, DestroyThroughTable>;

struct TsPidState {
  struct RateSample {
    int64_t time = 0;  ///< The clock's continuous time.
    uint64_t bytes = 0;
    uint64_t es_bytes = 0;
  };

  TransportPacket packet;  ///< The last one.
  PayloadKind kind = PayloadKind::kNone;
  bool started = false;              ///< A unit has started, and none has failed since.
  std::vector<uint8_t> unit_buffer;  ///< The start of a section or of a PES header.
  /// The last payload, by which a duplicate packet is known. While the input that holds it is being pushed this
  /// points into it, and else into `kept_payload`: most payloads are never compared, so only the last of each PID
  /// in a push is copied.
  std::span<const uint8_t> last_payload;
  std::vector<uint8_t> kept_payload;
  bool payload_in_input = false;
  std::set<uint16_t> programs;
  std::optional<uint16_t> pcr_pid;  ///< Of the program that named this PID last.
  std::unique_ptr<PcrClock> clock;  ///< If this PID carries PCRs.

  std::optional<PesPacket> pes_header;
  bool pes_payload_seen = false;
  std::optional<MediaFormat> format;
  MediaFormat forced_format = 0;
  std::optional<uint32_t> stream_type;
  std::optional<int64_t> pts;  ///< Both last until the first payload is delivered.
  std::optional<int64_t> dts;
  QStatT<double> delay_stats;  ///< DTS less PCR, in seconds.

  // At most one of the two.
  std::unique_ptr<Parser> parser;
  LegacyParser nested;

  uint64_t packets = 0;
  uint64_t scrambled_packets = 0;
  uint64_t cc_errors = 0;
  uint64_t discontinuities = 0;
  uint64_t unit_position = 0;  ///< In the input, behind the packet that started the last unit.
  uint64_t bytes = 0;
  uint64_t payload_bytes = 0;
  uint64_t pes_header_bytes = 0;

  // Rates in bit/s from the first PCR to the last.
  std::optional<RateSample> first_rate_sample;
  uint64_t longest_span = 0;
  std::optional<int64_t> bitrate;
  std::optional<int64_t> es_bitrate;

  bool HasPcr() const { return packet.HasAdaptationField() && packet.adaptation_field.PCR_flag; }
  bool HasDiscontinuity() const {
    return packet.HasAdaptationField() && packet.adaptation_field.discontinuity_indicator;
  }
  /// The parser or the nested reader; null if there is neither.
  Params* Attached() const { return parser ? static_cast<Params*>(parser.get()) : nested.get(); }

  /// Call after each sample that `clock` takes.
  void UpdateRates();
};

}  // namespace bitstream::stream_reader::ts
