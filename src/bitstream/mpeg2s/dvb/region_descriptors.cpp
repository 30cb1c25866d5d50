/*
 * Lays out on the wire the local time offsets of countries and the lists of regions. Both kinds of
 * region share RegionCodes, which uses region_depth to choose the codes, so the depth must be
 * handled before it is called. They differ at depth 0, which only the target region takes to mean
 * no codes at all.
 */
#include "bitstream/mpeg2s/dvb/region_descriptors.h"

#include "bitstream/mpeg2s/dvb/si_section.h"

namespace bitstream {
namespace {

// The first code is unconditional. Depth 1 gives 1 byte, depth 2 gives 2, and depth 3 gives 4, as
// the third code has 16 bits.
void RegionCodes(Pass& s, auto& region) {
  s.Bits(8, FIELD(region.primary_region_code));
  if (region.region_depth >= 2) s.Bits(8, FIELD(region.secondary_region_code));
  if (region.region_depth == 3) s.Bits(16, FIELD(region.tertiary_region_code));
}

}  // namespace

void LocalTimeOffsetDescriptor::Syntax(Pass& s) {
  // An empty descriptor skips this check and simply has no entries.
  if (descriptor_length != 0) RequireLength(s, "entry_size", TimeOffset::kSize);
  s.List(FIELD(time_offset), Fitting(TimeOffset::kSize), [&](TimeOffset& offset) {
    s.Bits(24, FIELD(offset.country_code));
    s.Bits(6, FIELD(offset.country_region_id));
    s.Reserved(1);
    s.Bits(1, FIELD(offset.local_time_offset_polarity));
    s.Bits(16, FIELD(offset.local_time_offset));
    s.Bits(kUtcTimeBits, FIELD(offset.time_of_change));
    s.Bits(16, FIELD(offset.next_time_offset));
  });
}

void TargetRegionDescriptor::Syntax(Pass& s) {
  s.Bits(24, FIELD(country_code));
  s.List(FIELD(regions), kToEnd, {.item = "region"});
}

void TargetRegionDescriptor::Region::Syntax(Pass& s) {
  s.Reserved(5);
  s.Bits(1, FIELD(country_code_flag));
  s.Bits(2, FIELD(region_depth));
  // This is the region's own country_code, which hides the descriptor's. With the flag set and
  // depth 3 a region takes 1 + 3 + 4 = 8 bytes; with both 0, a single byte.
  if (country_code_flag) s.Bits(24, FIELD(country_code));
  if (region_depth != 0) RegionCodes(s, *this);
}

Result TargetRegionDescriptor::VisitRegion(BitstreamContext& context, Region& region) {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, "region",
                    [&](Pass& s) { region.Syntax(s); });
}

void TargetRegionNameDescriptor::Syntax(Pass& s) {
  s.Bits(24, FIELD(country_code));
  s.Bits(24, FIELD(ISO_639_language_code));
  s.List(FIELD(regions), kToEnd, {.item = "region"});
}

void TargetRegionNameDescriptor::Region::Syntax(Pass& s) {
  s.Bits(2, FIELD(region_depth));
  // The 6-bit length shares a byte with region_depth, so a name has at most 63 bytes.
  s.CountedText(6, FIELD(name_length), FIELD(name));
  RegionCodes(s, *this);
}

Result TargetRegionNameDescriptor::ReadRegion(BitstreamContext& context, Region& region) {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sDescriptors, nullptr, [&](Pass& s) { region.Syntax(s); });
}

Result TargetRegionNameDescriptor::VisitRegion(BitstreamContext& context, Region& region) {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, "region",
                    [&](Pass& s) { region.Syntax(s); });
}

}  // namespace bitstream
