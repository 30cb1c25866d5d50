/*
 * Builds aspect ratios as fractions in lowest terms, small enough for a signed 32-bit field.
 */
#include "bitstream/common/video_ratios.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

#include "standards/sample_aspect_ratios.h"

namespace bitstream {

Ratio ReduceRatio(uint64_t num, uint64_t den) {
  constexpr uint64_t kMaxTerm = std::numeric_limits<int32_t>::max();
  // The gcd of two zeros is 0, so the floor of 1 avoids a division by zero.
  const uint64_t divisor = std::max<uint64_t>(std::gcd(num, den), 1);
  num /= divisor;
  den /= divisor;
  while (num > kMaxTerm || den > kMaxTerm) {
    // Halving rounds up, 5 to 3 and 1 to 1, so a positive term never reaches 0.
    num -= num / 2;
    den -= den / 2;
  }
  return {static_cast<uint32_t>(num), static_cast<uint32_t>(den)};
}

Ratio DisplayAspectRatio(uint32_t width, uint32_t height, uint8_t aspect_ratio_idc, uint16_t sar_width,
                         uint16_t sar_height) {
  using standards::kSampleAspectRatios;
  const auto& entry = kSampleAspectRatios[aspect_ratio_idc < std::size(kSampleAspectRatios) ? aspect_ratio_idc : 0];
  Ratio sample{entry.width, entry.height};
  // If either extended term is 0, the table's entry stands.
  if (aspect_ratio_idc == kExtendedSar && sar_width != 0 && sar_height != 0) sample = {sar_width, sar_height};
  // The products are formed in 64 bits. 1440x1080 with 4:3 samples gives 5760:3240, which reduces
  // to 16:9.
  return ReduceRatio(uint64_t{width} * sample.num, uint64_t{height} * sample.den);
}

VideoInfo::Fraction SquareSampleAspect(uint32_t width, uint32_t height) {
  const Ratio shape = height ? ReduceRatio(width, height) : Ratio{0, 1};
  return {static_cast<int32_t>(shape.num), static_cast<int32_t>(shape.den)};
}

}  // namespace bitstream
