// What all MPEG-2 video syntax functions share: start codes, extension identifiers and the framing of a unit.
//
// A unit begins with its start code value, the byte after 00 00 01.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/common/codec_pass.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

inline constexpr CodecSyntax kMpeg2Syntax{log_sources::kMpeg2vHeaders, false};

/// H.262 Table 6-1.
enum Mpeg2StartCode : uint8_t {
  MPEG2_STARTCODE_PIC = 0x00,
  MPEG2_STARTCODE_SLICE_FIRST = 0x01,
  MPEG2_STARTCODE_SLICE_LAST = 0xAF,
  MPEG2_STARTCODE_USER_DATA = 0xB2,
  MPEG2_STARTCODE_SEQ_HEADER = 0xB3,
  MPEG2_STARTCODE_SEQ_ERROR = 0xB4,
  MPEG2_STARTCODE_EXTENSION = 0xB5,
  MPEG2_STARTCODE_SEQ_END = 0xB7,
  MPEG2_STARTCODE_GROUP = 0xB8,
};

constexpr bool IsMpeg2Slice(uint32_t start_code) {
  return InRange(start_code, MPEG2_STARTCODE_SLICE_FIRST, MPEG2_STARTCODE_SLICE_LAST);
}

/// H.262 Table 6-2.
enum Mpeg2ExtensionId : uint8_t {
  MPEG2_EXTENSION_SEQ = 1,
  MPEG2_EXTENSION_SEQ_DISPLAY = 2,
  MPEG2_EXTENSION_QUANT_MATRIX = 3,
  MPEG2_EXTENSION_COPYRIGHT = 4,
  MPEG2_EXTENSION_SEQ_SCALABLE = 5,
  MPEG2_EXTENSION_PIC_DISPLAY = 7,
  MPEG2_EXTENSION_PIC_CODING = 8,
  MPEG2_EXTENSION_PIC_SPATIAL_SCALABLE = 9,
  MPEG2_EXTENSION_PIC_TEMPORAL_SCALABLE = 10,
  MPEG2_EXTENSION_CAMERA_PARAMETERS = 11,
  MPEG2_EXTENSION_ITU_T = 12,
};

/// In the order of the stream, which is the zig-zag scan.
using Mpeg2Matrix = std::array<uint8_t, 64>;

/// Zero bits up to the byte boundary, which end every unit.
inline void next_start_code_OP(CodecPass& s) { s.Align(0); }
CODEC_OPERATIONS(next_start_code, kMpeg2Syntax);

// The pieces of the syntax functions. Their checks are logged under the caller's `CodecPass::Scope`.
namespace mpeg2v {

void StartCode(CodecPass& s, const char* name, Mpeg2StartCode code);
/// The extension start code and the identifier.
void ExtensionStart(CodecPass& s, const char* name, Mpeg2ExtensionId id);
void MarkerBit(CodecPass& s);
void NonIntraMatrix(CodecPass& s, const char* name, Mpeg2Matrix& matrix);
void IntraMatrix(CodecPass& s, const char* name, Mpeg2Matrix& matrix);

}  // namespace mpeg2v
}  // namespace bitstream
