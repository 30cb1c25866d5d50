/*
 * Lays out the bodies of the H.264 descriptors: profile and level, timing, auxiliary video, and
 * the scalable and multiview extensions. As a Pass goes through a Syntax method, the fields are
 * handled in wire order, and reserved bits pad the groups to whole bytes. Two helpers hold shared
 * runs of fields: one for the profile bytes, one for the time base. Optional parts and lists
 * depend on flags and counts handled earlier in the same call, so calls cannot be reordered.
 */
#include "bitstream/mpeg2s/descriptors/avc_descriptors.h"

namespace bitstream {
namespace {

// Takes any type with members of these names, so two descriptors without a common profile base can
// share the layout. It covers 16 bits: 8 for profile_idc, six flags and 2 for
// AVC_compatible_flags.
void ProfileSyntax(Pass& s, auto& d) {
  s.Bits(8, FIELD(d.profile_idc));
  s.Bits(1, FIELD(d.constraint_set0_flag));
  s.Bits(1, FIELD(d.constraint_set1_flag));
  s.Bits(1, FIELD(d.constraint_set2_flag));
  s.Bits(1, FIELD(d.constraint_set3_flag));
  s.Bits(1, FIELD(d.constraint_set4_flag));
  s.Bits(1, FIELD(d.constraint_set5_flag));
  s.Bits(2, FIELD(d.AVC_compatible_flags));
}

}  // namespace

// The parameters have the names of the members: in each initializer the name outside the
// parentheses is the member, the one inside the parameter.
AvcVideoDescriptor::AvcVideoDescriptor(uint8_t length, uint8_t profile_idc, uint8_t constraint_set0_flag,
                                       uint8_t constraint_set1_flag, uint8_t constraint_set2_flag,
                                       uint8_t constraint_set3_flag, uint8_t constraint_set4_flag,
                                       uint8_t constraint_set5_flag, uint8_t AVC_compatible_flags, uint8_t level_idc,
                                       uint8_t AVC_still_present, uint8_t AVC_24_hour_picture_flag,
                                       uint8_t Frame_Packing_SEI_not_present_flag)
    : DescriptorOf(length),
      profile_idc(profile_idc),
      constraint_set0_flag(constraint_set0_flag),
      constraint_set1_flag(constraint_set1_flag),
      constraint_set2_flag(constraint_set2_flag),
      constraint_set3_flag(constraint_set3_flag),
      constraint_set4_flag(constraint_set4_flag),
      constraint_set5_flag(constraint_set5_flag),
      AVC_compatible_flags(AVC_compatible_flags),
      level_idc(level_idc),
      AVC_still_present(AVC_still_present),
      AVC_24_hour_picture_flag(AVC_24_hour_picture_flag),
      Frame_Packing_SEI_not_present_flag(Frame_Packing_SEI_not_present_flag) {}

void AvcVideoDescriptor::Syntax(Pass& s) {
  ProfileSyntax(s, *this);
  s.Bits(8, FIELD(level_idc));
  s.Bits(1, FIELD(AVC_still_present));
  s.Bits(1, FIELD(AVC_24_hour_picture_flag));
  s.Bits(1, FIELD(Frame_Packing_SEI_not_present_flag));
  s.Reserved(5);
}

// Takes 5 bytes if flag_90kHz is set, else 13, as N and K add 8. With the flag set, N and K are
// not touched and keep the values they had.
void PictureTimeBase::TimeBaseSyntax(Pass& s) {
  s.Bits(1, FIELD(flag_90kHz));
  s.Reserved(7);
  if (flag_90kHz == 0) {
    s.Bits(32, FIELD(N));
    s.Bits(32, FIELD(K));
  }
  s.Bits(32, FIELD(num_units_in_tick));
}

// Takes no time base, so flag_90kHz, N, K and num_units_in_tick start at 0; a caller that passes 1
// for picture_and_timing_info_present sets them afterwards.
AvcTimingAndHrdDescriptor::AvcTimingAndHrdDescriptor(uint8_t length, uint8_t hrd_management_valid_flag,
                                                     uint8_t picture_and_timing_info_present,
                                                     uint8_t fixed_frame_rate_flag, uint8_t temporal_poc_flag,
                                                     uint8_t picture_to_display_conversion_flag)
    : DescriptorOf(length),
      hrd_management_valid_flag(hrd_management_valid_flag),
      picture_and_timing_info_present(picture_and_timing_info_present),
      fixed_frame_rate_flag(fixed_frame_rate_flag),
      temporal_poc_flag(temporal_poc_flag),
      picture_to_display_conversion_flag(picture_to_display_conversion_flag) {}

void AvcTimingAndHrdDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(hrd_management_valid_flag));
  s.Reserved(6);
  s.Bits(1, FIELD(picture_and_timing_info_present));
  // The time base sits between two flag bytes, so the body is 2 bytes without it, and 7 or 15 with
  // it.
  if (picture_and_timing_info_present) TimeBaseSyntax(s);
  s.Bits(1, FIELD(fixed_frame_rate_flag));
  s.Bits(1, FIELD(temporal_poc_flag));
  s.Bits(1, FIELD(picture_to_display_conversion_flag));
  s.Reserved(5);
}

