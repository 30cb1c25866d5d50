/*
 * Carries the body of the segmentation descriptor in all kinds of pass and compares two
 * descriptors. The flags come first, since they decide which later parts follow: a cancelled event
 * ends after five bytes, and restrictions, components, duration and sub-segment fields are
 * optional. Restrictions, Components and Upid are steps of Syntax and must run in that order, each
 * starting at the bit where the one before stopped.
 */
#include "bitstream/mpeg2s/scte35/segmentation_descriptor.h"

#include <algorithm>
#include <tuple>

namespace bitstream {
namespace {

struct FixedUpid {
  uint8_t type;
  uint8_t length;
};

// The identifier types whose length is fixed. A type that is not listed, such as 0x09, may have
// any length.
constexpr FixedUpid kFixedUpids[] = {
    {0x00, 0},   // Not used
    {0x02, 8},   // ISCI
    {0x03, 12},  // Ad-ID
    {0x04, 32},  // UMID
    {0x05, 8},   // ISAN without version
    {0x06, 12},  // ISAN
    {0x07, 12},  // TID
    {0x08, 8},   // TI
    {0x0A, 12},  // EIDR
    {0x10, 16},  // UUID
};

/// The starts of placement opportunities: provider's and distributor's, plain and overlay.
constexpr uint8_t kTypesWithSubSegments[] = {0x34, 0x36, 0x38, 0x3A};

}  // namespace

void SegmentationDescriptor::Syntax(Pass& s) {
  s.Bits(32, FIELD(segmentation_event_id));
  s.Bits(1, FIELD(segmentation_event_cancel_indicator));
  s.Reserved(7);
  if (segmentation_event_cancel_indicator) return;
  s.Bits(1, FIELD(program_segmentation_flag));
  s.Bits(1, FIELD(segmentation_duration_flag));
  Restrictions(s);
  if (!program_segmentation_flag) Components(s);
  if (segmentation_duration_flag == 1) s.Bits(40, FIELD(segmentation_duration));
  Upid(s);
  s.Bits(8, FIELD(segmentation_type_id));
  s.Bits(8, FIELD(segment_num));
  s.Bits(8, FIELD(segments_expected));
  // The type alone does not settle it, as has_sub_segments may be false for these types too.
  // Present is asked only for the four listed types, so for others the flag stays as it was.
  if (std::ranges::count(kTypesWithSubSegments, segmentation_type_id) &&
      s.Present(has_sub_segments, "sub_segment_num", 2)) {
    s.Bits(8, FIELD(sub_segment_num));
    s.Bits(8, FIELD(sub_segments_expected));
  }
}

void SegmentationDescriptor::Restrictions(Pass& s) {
  s.Bits(1, FIELD(delivey_not_restricted_flag));
  // Align fills the five bits that the restrictions would take. Either way the byte is complete
  // with the two flags before it: 2 + 1 + 5 or 2 + 1 + 1 + 1 + 1 + 2 bits.
  if (delivey_not_restricted_flag) return s.Align();
  s.Bits(1, FIELD(web_delivery_allowed_flag));
  s.Bits(1, FIELD(no_regional_blackout_flag));
  s.Bits(1, FIELD(archive_allowed_flag));
  s.Bits(2, FIELD(device_restrictions));
}

void SegmentationDescriptor::Components(Pass& s) {
  const Extent count = s.Count(8, FIELD(component_count), components);
  // A component takes 8 + 7 + 33 = 48 bits, or six bytes.
  s.List(FIELD(components), count, {.item = "component"}, [&](SegmentationComponent& component) {
    s.Bits(8, FIELD(component.component_tag));
    s.Reserved(7);
    s.Bits(33, FIELD(component.pts_offset));
  });
}

void SegmentationDescriptor::Upid(Pass& s) {
  s.Bits(8, FIELD(segmentation_upid_type));
  const Extent length = s.Count(8, FIELD(segmentation_upid_length), segmentation_upid);
  // A row binds only its own type. For type 0x08 with length 12, the row with length 8 fails and
  // the others pass; with length 8 all pass. The check precedes the bytes themselves.
  for (const FixedUpid& fixed : kFixedUpids) {
    s.Require(fixed.type != segmentation_upid_type || fixed.length == segmentation_upid_length,
              "%u(%u) == segmentation_upid_length(%u)", fixed.length, fixed.length, segmentation_upid_length);
  }
  s.Bytes(FIELD(segmentation_upid), length);
}

bool SegmentationDescriptor::operator==(const SegmentationDescriptor& other) const {
  const auto head = [](const SegmentationDescriptor& d) {
    return std::tie(d.segmentation_event_id, d.segmentation_event_cancel_indicator);
  };
  const auto restrictions = [](const SegmentationDescriptor& d) {
    return std::tie(d.web_delivery_allowed_flag, d.no_regional_blackout_flag, d.archive_allowed_flag,
                    d.device_restrictions);
  };
  // std::tie holds references, so the vectors are compared without being copied.
  const auto body = [](const SegmentationDescriptor& d) {
    return std::tie(d.program_segmentation_flag, d.segmentation_duration_flag, d.delivey_not_restricted_flag,
                    d.component_count, d.components, d.segmentation_duration, d.segmentation_upid_type,
                    d.segmentation_upid_length, d.segmentation_upid, d.segmentation_type_id, d.segment_num,
                    d.segments_expected, d.has_sub_segments, d.sub_segment_num, d.sub_segments_expected);
  };
  if (!SpliceDescriptor::operator==(other) || head(*this) != head(other)) return false;
  // Both cancel indicators are equal here, so one speaks for both.
  if (segmentation_event_cancel_indicator) return true;
  // The body includes delivey_not_restricted_flag and is compared first, so the flag of this side
  // is valid for the other when it decides whether the restrictions count.
  return body(*this) == body(other) && (delivey_not_restricted_flag || restrictions(*this) == restrictions(other));
}

}  // namespace bitstream
