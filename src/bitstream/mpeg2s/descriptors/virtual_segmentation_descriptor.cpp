/*
 * Codes a list of partitions whose durations have a width set by the header fields, so those
 * fields must be handled before the list.
 */
#include "bitstream/mpeg2s/descriptors/virtual_segmentation_descriptor.h"

namespace bitstream {
namespace {

/// Prints as a 64-bit number only where it needs more than 32 bits.
void Duration(Pass& s, unsigned bits, const char* name, uint64_t& duration) {
  if (bits > 32) return s.Bits(bits, name, duration);
  // Works on a copy, and stores it back only in a pass that fills the fields, so other passes
  // leave the member untouched.
  auto narrow = static_cast<uint32_t>(duration);
  s.Bits(bits, name, narrow);
  if (s.filling()) duration = narrow;
}

}  // namespace

void VirtualSegmentationDescriptor::Syntax(Pass& s) {
  const Extent count = s.Count(3, FIELD(num_partitions), partitions);
  s.Bits(1, FIELD(timescale_flag));
  s.Reserved(4);
  if (timescale_flag == 1) {
    s.Bits(21, FIELD(ticks_per_second));
    s.Bits(2, FIELD(maximum_duration_length_minus_1));
    s.Reserved(1);
  }
  // Without a timescale 5 bits; with one, 13, 21, 29 or 37. Together with the 3 bits of
  // SAP_type_max, each width ends on a byte boundary.
  const unsigned duration_bits = timescale_flag ? 8 * (maximum_duration_length_minus_1 & 3) + 13 : 5;
  s.List(FIELD(partitions), count, [&](Partition& p) {
    s.Bits(1, FIELD(p.explicit_boundary_flag));
    s.Bits(3, FIELD(p.partition_id));
    s.Reserved(4);
    s.Bits(3, FIELD(p.SAP_type_max));
    if (p.explicit_boundary_flag) return Duration(s, duration_bits, FIELD(p.maximum_duration));
    s.Reserved(5);
    s.Bits(13, FIELD(p.boundary_PID));
    s.Reserved(3);
  });
}

}  // namespace bitstream
