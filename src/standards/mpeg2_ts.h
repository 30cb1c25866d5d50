// The numbers of an MPEG-2 transport stream that its parsers and readers share (ISO/IEC 13818-1).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace standards::mpeg2_ts {

/// The PID of null packets, which carry nothing and only fill the multiplex (2.4.3.3, Table 2-3).
inline constexpr uint16_t kNullPid = 0x1FFF;

/// The stream_type of a PMT's entry (Table 2-34); from 0x80 on user-private, in the usage of ATSC (A/52, A/53),
/// SCTE (35) and Blu-ray. Plain constants, since a PMT may carry any byte.
namespace StreamType {

inline constexpr uint8_t kNone = 0x00;
inline constexpr uint8_t kMpeg1Video = 0x01;
inline constexpr uint8_t kMpeg2Video = 0x02;
inline constexpr uint8_t kMpeg1Audio = 0x03;
inline constexpr uint8_t kMpeg2Audio = 0x04;
inline constexpr uint8_t kPrivateSections = 0x05;
inline constexpr uint8_t kPrivatePes = 0x06;
inline constexpr uint8_t kDsmccTypeA = 0x0A;
inline constexpr uint8_t kDsmccTypeB = 0x0B;
inline constexpr uint8_t kDsmccTypeC = 0x0C;
inline constexpr uint8_t kDsmccTypeD = 0x0D;
inline constexpr uint8_t kAacAdts = 0x0F;
inline constexpr uint8_t kMpeg4Video = 0x10;
inline constexpr uint8_t kAacLatm = 0x11;
inline constexpr uint8_t kSlPes = 0x12;
inline constexpr uint8_t kSlSections = 0x13;
inline constexpr uint8_t kMetadataPes = 0x15;
inline constexpr uint8_t kH264 = 0x1B;
inline constexpr uint8_t kMpeg4Audio = 0x1C;
inline constexpr uint8_t kHevc = 0x24;
inline constexpr uint8_t kJpegXs = 0x32;
inline constexpr uint8_t kHdmvLpcm = 0x80;
inline constexpr uint8_t kAc3 = 0x81;
inline constexpr uint8_t kDts = 0x82;
inline constexpr uint8_t kLosslessOrLpcm = 0x83;
inline constexpr uint8_t kDtsHdHighResolution = 0x85;
inline constexpr uint8_t kSpliceInfo = 0x86;  ///< SCTE 35; on a Blu-ray disc, DTS-HD Master Audio.
inline constexpr uint8_t kEac3 = 0x87;
inline constexpr uint8_t kPgs = 0x90;
inline constexpr uint8_t kVc1 = 0xEA;

// Blu-ray's own, where an "HDMV" registration applies.
inline constexpr uint8_t kHdmvEac3 = 0x84;
inline constexpr uint8_t kHdmvDtsHdMasterAudio = kSpliceInfo;
inline constexpr uint8_t kHdmvSecondaryEac3 = 0xA1;
inline constexpr uint8_t kHdmvSecondaryDtsHd = 0xA2;

/// The stream carries ISO/IEC 14496-1 sync layer packets.
constexpr bool IsSyncLayer(uint8_t stream_type) { return stream_type == kSlPes || stream_type == kSlSections; }

}  // namespace StreamType

/// The descriptor_tag values that the parsers read: ISO/IEC 13818-1 (Table 2-45) below 0x40, EN 300 468 (Table 12)
/// from 0x40 to 0x7F, and from 0x80 on user-private ones, here those of ATSC A/52.
namespace descriptor_tag {

inline constexpr uint8_t kRegistration = 0x05;  ///< 2.6.8.
inline constexpr uint8_t kIso639Language = 0x0A;
inline constexpr uint8_t kMpeg4Audio = 0x1C;
inline constexpr uint8_t kSl = 0x1E;
inline constexpr uint8_t kExtension = 0x3F;
inline constexpr uint8_t kNetworkName = 0x40;  ///< EN 300 468, 6.2.27.
inline constexpr uint8_t kVbiTeletext = 0x46;
inline constexpr uint8_t kService = 0x48;
inline constexpr uint8_t kShortEvent = 0x4D;  ///< EN 300 468, 6.2.37.
inline constexpr uint8_t kStreamIdentifier = 0x52;
inline constexpr uint8_t kTeletext = 0x56;
inline constexpr uint8_t kSubtitling = 0x59;  ///< EN 300 468, 6.2.41.
inline constexpr uint8_t kAc3 = 0x6A;
inline constexpr uint8_t kApplicationSignalling = 0x6F;
inline constexpr uint8_t kEnhancedAc3 = 0x7A;
inline constexpr uint8_t kDts = 0x7B;  ///< EN 300 468, G.2.
inline constexpr uint8_t kAac = 0x7C;  ///< EN 300 468, H.2.1.
/// Its first byte is a descriptor_tag_extension, of those below (EN 300 468, 6.3).
inline constexpr uint8_t kDvbExtension = 0x7F;
inline constexpr uint8_t kAtscAc3 = 0x81;
inline constexpr uint8_t kAtscEac3 = 0xCC;

}  // namespace descriptor_tag

/// The descriptor_tag_extension values of EN 300 468 (Table 109) that the parsers read.
namespace dvb_extension_tag {

inline constexpr uint8_t kDtsHd = 0x0E;   ///< EN 300 468, G.3.
inline constexpr uint8_t kDtsUhd = 0x21;  ///< EN 300 468, G.4.

}  // namespace dvb_extension_tag

/// An ISO 639-2 language code as descriptors carry it: three bytes of ISO 8859-1 (2.6.19; EN 300 468, 6.2.37,
/// 6.2.41 and 6.2.43).
using LanguageCode = std::array<uint8_t, 3>;

/// The code that a descriptor's body begins with; none when it is shorter than a code.
constexpr std::optional<LanguageCode> LanguageCodeAt(std::span<const uint8_t> body) {
  if (body.size() < std::tuple_size_v<LanguageCode>) return std::nullopt;
  return LanguageCode{body[0], body[1], body[2]};
}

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
