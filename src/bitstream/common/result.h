// The result codes of the bitstream library.
#pragma once

#include <cstdint>
#include <new>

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
/// Data that contradict each other.
inline constexpr Result kInconsistent = 0x80000007;
/// The output is full.
inline constexpr Result kNoRoom = 0x8000000A;
/// A CRC or checksum that the data do not match.
inline constexpr Result kCrcMismatch = 0x8000000B;
inline constexpr Result kBadJson = 0x8000000C;
/// A slice refers to a parameter set that is not stored.
inline constexpr Result kMissingParameterSet = 0x8000000D;
inline constexpr Result kNotImplemented = 0x80100001;
/// Wrong closing bits of an SEI payload.
inline constexpr Result kIncorrectState = 0x80100002;

constexpr bool IsFailure(Result result) { return result >> 31; }

/// The failures 0x801xxxxx, after which the readers of codec headers go on.
constexpr bool IsWarning(Result result) { return result >> 20 == 0x801; }

/// The result of `operation()`, or `kOutOfMemory`.
Result CatchOutOfMemory(auto&& operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

}  // namespace bitstream
