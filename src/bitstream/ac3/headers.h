// The header of an AC-3 frame: syncinfo and bit stream information (ATSC A/52, 5.3, and Annex D for bsid 6).
// Twin of spl/ac3/header.h: that one also reads E-AC-3 and swapped bytes, this one AC-3's whole syntax.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/common/codec_pass.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

inline constexpr CodecSyntax kAc3Syntax{.log_source = log_sources::kAc3Headers, .escaped = false, .bounded = true};

inline constexpr uint16_t kAc3Sync = 0x0B77;

struct ac3_header {
  uint16_t crc1{};  ///< Never compared.
  uint8_t fscod{};
  uint8_t frmsizecod{};

  uint8_t bsid{};
  uint8_t bsmod{};
  uint8_t acmod{};
  uint8_t cmixlev{};
  uint8_t surmixlev{};
  uint8_t dsurmod{};
  uint8_t lfeon{};
  uint8_t dialnorm{};
  uint8_t compre{};
  uint8_t compr{};
  uint8_t langcode{};
  uint8_t langcod{};
  uint8_t audprodie{};
  uint8_t mixlevel{};
  uint8_t roomtyp{};

  // The second channel of dual mono.
  uint8_t dialnorm2{};
  uint8_t compr2e{};
  uint8_t compr2{};
  uint8_t langcod2e{};
  uint8_t langcod2{};
  uint8_t audprodi2e{};
  uint8_t mixlevel2{};
  uint8_t roomtyp2{};

  uint8_t copyrightb{};
  uint8_t origbs{};

  // With bsid 8.
  uint8_t timecod1e{};
  uint16_t timecod1{};
  uint8_t timecod2e{};
  uint16_t timecod2{};

  // With bsid 6.
  uint8_t xbsi1e{};
  uint8_t dmixmod{};
  uint8_t ltrtcmixlev{};
  uint8_t ltrtsurmixlev{};
  uint8_t lorocmixlev{};
  uint8_t lorosurmixlev{};
  uint8_t xbsi2e{};
  uint8_t dsurexmod{};
  uint8_t dheadphonmod{};
  uint8_t adconvtyp{};
  uint8_t xbsi2{};
  uint8_t encinfo{};

  uint8_t addbsie{};
  uint8_t addbsil{};  ///< The bytes of `addbsi` in use, less one.
  std::array<uint8_t, 64> addbsi{};

  // Derived by the entry points that read.
  uint32_t sampling_rate{};
  uint32_t channel_count{};  ///< With the LFE channel.
  uint32_t bit_rate{};       ///< kbit/s.
  uint32_t frame_size{};     ///< Bytes.

  bool operator==(const ac3_header&) const = default;
};

void ac3_syncinfo_OP(CodecPass& s, ac3_header* h);
CODEC_OPERATIONS(ac3_syncinfo, kAc3Syntax);

/// A read refuses reserved values, and any bsid but 6 and 8, so enhanced AC-3 too.
void ac3_bsi_OP(CodecPass& s, ac3_header* h);
CODEC_OPERATIONS(ac3_bsi, kAc3Syntax);

/// Clears the record, reads, and derives the rates and the frame size.
Result ac3_syncinfo_read(BitstreamContext& context, ac3_header* header);
/// Goes on where that ended, and derives the channel count.
Result ac3_bsi_read(BitstreamContext& context, ac3_header* header);

// Both blocks.
Result ac3_header_read(BitstreamContext& context, ac3_header* header);
Result ac3_header_size(BitstreamContext& context, ac3_header* header);
Result ac3_header_write(BitstreamContext& context, ac3_header* header);

}  // namespace bitstream
