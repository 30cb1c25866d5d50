// The numbers of an MPEG-2 transport stream that its parsers and readers share (ISO/IEC 13818-1).
#pragma once

#include <cstdint>

namespace standards::mpeg2_ts {

/// The PID of null packets, which carry nothing and only fill the multiplex (2.4.3.3, Table 2-3).
inline constexpr uint16_t kNullPid = 0x1FFF;

/// A registration_descriptor's format_identifier (2.6.8, 2.6.9): four ASCII characters, the first in the top byte.
constexpr uint32_t FormatIdentifier(const char (&text)[5]) {
  return uint32_t{static_cast<uint8_t>(text[0])} << 24 | uint32_t{static_cast<uint8_t>(text[1])} << 16 |
         uint32_t{static_cast<uint8_t>(text[2])} << 8 | uint32_t{static_cast<uint8_t>(text[3])};
}

/// The format identifiers that the registration authority holds and that say what a stream or programme carries.
namespace format_identifier {

inline constexpr uint32_t kAc3 = FormatIdentifier("AC-3");   ///< AC-3 (ATSC A/52, Annex A).
inline constexpr uint32_t kEac3 = FormatIdentifier("EAC3");  ///< E-AC-3 (ATSC A/52, Annex G).
inline constexpr uint32_t kDts1 = FormatIdentifier("DTS1");  ///< DTS, 512 samples a frame (ETSI TS 102 114).
inline constexpr uint32_t kDts2 = FormatIdentifier("DTS2");  ///< 1024 samples a frame.
inline constexpr uint32_t kDts3 = FormatIdentifier("DTS3");  ///< 2048 samples a frame.
inline constexpr uint32_t kBssd = FormatIdentifier("BSSD");  ///< AES3 data in PES (SMPTE ST 302M).
inline constexpr uint32_t kVc1 = FormatIdentifier("VC-1");   ///< VC-1 (SMPTE RP 227).
inline constexpr uint32_t kHdmv = FormatIdentifier("HDMV");  ///< A Blu-ray disc's streams.
inline constexpr uint32_t kHdpr = FormatIdentifier("HDPR");  ///< A Blu-ray recorder's streams.
inline constexpr uint32_t kHevc = FormatIdentifier("HEVC");
inline constexpr uint32_t kGa94 = FormatIdentifier("GA94");  ///< ATSC A/53.
inline constexpr uint32_t kScte = FormatIdentifier("SCTE");
/// Splice information (SCTE 35, 8.1), and the identifier of SCTE's own splice descriptors (10.2).
inline constexpr uint32_t kCuei = FormatIdentifier("CUEI");
/// Taken as "CUEI".
inline constexpr uint32_t kQuei = FormatIdentifier("QUEI");

}  // namespace format_identifier

}  // namespace standards::mpeg2_ts
