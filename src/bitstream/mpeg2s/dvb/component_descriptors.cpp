/*
 * Lays out the descriptors that name or describe single components of a service. One Syntax per
 * record serves all kinds of pass, and the static helpers run that same Syntax on one name or
 * range, so a record handled alone and one inside its descriptor follow the same layout. Two of
 * the layouts depend on a value taken earlier in the record, a type or a flag, and in some passes
 * they also clear the members that this value rules out.
 */
#include "bitstream/mpeg2s/dvb/component_descriptors.h"

namespace bitstream {

ComponentDescriptor::ComponentDescriptor(uint8_t length, uint8_t stream_content_ext, uint8_t stream_content,
                                         uint8_t component_type, uint8_t component_tag, uint32_t ISO_639_language_code,
                                         std::vector<uint8_t> text)
    : DescriptorOf(length),
      stream_content_ext(stream_content_ext),
      stream_content(stream_content),
      component_type(component_type),
      component_tag(component_tag),
      ISO_639_language_code(ISO_639_language_code),
      text(std::move(text)) {}

void ComponentDescriptor::Syntax(Pass& s) {
  // The fixed part before the text is 48 bits, 6 bytes. A length of 10 therefore leaves 4 bytes of
  // text.
  RequireLength(s, "((4+4+8+8+24) / 8)", 6);
  s.Bits(4, FIELD(stream_content_ext));
  s.Bits(4, FIELD(stream_content));
  s.Bits(8, FIELD(component_type));
  s.Bits(8, FIELD(component_tag));
  s.Bits(24, FIELD(ISO_639_language_code));
  s.Text(FIELD(text), kToEnd);
}

void MultilingualComponentDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(component_tag));
  s.List(FIELD(names), kToEnd, {.item = "name"});
}

Result MultilingualComponentDescriptor::VisitName(BitstreamContext& context, Name& name) {
  Pass s(Pass::kVisit, context);
  // The scope has to be a named local so that it is still open while the name is visited.
  const ScopeGuard scope = s.Scope("name");
  s.Nested(name);
  return s.result();
}

void StreamIdentifierDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(component_tag)); }

void AncillaryDataDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(ancillary_data_identifier)); }

void AdaptationFieldDataDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(adaptation_field_data_identifier)); }

void VideoDepthRangeDescriptor::Range::Syntax(Pass& s) {
  constexpr uint8_t kDisparityHints = 0, kMultiRegion = 1;
  s.Bits(8, FIELD(range_type));
  // Counts the bytes after itself and bounds whichever body follows.
  const Pass::Region body = s.Length(8, FIELD(range_length));
  // Measure and Write keep only the list that the range_type uses.
  const bool shaping = s.measuring() || s.writing();
  // Type 0 keeps the hints and loses the selector bytes, type 1 loses both, and type 2 or above
  // keeps only the selector bytes. The other passes leave both members as they are.
  if (shaping && range_type != kDisparityHints) production_disparity_hint_info_loop.clear();
  if (shaping && range_type <= kMultiRegion) range_selector_byte.clear();
  if (range_type > kMultiRegion) {
    s.Rest(FIELD(range_selector_byte));
    // With JSON as the source the length follows from the bytes given: five selector bytes make it
    // 5.
    if (s.reading_json()) range_length = static_cast<uint8_t>(range_selector_byte.size());
  }
  // Type 1 ends here with no body fields, and higher types have already taken theirs.
  if (range_type != kDisparityHints) return;
  // A hint is 12+12 bits, 3 bytes, so a range_length of 6 holds two.
  s.List(FIELD(production_disparity_hint_info_loop), Fitting(3), {.item = "production_disparity_hint_info"},
         [&](DisparityHint& hint) {
           s.Bits(12, FIELD(hint.video_max_disparity_hint));
           s.Bits(12, FIELD(hint.video_min_disparity_hint));
         });
}

Result VideoDepthRangeDescriptor::ReadRange(BitstreamContext& context, Range& range) {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sDescriptors, nullptr, [&](Pass& s) { range.Syntax(s); });
}

Result VideoDepthRangeDescriptor::VisitRange(BitstreamContext& context, Range& range) {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, nullptr, [&](Pass& s) { range.Syntax(s); });
}

void VideoDepthRangeDescriptor::Syntax(Pass& s) { s.List(FIELD(ranges), kToEnd); }

void VvcSubpicturesDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(default_service_mode));
  s.Bits(1, FIELD(service_description_present));
  // The two flags and this 6-bit count fill the first byte, which limits the list to 63
  // subpictures.
  s.List(FIELD(subpictures), s.Count(6, FIELD(number_of_vvc_subpictures), subpictures), {.item = "subpicture"},
         [&](Subpicture& p) {
           s.Bits(8, FIELD(p.component_tag));
           s.Bits(8, FIELD(p.vvc_subpicture_id));
         });
  // Five reserved bits and the three of processing_mode fill one byte.
  s.Reserved(5, 0);
  s.Bits(3, FIELD(processing_mode));
  if (service_description_present == 1) {
    s.CountedText(8, FIELD(service_description_length), FIELD(service_description));
  } else if (s.filling() || s.measuring() || s.writing()) {
    // Without the flag neither the length nor the text is on the wire, so these passes drop what
    // the object held from before. Otherwise a reused object would keep an old description that
    // still counts in comparisons.
    service_description_length = 0;
    service_description.clear();
  }
}

}  // namespace bitstream
