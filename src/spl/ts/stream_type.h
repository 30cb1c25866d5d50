// The stream_type values of a PMT (ISO/IEC 13818-1, table 2-34; from 0x80 on ATSC, SCTE and Blu-ray usage).
#pragma once

#include <cstdint>

/// Plain constants, since a PMT may carry any byte.
namespace SPL_TS::StreamType {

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
inline constexpr uint8_t kHdmvLpcm = 0x80;
inline constexpr uint8_t kAc3 = 0x81;
inline constexpr uint8_t kDts = 0x82;
inline constexpr uint8_t kLosslessOrLpcm = 0x83;
inline constexpr uint8_t kDtsHdHighResolution = 0x85;
inline constexpr uint8_t kSpliceInfo = 0x86;  ///< DTS-HD Master Audio on a Blu-ray disc.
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

}  // namespace SPL_TS::StreamType
