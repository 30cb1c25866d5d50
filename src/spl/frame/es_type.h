// The kinds of elementary stream that a container asks detection to look for, and that detection settles on.
#pragma once

#include <cstdint>

namespace SPL {

enum class ESType : uint32_t {
  kNone = 0,
  kMpegVideo = 1,
  kMpegAudio = 2,
  kAc3 = 3,  ///< Also E-AC-3.
  kDts = 4,
  kDtsHd = 5,
  kAacAdts = 6,
  kAacLatm = 7,
  kPrivateStream1 = 8,
  kPrivateStream2 = 9,
  kPadding = 10,
  kMpeg4Video = 11,
  kH264 = 12,
  kHevc = 14,
  kUnhandled = 15,  ///< Gets a detector without waiting for a packet, and is never detected.
  kAes3 = 16,
  kSubpicture = 17,
  kPrivateData = 19,
  kVc1 = 20,
  kLpcmHdmv = 21,
  kLpcmDvd = 22,
  kDvbSubtitle = 23,
  kTeletext = 24,
  kSpliceInfo = 25,
  kAit = 26,
  kAnyVideo = 27,  ///< Requested only.
  kAnyAudio = 28,  ///< Requested only.
  kPgs = 30,
  kTrueHd = 31,        ///< Requested only.
  kTrueHdOrLpcm = 32,  ///< Requested only.
  kDsmcc = 33,
  kUnknownPrivateStream1 = 34,  ///< Detected only: no known sub-stream structure.
};

/// The kinds that may never send a PES packet, so that their PID gets its detector without waiting for one.
constexpr bool IsDirectType(ESType type) {
  using enum ESType;
  return type == kUnhandled || type == kSubpicture || type == kDvbSubtitle || type == kTeletext ||
         type == kSpliceInfo || type == kAit || type == kDsmcc;
}

}  // namespace SPL
