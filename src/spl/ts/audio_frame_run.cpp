#include "spl/ts/audio_frame_run.h"

#include <algorithm>

#include "spl/aac/adts_header.h"
#include "spl/ac3/header.h"
#include "spl/aes/header.h"

namespace SPL_TS {
namespace {

/// A run begins within the longest frame of the three codecs, an E-AC-3 frame of 2,048 words, from the buffer's start.
constexpr uint32_t kLongestFrame = 4096;
/// Fewer whole frames would confirm MPEG audio and ADTS by a header or two: packets are told by a byte each.
constexpr uint32_t kFewestFrames = 3;

struct Ac3Frames {
  using Header = SPL_AC3::AC3Hdr;
  static constexpr uint32_t kLongestHeader = 10;
  static bool IsSyncWord(const uint8_t* p) { return SPL_AC3::IsSyncWord(p); }
  static uint32_t SizeOf(const Header& header) { return header.frame_size; }
  static bool Confirms(const Header& /*first*/, const Header& header, const uint8_t* frame) {
    return header.HasValidCrc(frame);
  }
};

struct MpegAudioFrames {
  using Header = SPL_AES::AESHdr;
  static constexpr uint32_t kLongestHeader = 4;
  static bool IsSyncWord(const uint8_t* p) { return SPL_AES::IsSyncWord(p); }
  static uint32_t SizeOf(const Header& header) { return header.frame_length; }
  static bool Confirms(const Header& first, const Header& header, const uint8_t* /*frame*/) {
    return !first.IsFormatChanged(header);
  }
};

struct AdtsFrames {
  using Header = SPL_AAC::AACHdr;
  static constexpr uint32_t kLongestHeader = Header::kSize + 2;  // with its CRC
  static bool IsSyncWord(const uint8_t* p) { return SPL_AAC::IsAdtsSyncWord(p); }
  static uint32_t SizeOf(const Header& header) { return header.aac_frame_length; }
  static bool Confirms(const Header& first, const Header& header, const uint8_t* /*frame*/) {
    return !first.IsFormatChanged(header);
  }
};

/// Whether frames adjoin from `data` to `end`; the last may be cut by the end.
template <class Frames>
bool RunsToTheEnd(const uint8_t* data, const uint8_t* end) {
  typename Frames::Header first;
  uint32_t frames = 0;
  for (const uint8_t* frame = data; frame < end;) {
    const auto left = static_cast<uint32_t>(end - frame);
    if (left >= 2 && !Frames::IsSyncWord(frame)) return false;
    typename Frames::Header header;
    if (!header.Parse(frame, left)) return left < Frames::kLongestHeader && frames >= kFewestFrames;
    const uint32_t size = Frames::SizeOf(header);
    if (size == 0) return false;
    if (size > left) break;
    if (frames == 0) first = header;
    if (!Frames::Confirms(first, header, frame)) return false;
    ++frames;
    frame += size;
  }
  return frames >= kFewestFrames;
}

template <class Frames>
bool HasRunToTheEnd(const uint8_t* data, uint32_t size) {
  const uint8_t* const end = data + size;
  const uint8_t* const last_start = data + std::min(size - 1, kLongestFrame);
  for (const uint8_t* start = data; start < last_start; ++start) {
    if (Frames::IsSyncWord(start) && RunsToTheEnd<Frames>(start, end)) return true;
  }
  return false;
}

}  // namespace

bool IsRunOfAudioFrames(const uint8_t* data, uint32_t size) {
  if (size < 2) return false;
  return HasRunToTheEnd<Ac3Frames>(data, size) || HasRunToTheEnd<MpegAudioFrames>(data, size) ||
         HasRunToTheEnd<AdtsFrames>(data, size);
}

}  // namespace SPL_TS
