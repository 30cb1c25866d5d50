/*
 * Puts the items of transport private data through a pass, whose kind decides whether bytes are
 * read, measured, written or shown. `Walk` handles the tag and length, then hands over to the
 * virtual `Syntax` of the item's class, bounded by data_field_length unless the item may be cut
 * short. Optional fields hang on flags that come before them in the same item, so a flag has to be
 * handled ahead of its field.
 */
#include "bitstream/mpeg2s/packets/private_data.h"
#include "bitstream/common/log_sources.h"

#include <algorithm>

namespace bitstream {

// The tag alone settles the first two names. For the registered tag the cast is needed as well,
// because an item with an unlisted format_identifier is a PrivateDataUnknown, which can have that
// tag but has no such member.
const char* GetPrivateDataName(const PrivateData& item) {
  if (item.data_field_tag == kAnnouncementSwitchingTag) return "Announcement_switching";
  if (item.data_field_tag == kAuInformationTag) return "AU_information";
  const auto* registered = dynamic_cast<const PrivateDataRegistered*>(&item);
  const bool ebp = item.data_field_tag == kRegisteredPrivateDataTag && registered &&
                   registered->format_identifier == kEbpFormatIdentifier;
  return ebp ? "EBP_info" : "Unknown private_data";
}

void PrivateData::Walk(Pass& s) {
  if (s.reading()) s.LogAs(log_sources::kMpeg2sPrivateData);
  const char* name = s.visiting() ? GetPrivateDataName(*this) : nullptr;
  const ScopeGuard scope = s.Scope(name);
  s.Note("private_data_name", name);
  s.Bits(8, FIELD(data_field_tag));
  s.Bits(8, FIELD(data_field_length));
  // Has to leave before the length check: an unknown item that declares 10 bytes with 6 left is
  // kept with those 6, where a known one fails.
  if (MayBeCutShort()) return Syntax(s);

  s.RequireLe(FIELD(data_field_length), "bitstream_remaining_bytes(bs)", s.BytesLeft());
  const Pass::Region body = s.Within(8, FIELD(data_field_length));
  s.OnOverrun(kBadData);
  Syntax(s);
}

void PrivateDataUnknown::Syntax(Pass& s) {
  if (s.measuring()) {
    // Comes before the cast below, which would turn a size of 256 into 0.
    if (data.size() > UINT8_MAX) return s.Fail(kBadData);
    // With 3 bytes of data a declared length of 10 stays 10, while 12 bytes of data raise it to
    // 12.
    data_field_length = std::max(data_field_length, static_cast<uint8_t>(data.size()));
  }
  s.Bytes(FIELD(data), s.reading() ? std::min<size_t>(data_field_length, s.BytesLeft()) : data.size());
}

void AnnouncementSwitching::Syntax(Pass& s) { s.Bits(16, FIELD(announcement_switching_flag_field)); }

// Counts bytes as the flags stand, so they must be in place first. With PTS and stream info the
// size is 2 + 4 + 1 = 7: a data_field_length of 7 ends there, and one of 8 has room for the
// pulldown byte.
unsigned AuInformation::FixedSize() const {
  return 2 + (AU_PTS_present_flag ? 4 : 0) + (AU_stream_info_present_flag ? 1 : 0) +
         (AU_profile_info_present_flag ? 3 : 0) + (AU_trick_mode_info_present_flag ? 4 : 0);
}

void AuInformation::Syntax(Pass& s) {
  s.Bits(4, FIELD(AU_coding_format));
  s.Bits(4, FIELD(AU_coding_type_information));
  s.Bits(2, FIELD(AU_ref_pic_idc));
  s.Bits(2, FIELD(AU_pic_struct));
  s.Bits(1, FIELD(AU_PTS_present_flag));
  s.Bits(1, FIELD(AU_profile_info_present_flag));
  s.Bits(1, FIELD(AU_stream_info_present_flag));
  s.Bits(1, FIELD(AU_trick_mode_info_present_flag));
  if (AU_PTS_present_flag) s.Bits(32, FIELD(AU_PTS_32));
  // The flag bits put profile before stream info, but the fields come in the opposite order.
  if (AU_stream_info_present_flag) {
    s.Reserved(4, 0);
    s.Bits(4, FIELD(AU_frame_rate_code));
  }
  if (AU_profile_info_present_flag) {
    s.Bits(8, FIELD(AU_profile));
    s.Bits(1, FIELD(AU_constraint_set0_flag));
    s.Bits(1, FIELD(AU_constraint_set1_flag));
    s.Bits(1, FIELD(AU_constraint_set2_flag));
    s.Bits(5, FIELD(AU_AVC_compatible_flags));
    s.Bits(8, FIELD(AU_level));
  }
  if (AU_trick_mode_info_present_flag) {
    s.Bits(12, FIELD(AU_max_I_picture_size));
    s.Bits(8, FIELD(AU_nominal_I_period));
    s.Bits(8, FIELD(AU_max_I_period));
    s.Reserved(4, 0);
  }
  // Reserved bytes can only stand behind the pulldown byte, whatever the length was before Measure.
  if (FixedSize() < data_field_length || (s.measuring() && !AU_reserved_byte.empty())) PulldownSyntax(s);
  s.Rest(FIELD(AU_reserved_byte));
}

void AuInformation::PulldownSyntax(Pass& s) {
  s.Bits(1, FIELD(AU_Pulldown_info_present_flag));
  s.Reserved(6, 0);
  s.Bits(1, FIELD(AU_flags_extension_1));
  if (AU_Pulldown_info_present_flag) {
    s.Reserved(4, 0);
    s.Bits(4, FIELD(AU_Pulldown_info));
  }
  if (AU_flags_extension_1) s.Bits(8, FIELD(AU_reserved));
}

void PrivateDataRegistered::Syntax(Pass& s) { s.Bits(32, FIELD(format_identifier)); }

void EBP_info::Syntax(Pass& s) {
  PrivateDataRegistered::Syntax(s);
  s.Bits(1, FIELD(EBP_fragment_flag));
  s.Bits(1, FIELD(EBP_segment_flag));
  s.Bits(1, FIELD(EBP_SAP_flag));
  s.Bits(1, FIELD(EBP_grouping_flag));
  s.Bits(1, FIELD(EBP_time_flag));
  s.Bits(1, FIELD(EBP_concealment_flag));
  s.Reserved(1, 0);
  s.Bits(1, FIELD(EBP_extension_flag));
  if (EBP_extension_flag) {
    s.Bits(1, FIELD(EBP_ext_partition_flag));
    s.Reserved(7, 0);
  }
  if (EBP_SAP_flag) {
    s.Bits(3, FIELD(EBP_SAP_type));
    s.Reserved(5, 0);
  }
  if (EBP_grouping_flag) GroupsSyntax(s);
  if (EBP_time_flag) s.Bits(64, FIELD(EBP_acquisition_time));
  // Tests both flags, as the partition flag is passed over while EBP_extension_flag is 0 and may
  // still be set in the object.
  if (EBP_extension_flag && EBP_ext_partition_flag) s.Bits(8, FIELD(EBP_ext_partitions));
  s.Rest(FIELD(EBP_reserved_byte));
}

void EBP_info::GroupsSyntax(Pass& s) {
  // There is no count: the list ends with the first byte whose top bit is clear.
  size_t count = std::max<size_t>(groups.size(), 1);
  if (s.reading()) {
    const std::span<const uint8_t> bytes = RemainingBytes(s.context());
    // The bytes 0x81 0x82 0x03 give index 2 and so a count of 3. If no byte ends the list, the
    // count is one more than the bytes left, and the overrun fails the item with `kBadData`.
    count = std::find_if(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte < 0x80; }) - bytes.begin() + 1;
  }
  s.List(FIELD(groups), count, {.item = "Group"}, [&](Group& group) {
    // Derived from the position, so groups can be added or removed without tending their flags:
    // three groups get 1, 1 and 0.
    if (s.measuring()) group.EBP_grouping_ext_flag = &group != &groups.back();
    s.Bits(1, FIELD(group.EBP_grouping_ext_flag));
    s.Bits(7, FIELD(group.EBP_grouping_id));
  });
}

}  // namespace bitstream
