// What surrounds an AVC or HEVC NAL unit: start codes, length prefixes and emulation prevention over whole buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "bitstream/common/codec_pass.h"

namespace bitstream {

/// What stands before a written NAL unit. The high byte is its length.
enum class NalPrefix : uint16_t {
  kLength1 = 0x101,
  kLength2 = 0x201,
  kLength4 = 0x401,
  kStartCode3 = 0x302,
  kStartCode4 = 0x402,
};

constexpr unsigned PrefixLength(NalPrefix prefix) { return static_cast<unsigned>(prefix) >> 8; }

/// The lengthSizeMinusOne of every decoder configuration record built here: four-byte lengths
/// (ISO/IEC 14496-15, 5.3.3.1 and 8.3.3.1).
inline constexpr uint8_t kBuiltLengthSizeMinusOne = PrefixLength(NalPrefix::kLength4) - 1;

/// Writes the prefix of a unit that fills the context's whole `size`. `kNoRoom` when the output is too short for the
/// prefix, or the prefix for the length.
Result avc_nal_prefix_write(BitstreamContext& context, NalPrefix prefix);

/// Replaces `output` with the prefix and the NAL unit that `unit` describes, which is run as a measuring pass and then
/// as a write pass. Empties it on failure.
Result WriteNalUnit(std::vector<uint8_t>& output, NalPrefix prefix, const CodecSyntax& syntax,
                    const std::function<void(CodecPass&)>& unit);

/// Copies the bytes from the context's beginning up to its cursor.
Result avc_raw_copy(const BitstreamContext& context, std::vector<uint8_t>& raw);

/// Releases the bytes that `avc_raw_copy` kept.
inline void avc_raw_free(std::vector<uint8_t>& raw) { raw = {}; }

/// Skips two to four zeros and a 01 at the cursor, if they are there; `length` is then 3 to 5, else 0.
Result AnnexBSkipStartCode(BitstreamContext& context, uint32_t* length = nullptr);

/// `kind` is the start code's length, 3 or 4; any other value stands for none.
Result AnnexBStartCodeSize(BitstreamContext& context, uint32_t kind);

/// `kNoRoom` unless at least one byte is left behind the start code.
Result AnnexBWriteStartCode(BitstreamContext& context, uint32_t kind);

/// Returns the bytes written, at most half as many again as the source has. Its trailing zeros are not escaped.
size_t AnnexBInsertEmulationPrevention(uint8_t* destination, std::span<const uint8_t> source);

/// The same behind a start code of 3 or 4 bytes.
size_t AnnexBWriteUnit(uint8_t* destination, std::span<const uint8_t> source, uint32_t prefix_length);

/// Returns the bytes written. `destination` may be the source itself.
size_t AnnexBRemoveEmulationPrevention(uint8_t* destination, std::span<const uint8_t> source);

/// Replaces each big-endian length of 1 to 4 bytes with 00 00 00 01. On failure `output` stays as it was.
Result AnnexBFromLengthPrefixed(std::span<const uint8_t> source, uint32_t length_size, std::vector<uint8_t>& output);

}  // namespace bitstream
