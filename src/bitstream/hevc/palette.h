// The palette predictor initializers of HEVC screen content coding, which an SPS or a PPS may carry.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/hevc/syntax.h"

namespace bitstream {

/// By colour component; a monochrome palette has only the first.
using HevcPalette = std::array<std::vector<uint32_t>, 3>;

struct HevcPaletteShape {
  uint64_t entries;
  bool monochrome;
  uint32_t luma_depth_minus8;
  uint32_t chroma_depth_minus8;
};

inline void PaletteEntries(CodecPass& s, const HevcPaletteShape& shape, const char* name, HevcPalette& palette) {
  for (size_t component : s.Each(shape.monochrome ? 1 : palette.size(), palette)) {
    const unsigned bits = 8 + (component == 0 ? shape.luma_depth_minus8 : shape.chroma_depth_minus8);
    for (size_t i : s.Each(shape.entries, palette[component], bits)) s.Bits(bits, name, palette[component][i]);
  }
}

}  // namespace bitstream
