/*
 * Looks pictures up in the decoded picture set and changes their reference marking, in both cases
 * within one layer. The lookups share one linear scan in buffer order, which returns the first
 * match, and the markings share one layer test.
 */
#include "bitstream/hevc/picture.h"

namespace bitstream {
namespace {

hevc_picture* Find(const hevc_dpb& dpb, int32_t layer, const auto& matches) {
  for (hevc_picture* picture : dpb) {
    if (picture->layer_id == layer && matches(*picture)) return picture;
  }
  return nullptr;
}

void Mark(hevc_picture* picture, int32_t layer, HevcMarking marking) {
  if (picture->layer_id == layer) picture->marking = marking;
}

}  // namespace

hevc_picture* hevc_dpb_find_by_poc(const hevc_dpb& dpb, int32_t poc, int32_t layer) {
  return Find(dpb, layer, [&](const hevc_picture& p) { return p.PicOrderCntVal == poc; });
}

hevc_picture* hevc_dpb_find_by_poc_lsb(const hevc_dpb& dpb, int32_t poc_lsb, int32_t layer,
                                       uint32_t MaxPicOrderCntLsb) {
  // This needs a power of two. With 256 the mask is 255, so POC 515 matches the LSB 3 and POC -2
  // matches 254.
  const auto mask = static_cast<int32_t>(MaxPicOrderCntLsb - 1);
  return Find(dpb, layer, [&](const hevc_picture& p) { return (p.PicOrderCntVal & mask) == poc_lsb; });
}

hevc_picture* hevc_dpb_find_short_term(const hevc_dpb& dpb, int32_t poc, int32_t layer) {
  // A picture already marked long-term is passed over even when its POC fits.
  return Find(dpb, layer,
              [&](const hevc_picture& p) { return p.PicOrderCntVal == poc && p.marking == kHevcShortTermReference; });
}

void hevc_pic_mark_unused(hevc_picture* picture, int32_t layer) { Mark(picture, layer, kHevcUnusedForReference); }
void hevc_pic_mark_long_term(hevc_picture* picture, int32_t layer) { Mark(picture, layer, kHevcLongTermReference); }
void hevc_pic_mark_short_term(hevc_picture* picture, int32_t layer) { Mark(picture, layer, kHevcShortTermReference); }

}  // namespace bitstream
