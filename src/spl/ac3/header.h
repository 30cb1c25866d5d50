// The header of an AC-3 or E-AC-3 syncframe (ATSC A/52 and its Annex E), in either byte order.
// Twin of bitstream/ac3/headers.h: that one has AC-3's whole syntax, this one E-AC-3 and swapped bytes too.
#pragma once

#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/frame/header.h"

namespace SPL_AC3 {

/// 0B 77, or 77 0B where the bytes of every 16-bit word are exchanged.
constexpr bool IsSyncWord(const uint8_t* p) { return (p[0] == 0x0B && p[1] == 0x77) || (p[0] == 0x77 && p[1] == 0x0B); }

/// bsid up to this is AC-3's, above it up to `kLastEac3Bsid` E-AC-3's (ATSC A/52, Annex E); higher ones are neither's.
constexpr uint8_t kLastAc3Bsid = 10;
constexpr uint8_t kLastEac3Bsid = 16;

struct AC3Hdr : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);

  /// Tests the two bytes at `data` and, if they are a sync word, notes their order.
  bool CheckSyncWord(const uint8_t* data);

  /// Also true when either header is not valid.
  bool IsFormatChanged(const AC3Hdr& other) const;

  /// Whether the `frame_size` bytes at `frame`, the frame of this header, pass its CRCs: crc1 over the first 5/8
  /// and crc2 over the whole of an AC-3 frame, crc2 over the whole of an E-AC-3 frame (ATSC A/52).
  bool HasValidCrc(const uint8_t* frame) const;

  bool big_endian{};  ///< The frame starts with 0B 77.
  bool is_eac3{};

  uint32_t sample_rate{};    ///< Hz.
  uint8_t channel_count{};   ///< With the LFE channel.
  uint16_t frame_size{};     ///< Bytes.
  uint32_t bit_rate{};       ///< Bit/s.
  int64_t frame_duration{};  ///< 100 ns.

  uint8_t fscod{};
  uint8_t bsid{};
  uint8_t acmod{};
  uint8_t lfeon{};

  // AC-3 only.
  uint16_t crc1{};
  uint8_t frmsizecod{};
  uint8_t bsmod{};
  uint8_t cmixlev{};
  uint8_t surmixlev{};
  uint8_t dsurmod{};
  uint8_t dialnorm{};
  uint8_t compre{};
  uint8_t compr{};
  uint8_t langcode{};
  uint8_t langcod{};

  // E-AC-3 only.
  uint8_t strmtyp{};
  uint8_t substreamid{};

 private:
  bool ParseBsid(SPL::BitstreamReader& bits);
  bool ParseSyncInfo(SPL::BitstreamReader& bits);
  void ParseBSI(SPL::BitstreamReader& bits);
  bool ParseEAC3(SPL::BitstreamReader& bits);
};

}  // namespace SPL_AC3
