// The five-byte packs of a DV stream's auxiliary data (IEC 61834-4, SMPTE 314M and 370M).
#pragma once

#include <cstdint>

#include "bitstream/common/stream.h"

namespace bitstream {

inline constexpr uint8_t DV_PACK_HEADER_VS = 0x60;
inline constexpr uint8_t DV_PACK_HEADER_VSC = 0x61;
inline constexpr uint8_t DV_PACK_HEADER_NO_INFO = 0xFF;

/// The standards differ in some bits of a pack, and its bytes tell which form it has.
inline constexpr uint32_t kDvFullLayout = 1;
inline constexpr uint32_t kDvReducedLayout = 2;

/// The first byte alone.
struct DvPack : SyntaxObject {
  uint8_t pack_header;

  explicit DvPack(uint8_t header = 0) : pack_header(header) {}
  void Syntax(Pass& s) override;
  bool operator==(const DvPack&) const = default;
};

/// Reads any pack and keeps only its header.
struct NoInfoPack : DvPack {
  NoInfoPack() : DvPack(DV_PACK_HEADER_NO_INFO) {}
  void Syntax(Pass& s) override;
  bool operator==(const NoInfoPack&) const = default;
};

struct VideoSourcePack : DvPack {
  uint8_t BW{};  ///< This, `EN`, `CLF` and `VISC`: only in the full layout.
  uint8_t EN{};
  uint8_t CLF{};
  uint8_t _50_60{};  ///< 1 for 50 fields a second.
  uint8_t STYPE{};
  uint8_t VISC{};
  uint32_t layout{};  ///< 0 until it is filled.

  VideoSourcePack() : DvPack(DV_PACK_HEADER_VS) {}
  void Syntax(Pass& s) override;
  bool operator==(const VideoSourcePack&) const = default;
};

struct VideoSourceControlPack : DvPack {
  uint8_t CGMS{};
  uint8_t DISP{};  ///< The display mode, which gives the aspect ratio.
  uint8_t FF{};
  uint8_t FS{};  ///< Which field comes first.
  uint8_t FC{};
  uint8_t IL{};       ///< Only in the full layout.
  uint32_t layout{};  ///< 0 until it is filled.

  VideoSourceControlPack() : DvPack(DV_PACK_HEADER_VSC) {}
  void Syntax(Pass& s) override;
  bool operator==(const VideoSourceControlPack&) const = default;
};

}  // namespace bitstream
