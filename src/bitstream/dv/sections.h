// The sections of a DV DIF sequence (IEC 61834-2, SMPTE 314M and 370M). Only header and VAUX are parsed.
#pragma once

#include <cstdint>

#include "bitstream/dv/packs.h"

namespace bitstream {

inline constexpr uint32_t kDvBlockSize = 80;

/// SCT, the top three bits of a block.
enum DvSectionType : uint8_t { kDvHeader, kDvSubcode, kDvVaux, kDvAudio, kDvVideo };

/// The bytes of all blocks of the type in one DIF sequence; 0 for an unknown type.
uint64_t dv_section_size(uint8_t section_type);
/// Empty for an unknown type.
const char* dv_section_name(uint8_t section_type);

/// The identifier that opens every block.
struct DvSection : SyntaxObject {
  uint8_t SCT;
  uint8_t Arb{};
  uint8_t Dseq{};  ///< The DIF sequence's number.
  uint8_t FSC{};   ///< With `FSP`, the channel.
  uint8_t FSP{};
  uint8_t DBN{};  ///< The block's number.

  explicit DvSection(uint8_t type = kDvHeader) : SCT(type) {}
  void Syntax(Pass& s) override;
  bool operator==(const DvSection&) const = default;
};

/// Read does not need the reserved bytes that end the block.
struct DvHeaderSection : DvSection {
  uint8_t DSF{};  ///< 1 for 12 DIF sequences to a channel, 0 for 10.
  uint8_t APT{};
  uint8_t TF1{};
  uint8_t AP1{};
  uint8_t TF2{};
  uint8_t AP2{};
  uint8_t TF3{};
  uint8_t AP3{};

  void Syntax(Pass& s) override;
  bool operator==(const DvHeaderSection&) const = default;
};

/// Three blocks, of which the identifier is the last one's. Their other packs are not kept.
struct DvVauxSection : DvSection {
  VideoSourcePack source;
  VideoSourceControlPack source_control;

  DvVauxSection() : DvSection(kDvVaux) {}
  void Syntax(Pass& s) override;
  bool operator==(const DvVauxSection&) const = default;
};

}  // namespace bitstream
