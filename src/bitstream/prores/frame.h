// One ProRes frame (SMPTE RDD 36, 5.1), as far as its headers go.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/prores/picture.h"

namespace bitstream {

/// Write and Measure cover the headers alone, with their size fields as they are held.
struct ProResFrame : SyntaxObject {
  static constexpr uint32_t kIdentifier = 0x69637066;  // "icpf"
  /// frame_size and frame_identifier.
  static constexpr uint32_t kPrefixSize = 8;

  uint32_t frame_size{};  ///< With the prefix.
  ProResFrameHeader frame_header;
  std::array<ProResPicture, 2> pictures{ProResPicture(0), ProResPicture(1)};  ///< The second only when interlaced.

  // Derived.
  uint64_t stuffing_offset{};
  uint64_t stuffing_size{};

  /// Ends at the end of the frame, or of the data if that comes first. Parts that do not fit frame_size give
  /// `kBadData`; no failure takes the cursor into the next frame.
  Result Read(BitstreamContext& context) override;
  void Syntax(Pass& s) override;
  bool operator==(const ProResFrame&) const = default;
};

}  // namespace bitstream
