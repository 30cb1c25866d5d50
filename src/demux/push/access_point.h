// Where a bare video stream's output begins: with the access unit of the parameter sets that its probe found.
#pragma once

#include <cstdint>
#include <optional>

namespace DMX {

/// The codecs of bare video whose parameter sets begin an access unit that a decoder can start from.
enum class AccessUnitSyntax : uint8_t { kMpegVideo, kH264, kHevc };

/// Of the `size` bytes at `data`, where the access unit begins whose parameter sets start at `sets` (a sequence
/// header, an SPS or a VPS, from its start code on): at its delimiter, or at the first of the units that lead up to
/// the sets behind the last picture (ISO/IEC 13818-2, 6.2.2.1; ISO/IEC 14496-10, 7.4.1.2.3; ITU-T H.265, 7.4.2.4.4).
/// 0 where nothing but such units comes before the sets, as where the input begins with them. None where `sets` is
/// no such header within the bytes.
std::optional<uint32_t> AccessPointOf(AccessUnitSyntax syntax, const uint8_t* data, uint32_t size, const uint8_t* sets);

}  // namespace DMX
