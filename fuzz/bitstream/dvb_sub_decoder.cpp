// The DVB subtitle decoder over a run of display sets whose framing is always right, so that every input byte lands
// in a segment body. The decoder keeps its pages from one set to the next; its regions must match their sizes, and
// hold no more than four of the largest displays.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "bitstream/dvb_subtitles/decoder.h"
#include "logging/log.h"

namespace {

using namespace bitstream;

// In the order that a data field must follow; an ancillary page's CLUTs and objects come after the composition
// page's.
constexpr uint8_t kSegmentTypes[] = {
    DvbSubSegmentType::kDisplayDefinition, DvbSubSegmentType::kPageComposition, DvbSubSegmentType::kRegionComposition,
    DvbSubSegmentType::kClutDefinition,    DvbSubSegmentType::kObjectData,      DvbSubSegmentType::kAlternativeClut,
};
constexpr uint16_t kCompositionPage = 1;
constexpr uint16_t kAncillaryPage = 2;

struct Segment {
  size_t rank;
  uint8_t type;
  uint16_t page_id;
  std::span<const uint8_t> body;
};

/// Each segment is a selector byte, a length byte and that many body bytes; a selector past the segment types ends
/// the display set.
std::vector<uint8_t> NextDataField(std::span<const uint8_t>& input) {
  std::vector<Segment> segments;
  while (input.size() >= 2) {
    const uint8_t selector = input[0];
    const size_t length = std::min<size_t>(input[1], input.size() - 2);
    const std::span<const uint8_t> body = input.subspan(2, length);
    input = input.subspan(2 + length);
    const size_t kind = selector % 8;
    if (kind >= std::size(kSegmentTypes)) break;
    const bool ancillary = kind >= 3 && selector & 0x80;
    segments.push_back({kind + (ancillary ? std::size(kSegmentTypes) : 0), kSegmentTypes[kind],
                        ancillary ? kAncillaryPage : kCompositionPage, body});
  }
  std::ranges::stable_sort(segments, {}, &Segment::rank);

  std::vector<uint8_t> field{kDvbSubDataIdentifier, 0x00};
  for (const Segment& segment : segments) {
    const auto size = static_cast<uint16_t>(segment.body.size());
    field.insert(field.end(),
                 {kDvbSubSyncByte, segment.type, static_cast<uint8_t>(segment.page_id >> 8),
                  static_cast<uint8_t>(segment.page_id), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    field.insert(field.end(), segment.body.begin(), segment.body.end());
  }
  field.push_back(kDvbSubEndMarker);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  if (size == 0) return 0;
  const auto decoder = dvb_sub_decoder_create();
  decoder->rgb_output = data[0] & 1;
  decoder->luma_inversion = data[0] >> 1 & 1;
  const bool page_filter = data[0] >> 2 & 1;

  std::span<const uint8_t> input(data + 1, size - 1);
  while (input.size() >= 2) {
    const std::vector<uint8_t> field = NextDataField(input);
    dvb_sub_display_set set{
        .composition_page_id = kCompositionPage, .ancillary_page_id = kAncillaryPage, .page_filter = page_filter};
    BitstreamContext context = ReadContext(field);
    if (dvb_sub_display_set_read(context, &set) != kOk) continue;
    dvb_sub_decoder_process(decoder.get(), &set);

    uint64_t area = 0;
    for (const dvb_sub_region& region : decoder->regions) {
      const size_t pixels = size_t{region.width} * region.height;
      for (const std::vector<uint8_t>& plane : region.planes) {
        if (!plane.empty() && plane.size() != pixels) std::abort();
      }
      area += pixels;
    }
    if (area > 4 * uint64_t{kDvbSubMaxDisplaySize} * kDvbSubMaxDisplaySize) std::abort();
  }
  return 0;
}
