/*
 * Lays out descriptor bodies for closed captions, splice cues, ancillary data and encoder boundary
 * points. A Syntax method names the fields once, in wire order, and the Pass it is given decides
 * what happens to them, so the order of calls is the format. Counts and flags come before the
 * parts that depend on them, because later calls branch on the members that earlier calls may just
 * have filled.
 */
#include "bitstream/mpeg2s/atsc/user_private_descriptors.h"

#include <tuple>

namespace bitstream {

// Both branches take six bits after the reserved one, so an entry is 48 bits, or six bytes,
// whatever digital_cc says.
void CaptionServiceDescriptor::Entry::Syntax(Pass& s) {
  s.Bits(24, FIELD(language));
  s.Bits(1, FIELD(digital_cc));
  s.Reserved(1);
  if (digital_cc) {
    s.Bits(6, FIELD(caption_service_number));
  } else {
    s.Reserved(5);
    s.Bits(1, FIELD(line21_field));
  }
  s.Bits(1, FIELD(easy_reader));
  s.Bits(1, FIELD(wide_aspect_ratio));
  s.Reserved(14);
}

// Compares just the member that digital_cc selects; a leftover value in the other one does not
// make entries differ.
bool CaptionServiceDescriptor::Entry::operator==(const Entry& other) const {
  const auto fields = [](const Entry& e) {
    return std::tie(e.language, e.digital_cc, e.digital_cc ? e.caption_service_number : e.line21_field, e.easy_reader,
                    e.wide_aspect_ratio);
  };
  return fields(*this) == fields(other);
}

void CaptionServiceDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Reserved(3);
  const Extent count = s.Count(5, FIELD(number_of_services), entries);
  // Five bits can hold 0 to 31, so the narrower range needs its own check, made before the list is
  // walked.
  s.RequireRange(FIELD(number_of_services), FIELD(1), FIELD(16));
  s.List(FIELD(entries), count);
}

void CueIdentifierDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Bits(8, FIELD(cue_stream_type));
}

void AncDataDescriptor::Syntax(Pass& s) { s.Rest(FIELD(descriptor)); }

// Passes a width of 0, which means one byte, the same width that Syntax uses without a timescale.
EbpDescriptor::EbpDescriptor(uint8_t length, uint8_t count, uint8_t timescale, std::vector<Partition> entries)
    : EbpDescriptor(length, count, timescale, 0, 0, std::move(entries)) {}

EbpDescriptor::EbpDescriptor(uint8_t length, uint8_t count, uint8_t timescale, uint32_t ticks, uint8_t width_minus_1,
                             std::vector<Partition> entries)
    : DescriptorOf(length),
      num_partitions(count),
      timescale_flag(timescale),
      ticks_per_second(ticks),
      EBP_distance_width_minus_1(width_minus_1),
      partitions(std::move(entries)) {}

void EbpDescriptor::Partition::Syntax(Pass& s, unsigned distance_bits) {
  s.Bits(1, FIELD(EBP_data_explicit_flag));
  s.Bits(1, FIELD(representation_id_flag));
  s.Bits(5, FIELD(partition_id));
  if (EBP_data_explicit_flag) {
    s.Bits(1, FIELD(boundary_flag));
    s.Bits(distance_bits, FIELD(EBP_distance));
    if (boundary_flag) s.Bits(3, FIELD(SAP_type_max));
    // SAP_type_max and its padding fill the same seven bits as the padding alone (3 + 4 or 7), so
    // the partition ends on a byte boundary either way.
    s.Reserved(boundary_flag ? 4 : 7, 0);
    s.Bits(1, FIELD(acquisition_time_flag));
  } else {
    s.Reserved(1, 0);
    s.Bits(13, FIELD(EBP_PID));
    s.Reserved(3, 0);
  }
  if (representation_id_flag) s.Bits(64, FIELD(representation_id));
}

void EbpDescriptor::Syntax(Pass& s) {
  if (descriptor_length == 0) return;
  s.OnOverrun(kNotEnoughData);
  const Extent count = s.Count(5, FIELD(num_partitions), partitions);
  s.Bits(1, FIELD(timescale_flag));
  s.Reserved(2, 0);
  if (timescale_flag) {
    s.Bits(21, FIELD(ticks_per_second));
    s.Bits(3, FIELD(EBP_distance_width_minus_1));
  }
  // A width that is not on the wire is one byte to every reader.
  const unsigned distance_bytes = timescale_flag ? EBP_distance_width_minus_1 % 8 + 1 : 1;
  // A stored width of 2 means three bytes, so each EBP_distance takes 24 bits; the largest, 7,
  // gives 64 bits and just fits the member.
  s.List(FIELD(partitions), count, {.item = "Partition"},
         [&](Partition& partition) { partition.Syntax(s, distance_bytes * 8); });
}

}  // namespace bitstream
