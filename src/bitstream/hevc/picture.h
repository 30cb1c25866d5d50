// The pictures that a decoder built on this library lends to the HEVC reference bookkeeping.
#pragma once

#include <algorithm>
#include <cstdint>

#include "bitstream/hevc/syntax.h"

namespace bitstream {

enum HevcMarking : uint32_t { kHevcUnusedForReference = 1, kHevcLongTermReference, kHevcShortTermReference };

struct hevc_picture {
  int32_t layer_id{};
  int32_t PicOrderCntVal{};
  uint32_t marking{};  ///< An `HevcMarking`.
  uint8_t TwoVersionsOfCurrDecPicFlag{};
  uint8_t NoRaslOutputFlag{};
  uint8_t PicOutputFlag{};
};

/// At most one value for each picture of a full buffer.
template <class T>
struct HevcPictureList {
  HevcPerPicture<T> items{};
  uint64_t count{};

  const T* begin() const { return items.data(); }
  const T* end() const { return begin() + std::min<uint64_t>(count, items.size()); }

  /// Does nothing when the list is full.
  void Add(const T& item) {
    if (count < items.size()) items[count++] = item;
  }
};

/// The decoded picture set.
using hevc_dpb = HevcPictureList<hevc_picture*>;

/// Each gives the first such picture of the layer, or null.
hevc_picture* hevc_dpb_find_by_poc(const hevc_dpb& dpb, int32_t poc, int32_t layer);
hevc_picture* hevc_dpb_find_by_poc_lsb(const hevc_dpb& dpb, int32_t poc_lsb, int32_t layer, uint32_t MaxPicOrderCntLsb);
hevc_picture* hevc_dpb_find_short_term(const hevc_dpb& dpb, int32_t poc, int32_t layer);

/// Each leaves a picture of another layer as it is.
void hevc_pic_mark_unused(hevc_picture* picture, int32_t layer);
void hevc_pic_mark_long_term(hevc_picture* picture, int32_t layer);
void hevc_pic_mark_short_term(hevc_picture* picture, int32_t layer);

}  // namespace bitstream
