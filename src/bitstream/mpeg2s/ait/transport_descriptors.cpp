/*
 * Lays out the descriptors that lead to an application's files. Fixed fields come first, followed
 * by a trailing byte run or a list that lasts until the descriptor ends.
 */
#include "bitstream/mpeg2s/ait/transport_descriptors.h"

namespace bitstream {

void TransportProtocolDescriptor::Syntax(Pass& s) {
  // The protocol id and the label make up the 3 bytes; the selector behind them may be empty.
  RequireLength(s, "head_length", 3);
  s.Bits(16, FIELD(protocol_id));
  s.Bits(8, FIELD(transport_protocol_label));
  s.Rest(FIELD(selector_byte));
}

void SimpleApplicationLocationDescriptor::Syntax(Pass& s) { s.Rest(FIELD(initial_path)); }

void IpSignallingDescriptor::Syntax(Pass& s) { s.Bits(24, FIELD(platform_id)); }

void PreFetchDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(transport_protocol_label));
  s.List(FIELD(labels), kToEnd, [&](Label& entry) {
    s.CountedBytes(8, FIELD(entry.label_length), FIELD(entry.label));
    // Follows the counted label, so an entry with a 4-byte label takes 6 bytes.
    s.Bits(8, FIELD(entry.prefetch_priority));
  });
}

void DiiLocationDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(transport_protocol_label));
  s.List(FIELD(dii_loop), kToEnd, [&](DiiEntry& entry) {
    // With this bit the identification fills two bytes, and an entry takes four.
    s.Reserved(1);
    s.Bits(15, FIELD(entry.dii_identification));
    s.Bits(16, FIELD(entry.association_tag));
  });
}

}  // namespace bitstream
