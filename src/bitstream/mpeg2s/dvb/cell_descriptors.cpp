/*
 * Lays out the descriptors that tell of a network's cells. Each Syntax names its fields in bit
 * order, and that one list serves whichever kind of pass it is given, so the order of the calls is
 * the wire format. No list has a count of its own: lists run to the end of the bytes around them,
 * and an inner list first opens a byte-counted region that bounds it.
 */
#include "bitstream/mpeg2s/dvb/cell_descriptors.h"

#include <utility>

namespace bitstream {

void TransposerSubcell::Syntax(Pass& s) {
  s.Bits(8, FIELD(cell_id_extension));
  s.Bits(32, FIELD(transposer_frequency));
}

FrequencyListDescriptor::FrequencyListDescriptor(uint8_t length, uint8_t coding, std::vector<uint32_t> frequencies)
    : DescriptorOf(length), coding_type(coding), centre_frequencies(std::move(frequencies)) {}

void FrequencyListDescriptor::Syntax(Pass& s) {
  // Six reserved bits and the two of coding_type fill one byte, so the frequencies start on a byte
  // boundary.
  s.Reserved(6);
  s.Bits(2, FIELD(coding_type));
  s.Values(32, FIELD(centre_frequencies), kToEnd);
}

void CellListDescriptor::Subcell::Syntax(Pass& s) {
  s.Bits(8, FIELD(cell_id_extension));
  s.Bits(16, FIELD(subcell_latitude));
  s.Bits(16, FIELD(subcell_longitude));
  s.Bits(12, FIELD(subcell_extent_of_latitude));
  s.Bits(12, FIELD(subcell_extent_of_longitude));
}

void CellListDescriptor::Syntax(Pass& s) {
  // A cell takes 10 bytes before its subcells (16+16+16+12+12 bits and the length byte); with two
  // 8-byte subcells it takes 26.
  s.List(FIELD(cells), kToEnd, {.item = "cell"}, [&](Cell& c) {
    s.Bits(16, FIELD(c.cell_id));
    s.Bits(16, FIELD(c.cell_latitude));
    s.Bits(16, FIELD(c.cell_longitude));
    s.Bits(12, FIELD(c.cell_extent_of_latitude));
    s.Bits(12, FIELD(c.cell_extent_of_longitude));
    SubcellLoop(s, c.subcell_info_loop_length, c.subcells);
  });
}

CellFrequencyLinkDescriptor::CellFrequencyLinkDescriptor(uint8_t length, std::vector<Cell> linked_cells)
    : DescriptorOf(length), cells(std::move(linked_cells)) {}

void CellFrequencyLinkDescriptor::Syntax(Pass& s) {
  s.List(FIELD(cells), kToEnd, {.item = "cell"}, [&](Cell& c) {
    s.Bits(16, FIELD(c.cell_id));
    s.Bits(32, FIELD(c.frequency));
    SubcellLoop(s, c.subcell_info_loop_length, c.subcells);
  });
}

void NetworkChangeNotifyDescriptor::NetworkChange::Syntax(Pass& s) {
  s.Bits(8, FIELD(network_change_id));
  s.Bits(8, FIELD(network_change_version));
  s.Bits(40, FIELD(start_time_of_change));
  s.Bits(24, FIELD(change_duration));
  s.Bits(3, FIELD(reciever_category));
  s.Bits(1, FIELD(invariant_ts_present));
  s.Bits(4, FIELD(change_type));
  s.Bits(8, FIELD(message_id));
  // The flag adds four bytes: a change takes 12 bytes without the two ids and 16 with them.
  if (invariant_ts_present) {
    s.Bits(16, FIELD(invariant_ts_tsid));
    s.Bits(16, FIELD(invariant_ts_onid));
  }
}

void NetworkChangeNotifyDescriptor::Syntax(Pass& s) {
  s.List(FIELD(cells), kToEnd, [&](Cell& c) {
    s.Bits(16, FIELD(c.cell_id));
    // The region must stay open until the inner list is done, since kToEnd there means the end of
    // this cell's loop, not of the descriptor.
    const Pass::Region loop = s.Length(8, FIELD(c.loop_length));
    s.List(FIELD(c.network_changes), kToEnd, {.item = "network_change"});
  });
}

}  // namespace bitstream
