/*
 * Lays out a PES packet up to its payload and keeps its lengths consistent. Syntax handles the
 * start code, stream id and packet length, then, for streams that have the optional header, its
 * flags, the fields they announce, and the extension and stuffing at its end. Before measuring,
 * SetLengths derives the coded lengths from the content. After filling or writing,
 * UpdatePayloadLength goes the other way and derives the payload length from them.
 */
#include "bitstream/mpeg2s/packets/pes_packet.h"

#include <algorithm>

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/packets/time_fields.h"

namespace bitstream {
namespace {

constexpr uint8_t kPaddingStream = 0xBE;
constexpr uint8_t kStreamsWithoutHeader[] = {
    0xBC,  // program_stream_map
    kPaddingStream,
    0xBF,  // private_stream_2
    0xF0,  // ECM_stream
    0xF1,  // EMM_stream
    0xF2,  // DSMCC_stream
    0xF8,  // ITU-T H.222.1 type E
    0xFF,  // program_stream_directory
};

/// The two bytes of flags and PES_header_data_length.
constexpr unsigned kFlagsSize = 3;

// The order matters: the enumerators are the coded values 0 to 4 of trick_mode_control.
enum TrickMode : uint8_t { kFastForward, kSlowMotion, kFreezeFrame, kFastReverse, kSlowReverse };

// Handles bits whose value is prescribed and checks what the pass gives back. The name is the text
// used for the expected value.
void FixedBits(Pass& s, unsigned bits, const char* name, uint64_t value) {
  s.RequireEq("reserved", s.Reserved(bits, value), name, value);
}

void Marker(Pass& s) { FixedBits(s, 1, "ones", 1); }

}  // namespace

bool PesPacket::HasOptionalHeader() const { return std::ranges::count(kStreamsWithoutHeader, stream_id) == 0; }

// Must match what FieldsSyntax lays out, plus the extension data. PTS with DTS takes 5 + 5 bytes
// there, so the sum is right only if HasPts() holds whenever HasDts() does.
size_t PesPacket::FieldsSize() const {
  return (HasPts() ? 5 : 0) + (HasDts() ? 5 : 0) + (ESCR_flag ? 6 : 0) + (ES_rate_flag ? 3 : 0) +
         (DSM_trick_mode_flag ? 1 : 0) + (additional_copy_info_flag ? 1 : 0) + (PES_CRC_flag ? 2 : 0) +
         (PES_extension_flag ? PES_extension_data.size() : 0);
}

void PesPacket::Syntax(Pass& s) {
  // Comes first because the lengths are handled below, before the content they count.
  if (s.measuring()) SetLengths(s);
  if (s.writing() && HasOptionalHeader() && PES_header_data_length < FieldsSize()) s.Fail(kBadData);

  s.LogAs(log_sources::kMpeg2sPesPacket);
  const ScopeGuard scope = s.Scope("PES_packet");
  s.RequireEq("packet_start_code_prefix", s.Reserved(24, 1), FIELD(0x000001));
  s.Bits(8, FIELD(stream_id));
  s.Bits(16, FIELD(PES_packet_length));
  if (HasOptionalHeader()) {
    FlagsSyntax(s);
    FieldsSyntax(s);
    TailSyntax(s);
  } else if (stream_id == kPaddingStream) {
    // Padding may run on into the next transport packet.
    s.Stuffing(s.reading() ? std::min<size_t>(PES_packet_length, s.BytesLeft()) : PES_packet_length);
  }

  if (!s.ok()) return;
  if (s.filling()) {
    unbounded = PES_packet_length == 0;
    // UpdatePayloadLength sets no value when the packet ends with its header, so an old one would
    // survive without this.
    payload_length.reset();
  }
  if (s.filling() || s.writing()) UpdatePayloadLength();
}

void PesPacket::FlagsSyntax(Pass& s) {
  FixedBits(s, 2, FIELD(0b10));
  s.Bits(2, FIELD(PES_scrambling_control));
  s.Bits(1, FIELD(PES_priority));
  s.Bits(1, FIELD(data_alignment_indicator));
  s.Bits(1, FIELD(copyright));
  s.Bits(1, FIELD(original_or_copy));
  s.Bits(2, FIELD(PTS_DTS_flags));
  s.Bits(1, FIELD(ESCR_flag));
  s.Bits(1, FIELD(ES_rate_flag));
  s.Bits(1, FIELD(DSM_trick_mode_flag));
  s.Bits(1, FIELD(additional_copy_info_flag));
  s.Bits(1, FIELD(PES_CRC_flag));
  // Without extension data the flag is written as 0, so the header does not announce an extension
  // that is not there.
  if (s.writing() && PES_extension_data.empty()) {
    s.Reserved(1, 0);
  } else {
    s.Bits(1, FIELD(PES_extension_flag));
  }
  s.Bits(8, FIELD(PES_header_data_length));
}

void PesPacket::FieldsSyntax(Pass& s) {
  // Tested before HasPts() because the prefix bits of the PTS differ: 0011 when a DTS follows,
  // 0010 when it stands alone.
  if (HasDts()) {
    FixedBits(s, 4, FIELD(0b0011));
    pts_dts_OP(s, FIELD(PTS));
    FixedBits(s, 4, FIELD(0b0001));
    pts_dts_OP(s, FIELD(DTS));
  } else if (HasPts()) {
    FixedBits(s, 4, FIELD(0b0010));
    pts_dts_OP(s, FIELD(PTS));
  }
  if (ESCR_flag) {
    s.Reserved(2);
    PCR_OP(s, FIELD(ESCR), true);
  }
  if (ES_rate_flag) {
    Marker(s);
    s.Bits(22, FIELD(ES_rate));
    Marker(s);
  }
  if (DSM_trick_mode_flag) TrickModeSyntax(s);
  if (additional_copy_info_flag) {
    Marker(s);
    s.Bits(7, FIELD(additional_copy_info));
  }
  if (PES_CRC_flag) s.Bits(16, FIELD(previous_PES_packet_CRC));
}

void PesPacket::TrickModeSyntax(Pass& s) {
  s.Bits(3, FIELD(trick_mode_control));
  // Each case uses up the 5 bits left after the 3-bit control, so the field stays one byte.
  switch (trick_mode_control) {
    case kFastForward:
    case kFastReverse:
      s.Bits(2, FIELD(field_id));
      s.Bits(1, FIELD(intra_slice_refresh));
      s.Bits(2, FIELD(frequency_truncation));
      break;
    case kSlowMotion:
    case kSlowReverse:
      s.Bits(5, FIELD(rep_cntrl));
      break;
    case kFreezeFrame:
      s.Bits(2, FIELD(field_id));
      s.Reserved(3);
      break;
    default:
      s.Reserved(5);
  }
}

void PesPacket::TailSyntax(Pass& s) {
  // FieldsSize() counts the extension data, so old bytes would make N1 below too small.
  if (s.filling()) PES_extension_data.clear();
  // The standard allows 32 stuffing bytes, but teletext has more (ETSI EN 300 472, 4.2): only an overrun fails.
  const auto N1 = static_cast<uint32_t>(PES_header_data_length - FieldsSize());
  // N1 exceeds the header length only if the subtraction wrapped: a length of 3 with a 5-byte PTS
  // gives 4294967294.
  if (N1 > PES_header_data_length) s.RequireLe(FIELD(N1), FIELD(32));
  if (PES_extension_flag && (s.json() || !s.visiting())) {
    // Read takes all remaining header bytes as extension data, including any stuffing behind it.
    s.Bytes(FIELD(PES_extension_data), s.reading() ? N1 : PES_extension_data.size());
  }
  // Computed anew because FieldsSize() now includes the extension data just read. The min keeps
  // the difference from wrapping when the fields exceed the length.
  const size_t stuffing = PES_header_data_length - std::min<size_t>(FieldsSize(), PES_header_data_length);
  if (s.filling()) stuffing_length = static_cast<uint8_t>(stuffing);
  s.Stuffing(stuffing);
}

void PesPacket::SetLengths(Pass& s) {
  // A padding packet has no payload to derive a length from, so PES_packet_length stays as it was
  // set.
  if (stream_id == kPaddingStream) return;
  uint64_t length = payload_length.value_or(0);
  if (HasOptionalHeader()) {
    const size_t header_data = FieldsSize() + stuffing_length;
    if (header_data > UINT8_MAX) return s.Fail(kBadData);
    PES_header_data_length = static_cast<uint8_t>(header_data);
    // A payload of 100 bytes with a PTS and no stuffing gives 100 + 3 + 5 = 108. An unbounded
    // packet without a known payload length keeps 0.
    if (payload_length || !unbounded) length += kFlagsSize + header_data;
  }
  if (length > UINT16_MAX) return s.Fail(kBadData);
  PES_packet_length = static_cast<uint16_t>(length);
}

void PesPacket::UpdatePayloadLength() {
  const unsigned header = kFlagsSize + PES_header_data_length;
  if (HasOptionalHeader()) {
    // A length of 108 with 5 bytes of header data gives back 108 - 8 = 100. A length of 0, or one
    // that covers just the header, leaves payload_length unchanged.
    if (PES_packet_length > header) payload_length = PES_packet_length - header;
  } else if (stream_id != kPaddingStream) {
    payload_length = PES_packet_length;
  }
}

}  // namespace bitstream
