/*
 * Reads, writes and sets up the four-byte packet header with its adaptation field. `Read` tries a
 * direct decode of the common layout first and falls back to the `Syntax` pass; on success both
 * finish in `UpdatePayloadState`, which derives the payload members from the bytes behind the
 * header. For output, `SetPayloadSize` fixes the layout so that header, adaptation field and
 * payload add up to 188 bytes.
 */
#include "bitstream/mpeg2s/packets/transport_packet.h"

#include <algorithm>

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/packets/time_fields.h"
#include "platform/big_endian.h"

namespace bitstream {
namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kMaxPayloadSize = kTransportPacketSize - kHeaderSize;
/// The adaptation_field_length of a field that fills the packet.
constexpr size_t kFullFieldLength = kMaxPayloadSize - 1;
/// The length byte, the flags and the PCR.
constexpr size_t kPcrFieldSize = 2 + kPcrSize;

// Needs a payload that is not empty. A section is assumed if the first byte, taken as a
// pointer_field, leaves at least one byte behind those it skips: in a payload of 184 bytes it may
// be up to 182.
PayloadKind GuessPayloadKind(uint16_t pid, std::span<const uint8_t> payload) {
  if (payload.size() == 1) return payload[0] == 0 ? PayloadKind::kPes : PayloadKind::kNone;
  // Two zeros also open a PAT: its pointer_field and its table_id.
  if (pid != 0 && payload[0] == 0 && payload[1] == 0) return PayloadKind::kPes;
  return payload[0] <= payload.size() - 2 ? PayloadKind::kSection : PayloadKind::kNone;
}

}  // namespace

// A stream has millions of packets, so the ordinary ones bypass the pass. `Syntax` stays the definition: it reads
// all others, and the tests hold the shortcut to it.
Result TransportPacket::Read(BitstreamContext& context) {
  return ReadOrdinary(context) ? kOk : SyntaxObject::Read(context);
}

// False means only that `Syntax` must do the work. Header members may be overwritten by then,
// which does no harm as `Syntax` sets them again, but the cursor has to stay put until success so
// that the second attempt starts at the same byte.
bool TransportPacket::ReadOrdinary(BitstreamContext& context) {
  const std::span<const uint8_t> bytes = RemainingBytes(context);
  if (bytes.size() < kTransportPacketSize || context.bit_pos != 0) return false;
  const uint32_t header = platform::LoadBe32(bytes.data());
  if (header >> 24 != kSyncByte) return false;
  // For a header of 0x47401110 these shifts give a unit start, PID 0x11, no adaptation field, a
  // payload and counter 0.
  transport_error_indicator = header >> 23 & 1;
  payload_unit_start_indicator = header >> 22 & 1;
  transport_priority = header >> 21 & 1;
  PID = header >> 8 & 0x1FFF;
  transport_scrambling_control = header >> 6 & 3;
  adaptation_field_control = header >> 4 & 3;
  continuity_counter = header & 0xF;

  size_t size = kHeaderSize;
  if (HasAdaptationField()) {
    const size_t length = bytes[size++];
    const bool fits = HasPayload() ? length < kFullFieldLength : length == kFullFieldLength;
    if (!fits || !adaptation_field.ReadOrdinary(bytes.subspan(size, length))) return false;
    size += length;
  }
  context.cursor += size;
  UpdatePayloadState(context);
  return true;
}

void TransportPacket::Syntax(Pass& s) {
  s.LogAs(log_sources::kMpeg2sTsPacket);
  const ScopeGuard scope = s.Scope("transport_packet");
  s.RequireEq("sync_byte", s.Reserved(8, kSyncByte), "0x47", kSyncByte);
  s.Bits(1, FIELD(transport_error_indicator));
  s.Bits(1, FIELD(payload_unit_start_indicator));
  s.Bits(1, FIELD(transport_priority));
  s.Bits(13, FIELD(PID));
  s.Bits(2, FIELD(transport_scrambling_control));
  s.Bits(2, FIELD(adaptation_field_control));
  s.Bits(4, FIELD(continuity_counter));
  if (HasAdaptationField()) {
    if (s.reading()) CheckAdaptationFieldLength(s);
    s.Nested(adaptation_field);
    if (s.measuring() && adaptation_field.adaptation_field_length > kFullFieldLength) s.Fail(kBadData);
  }
  if (s.reading() && s.ok()) UpdatePayloadState(s.context());
}

// Peeks at the length, so that the adaptation field can still read it itself. With a payload at
// most 182 is allowed, since the length byte and 183 more would use up all 184 bytes.
void TransportPacket::CheckAdaptationFieldLength(Pass& s) const {
  if (s.BytesLeft() == 0) return s.Fail(kNotEnoughData);
  const uint64_t adaptation_field_length = PeekBits(s.context(), 8);
  if (HasPayload()) {
    s.RequireLe(FIELD(adaptation_field_length), "182", kFullFieldLength - 1);
  } else {
    s.RequireEq(FIELD(adaptation_field_length), "183", kFullFieldLength);
  }
}

void TransportPacket::UpdatePayloadState(const BitstreamContext& context) {
  payload_kind = PayloadKind::kNone;
  payload_size = HasPayload() ? BytesLeft(context) : 0;
  pointer_field = 0;
  // Scrambled bytes tell nothing about what starts here. The size test also guards the dereference
  // below.
  if (!payload_unit_start_indicator || transport_scrambling_control || payload_size == 0) return;
  pointer_field = *context.cursor;
  payload_kind = GuessPayloadKind(PID, RemainingBytes(context));
}

uint8_t TransportPacket::NextContinuityCounter() {
  if (HasPayload()) continuity_counter = (continuity_counter + 1) % 16;
  return continuity_counter;
}

size_t TransportPacket::SetPayloadSize(size_t size, std::optional<uint64_t> pcr) {
  // A PCR needs a field of 8 bytes, so at most 176 are left for the payload.
  size = std::min(size, kMaxPayloadSize - (pcr ? kPcrFieldSize : 0));
  payload_size = size;
  adaptation_field_control = (size > 0 ? kPayloadBit : 0) | (size < kMaxPayloadSize ? kAdaptationFieldBit : 0);
  if (HasAdaptationField()) {
    // 100 payload bytes give a length of 83, as 4 + 1 + 83 + 100 = 188. With 183 the length is 0,
    // and the field is just its length byte.
    adaptation_field.adaptation_field_length = static_cast<uint8_t>(kFullFieldLength - size);
    // Also at length 0, where a flag left from the last packet would make Measure grow the field.
    adaptation_field.SetFlags(0);
    adaptation_field.PCR_flag = pcr.has_value();
    if (pcr) adaptation_field.PCR = *pcr;
  }
  return size;
}

}  // namespace bitstream
