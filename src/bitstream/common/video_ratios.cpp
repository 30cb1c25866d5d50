#include "bitstream/common/video_ratios.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

namespace bitstream {
namespace {

constexpr Ratio kSampleAspectRatios[] = {{1, 1},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                         {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                         {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};

}  // namespace

Ratio ReduceRatio(uint64_t num, uint64_t den) {
  constexpr uint64_t kMaxTerm = std::numeric_limits<int32_t>::max();
  const uint64_t divisor = std::max<uint64_t>(std::gcd(num, den), 1);
  num /= divisor;
  den /= divisor;
  while (num > kMaxTerm || den > kMaxTerm) {
    num -= num / 2;
    den -= den / 2;
  }
  return {static_cast<uint32_t>(num), static_cast<uint32_t>(den)};
}

Ratio DisplayAspectRatio(uint32_t width, uint32_t height, uint8_t aspect_ratio_idc, uint16_t sar_width,
                         uint16_t sar_height) {
  Ratio sample = kSampleAspectRatios[aspect_ratio_idc < std::size(kSampleAspectRatios) ? aspect_ratio_idc : 0];
  if (aspect_ratio_idc == kExtendedSar && sar_width != 0 && sar_height != 0) sample = {sar_width, sar_height};
  return ReduceRatio(uint64_t{width} * sample.num, uint64_t{height} * sample.den);
}

VideoInfo::Fraction SquareSampleAspect(uint32_t width, uint32_t height) {
  const Ratio shape = height ? ReduceRatio(width, height) : Ratio{0, 1};
  return {static_cast<int32_t>(shape.num), static_cast<int32_t>(shape.den)};
}

}  // namespace bitstream
