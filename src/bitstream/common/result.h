// The result codes of the bitstream library.
#pragma once

#include <cstdint>

namespace bitstream {

/// Zero is success and failures have the top bit set; `kNotEnoughData` is neither, since more data may cure it.
using Result = uint32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kNotEnoughData = 2;
inline constexpr Result kNullArgument = 0x80000002;
/// There is no current unit, or the parameter was never set.
inline constexpr Result kNotAvailable = 0x80000003;
inline constexpr Result kOutOfMemory = 0x80000004;
/// No class exists for a tag or identifier.
inline constexpr Result kUnknownTag = 0x80000005;
/// A value that the standard forbids, or a length or count that does not fit.
inline constexpr Result kBadData = 0x80000006;
inline constexpr Result kBadJson = 0x8000000C;
inline constexpr Result kNotImplemented = 0x80100001;

constexpr bool IsFailure(Result result) { return result >> 31; }

}  // namespace bitstream