void AuxiliaryVideoStreamDescriptor::Syntax(Pass& s) {
  // The type byte must fit before the rest is taken as payload: a length of 1 leaves si_rbsp
  // empty, a length of 5 gives it 4 bytes.
  RequireLength(s, "((8) / 8)", 1);
  s.Bits(8, FIELD(aux_video_codedstreamtype));
  s.Rest(FIELD(si_rbsp));
}

// The fields and padding add up to 104 bits, a fixed body of 13 bytes.
void SvcExtensionDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(width));
  s.Bits(16, FIELD(height));
  s.Bits(16, FIELD(frame_rate));
  s.Bits(16, FIELD(average_bitrate));
  s.Bits(16, FIELD(maximum_bitrate));
  s.Bits(3, FIELD(dependency_id));
  s.Reserved(5);
  s.Bits(4, FIELD(quality_id_start));
  s.Bits(4, FIELD(quality_id_end));
  s.Bits(3, FIELD(temporal_id_start));
  s.Bits(3, FIELD(temporal_id_end));
  s.Bits(1, FIELD(no_sei_nal_unit_present));
  s.Reserved(1);
}

void MvcExtensionDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(average_bit_rate));
  s.Bits(16, FIELD(maximum_bitrate));
  s.Bits(1, FIELD(view_association_not_present));
  s.Bits(1, FIELD(base_view_is_left_eyeview));
  s.Reserved(2);
  // The flags and padding before it fill only four bits, so both 10-bit indexes straddle bytes;
  // the 32 bits from view_association_not_present on end aligned again.
  s.Bits(10, FIELD(view_order_index_min));
  s.Bits(10, FIELD(view_order_index_max));
  s.Bits(3, FIELD(temporal_id_start));
  s.Bits(3, FIELD(temporal_id_end));
  s.Bits(1, FIELD(no_sei_nal_unit_present));
  s.Bits(1, FIELD(no_prefix_nal_unit_present));
}

void MvcOperationPointDescriptor::OperationPoint::Syntax(Pass& s) {
  s.Reserved(5);
  s.Bits(3, FIELD(applicable_temporal_id));
  s.Bits(8, FIELD(num_target_output_views));
  // Count is an argument of List, so ES_count is handled before the first reference. The elements
  // are plain bytes without a Syntax of their own, hence the lambda: two reserved bits, then six
  // of value.
  s.List(FIELD(ES_reference), s.Count(8, FIELD(ES_count), ES_reference), {.flat = true}, [&](uint8_t& reference) {
    s.Reserved(2);
    s.Bits(6, "ES_reference[k]", reference);
  });
}

// Three nested lists, each with an 8-bit count in front. One level with one operation point and
// two references takes 10 bytes: 2 for the profile, 1 for level_count, 2 for the level's own
// fields, 3 for those of the operation point and 2 for the references.
void MvcOperationPointDescriptor::Syntax(Pass& s) {
  ProfileSyntax(s, *this);
  s.List(FIELD(levels), s.Count(8, FIELD(level_count), levels), {.flat = true}, [&](Level& l) {
    s.Bits(8, FIELD(l.level_idc));
    s.List(FIELD(l.operation_points), s.Count(8, FIELD(l.operation_points_count), l.operation_points), {.flat = true});
  });
}

}  // namespace bitstream
