/*
 * Lays out the bodies of the general MPEG-2 systems descriptors, one Syntax method each, with the
 * fields in wire order for whichever Pass is running. Most bodies have a fixed size. Those that
 * end in free bytes or repeated entries first require a descriptor_length that covers their fixed
 * part or one entry, then let the length decide how much follows.
 */
#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"

namespace bitstream {

void VideoStreamDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(multiple_frame_rate_flag));
  s.Bits(4, FIELD(frame_rate_code));
  s.Bits(1, FIELD(MPEG_1_only_flag));
  s.Bits(1, FIELD(constrained_parameter_flag));
  s.Bits(1, FIELD(still_picture_flag));
  // An MPEG-1 stream has a body of one byte; otherwise two more follow. On this return the later
  // members keep their values.
  if (MPEG_1_only_flag) return;
  s.Bits(8, FIELD(profile_and_level_indication));
  s.Bits(2, FIELD(chroma_format));
  s.Bits(1, FIELD(frame_rate_extension_flag));
  s.Reserved(5);
}

void AudioStreamDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(free_format_flag));
  s.Bits(1, FIELD(ID));
  s.Bits(2, FIELD(layer));
  s.Bits(1, FIELD(variable_rate_audio_indicator));
  s.Reserved(3);
}

void HierarchyDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(no_view_scalability_flag));
  s.Bits(1, FIELD(no_temporal_scalability_flag));
  s.Bits(1, FIELD(no_spatial_scalability_flag));
  s.Bits(1, FIELD(no_quality_scalability_flag));
  s.Bits(4, FIELD(hierarchy_type));
  s.Reserved(2);
  s.Bits(6, FIELD(hierarchy_layer_index));
  s.Bits(1, FIELD(tref_present_flag));
  s.Reserved(1);
  s.Bits(6, FIELD(hierarchy_embedded_layer_index));
  s.Reserved(2);
  s.Bits(6, FIELD(hierarchy_channel));
}

void RegistrationDescriptor::Syntax(Pass& s) {
  // The four bytes of the identifier must fit; a length of 6 then leaves two bytes of additional
  // info.
  RequireLength(s, "((32) / 8)", 4);
  s.Bits(32, FIELD(format_identifier));
  s.Rest(FIELD(additional_identification_info));
}

void DataStreamAlignmentDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(alignment_type)); }

void TargetBackgroundGridDescriptor::Syntax(Pass& s) {
  s.Bits(14, FIELD(horizontal_size));
  s.Bits(14, FIELD(vertical_size));
  s.Bits(4, FIELD(aspect_ratio_information));
}

void VideoWindowDescriptor::Syntax(Pass& s) {
  s.Bits(14, FIELD(horizontal_offset));
  s.Bits(14, FIELD(vertical_offset));
  s.Bits(4, FIELD(window_priority));
}

void CaDescriptor::Syntax(Pass& s) {
  // The text spells out the sum behind the 4: 16 + 3 + 13 bits make 32, and private data starts
  // after them.
  RequireLength(s, "((16+3+13) / 8)", 4);
  s.Bits(16, FIELD(CA_system_ID));
  s.Reserved(3);
  s.Bits(13, FIELD(CA_PID));
  s.Rest(FIELD(private_data_byte));
}

void Iso639LanguageDescriptor::Syntax(Pass& s) {
  RequireLength(s, "((24+8) / 8)", 4);
  // No count is on the wire, so the number of entries follows from the length: at four bytes each,
  // a length of 8 holds two.
  s.List(FIELD(entries), Fitting(4), [&](Entry& entry) {
    s.Bits(24, FIELD(entry.ISO_639_language_code));
    s.Bits(8, FIELD(entry.audio_type));
  });
}

void SystemClockDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(external_clock_reference_indicator));
  s.Reserved(1);
  s.Bits(6, FIELD(clock_accuracy_integer));
  // A negative power of ten that scales the integer: 5 with an exponent of 1 means 0.5 parts per
  // million.
  s.Bits(3, FIELD(clock_accuracy_exponent));
  s.Reserved(5);
}

void MultiplexBufferUtilizationDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(bound_valid_flag));
  s.Bits(15, FIELD(LTW_offset_lower_bound));
  s.Reserved(1);
  s.Bits(15, FIELD(LTW_offset_upper_bound));
}

void CopyrightDescriptor::Syntax(Pass& s) {
  RequireLength(s, "((32) / 8)", 4);
  s.Bits(32, FIELD(copyright_identifier));
  s.Rest(FIELD(additional_copyright_info));
}

void MaximumBitrateDescriptor::Syntax(Pass& s) {
  s.Reserved(2);
  // At 50 bytes a second per unit, 5000 stands for 250,000 bytes a second, or 2 Mbit/s.
  s.Bits(22, FIELD(maximum_bitrate));
}

void PrivateDataIndicatorDescriptor::Syntax(Pass& s) { s.Bits(32, FIELD(private_data_indicator)); }

void SmoothingBufferDescriptor::Syntax(Pass& s) {
  s.Reserved(2);
  // Unlike maximum_bitrate, this counts 400 bits a second per unit, so 2500 is 1 Mbit/s.
  s.Bits(22, FIELD(sb_leak_rate));
  s.Reserved(2);
  s.Bits(22, FIELD(sb_size));
}

void StdDescriptor::Syntax(Pass& s) {
  s.Reserved(7);
  s.Bits(1, FIELD(leak_valid_flag));
}

void IbpDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(closed_gop_flag));
  s.Bits(1, FIELD(identical_gop_flag));
  // Shares its first byte with the two flags, which leaves 14 bits and a maximum of 16383.
  s.Bits(14, FIELD(max_gop_length));
}

void TransportProfileDescriptor::Syntax(Pass& s) {
  // A length of 1 is enough and leaves private_data empty.
  RequireLength(s, "((8) / 8)", 1);
  s.Bits(8, FIELD(transport_profile));
  s.Rest(FIELD(private_data));
}

}  // namespace bitstream
