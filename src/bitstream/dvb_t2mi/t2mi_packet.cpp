/*
 * Walks the six-byte packet header and works out the size of the whole packet from it. The two are
 * independent: t2mi_packet_size takes the payload length straight from the bytes at the cursor, so
 * a packet can be framed even if its header fails the checks in Syntax.
 */
#include "bitstream/dvb_t2mi/t2mi_packet.h"

#include <algorithm>
#include <iterator>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"

namespace bitstream {
namespace {

constexpr uint8_t kPacketTypes[] = {T2MI_BASEBAND_FRAME, T2MI_AUXILIARY_IQ_DATA, T2MI_L1_CURRENT,
                                    T2MI_L1_FUTURE,      T2MI_DVBT2_TIMESTAMP,   T2MI_INDIVIDUAL_ADDRESSING,
                                    T2MI_FEF_PART_NULL,  T2MI_FEF_PART_IQ_DATA};

}  // namespace

bool is_packet_type_valid(uint8_t packet_type) {
  return std::ranges::find(kPacketTypes, packet_type) != std::end(kPacketTypes);
}

void T2miReserved(Pass& s, unsigned bits) { s.RequireEq("reserved", s.Reserved(bits, 0), FIELD(0)); }

void T2MI_packet::Walk(Pass& s) {
  s.LogAs(log_sources::kT2miHeaders);
  const ScopeGuard scope = s.Scope("T2MI_header");
  Syntax(s);
}

void T2MI_packet::Syntax(Pass& s) {
  s.Bits(8, FIELD(packet_type));
  s.Require(is_packet_type_valid(packet_type), "is_packet_type_valid((T2MI_packet_type)packet_type._)(%s) == true",
            "false");
  s.Bits(8, FIELD(packet_count));
  s.Bits(4, FIELD(superframe_idx));
  // With the 4 bits before them these fill two bytes, which puts `payload_len` at bytes 4 and 5,
  // where t2mi_packet_size looks for it.
  T2miReserved(s, 12);
  s.Bits(16, FIELD(payload_len));
}

uint64_t t2mi_packet_size(const BitstreamContext& context) {
  if (BytesLeft(context) < T2MI_packet::kHeaderSize) return 0;
  const uint64_t payload_bits = uint64_t{context.cursor[4]} << 8 | context.cursor[5];
  // A payload of 9 bits takes 2 bytes, which makes a packet of 12 bytes.
  return (payload_bits + 7) / 8 + T2MI_packet::kHeaderSize + T2MI_packet::kCrcSize;
}

}  // namespace bitstream
