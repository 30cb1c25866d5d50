#include "spl/aes/stream_descriptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace SPL_AES {
namespace {

constexpr int kConfirmingFrames = 8;
constexpr uint32_t kId3MarkSize = 3;
/// A header is looked for only where more bytes than this follow its start, as the sync parser does.
constexpr ptrdiff_t kShortestTail = 6;
/// The longest frame that parses: Layer II at 8 kHz and 160 kbit/s, with its padding slot.
constexpr uint32_t kLongestFrame = 2'881;

/// The probe data, read header by header. Places are offsets into the data: those that a frame's length gives may lie
/// beyond their end.
class Frames {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  Frames(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

  size_t End() const { return size_; }
  const uint8_t* At(size_t p) const { return data_ + std::min(p, size_); }
  bool IsLookable(size_t p) const { return p < size_ && size_ - p > kShortestTail; }
  bool Parse(size_t p, AESHdr& header) const {
    return IsLookable(p) && header.Parse(data_ + p, static_cast<uint32_t>(size_ - p));
  }

  /// The first place at or behind `p` where a sync word begins, or `kNone`.
  size_t FindSync(size_t p) const {
    for (; IsLookable(p); ++p) {
      if (IsSyncWord(data_ + p)) return p;
    }
    return kNone;
  }

  /// The first header at or behind `p` that parses, or `kNone`.
  size_t FindHeader(size_t p, AESHdr& header) const {
    for (p = FindSync(p); p != kNone && !Parse(p, header); p = FindSync(p + 1)) {
    }
    return p;
  }

  /// After a gap, such as a lost packet, the next frame begins before the place that the last one's length gives, or
  /// a frame further on where the gap took its header. The sync words in the data of the frame before are told from
  /// it by the frame of the same format that adjoins it: the first header in [from, until) that such a frame confirms
  /// is returned, with `confirmed` set, or the first whose follower the data do not reach, with `confirmed` clear.
  /// `*scanned` becomes the place before which no header is confirmed: that stays so whichever frame leads to it.
  size_t Resync(size_t from, size_t until, AESHdr& header, bool& confirmed, size_t* scanned) const {
    for (size_t p = FindSync(from); p != kNone && p < until; p = FindSync(p + 1)) {
      *scanned = p;
      if (!Parse(p, header)) continue;
      const size_t follower = p + header.frame_length;
      AESHdr next;
      confirmed = Parse(follower, next) && !next.IsFormatChanged(header);
      if (confirmed || !IsLookable(follower)) return p;
    }
    *scanned = std::max(*scanned, until);
    return kNone;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

bool AESStreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end) {
  SetProbeEnd(nullptr);
  if (size < kId3MarkSize) return false;
  if (std::memcmp(data, "ID3", kId3MarkSize) == 0) strict = false;
  header.Reset();
  const Frames frames(data, size);
  size_t frame = frames.FindHeader(0, header);
  if (frame == Frames::kNone) return false;
  SetProbeEnd(frames.At(frame));

  size_t run_start = 0;
  // The first of the frames that adjoin each other in one format up to here. At the end these may stand for the
  // stream: a bit error or a lost packet before them breaks the run, not the stream.
  size_t tail = frame;
  size_t resynced = 0;  // before which no header is confirmed by an adjoining one
  AESHdr current = header;
  for (int matches = 0;;) {
    const size_t expected = frame + current.frame_length;
    if (!frames.IsLookable(expected)) {
      // The last frame ends the data or is cut off by their end: with those before it in its run, that is all there is.
      return at_end && (expected == frames.End() || (expected > frames.End() && frame != tail)) && SetValid();
    }
    AESHdr next;
    size_t found = expected;
    const bool adjoining = frames.Parse(expected, next);
    if (!adjoining && strict) {
      const size_t sync = frames.FindSync(expected);
      // The frames before lead nowhere, and must not block the next attempt.
      SetProbeEnd(frames.At(sync != Frames::kNone ? sync : run_start));
      return false;
    }
    if (!adjoining) {
      bool confirmed = false;
      const size_t resync =
          frames.Resync(std::max(frame + 2, resynced), expected + kLongestFrame, next, confirmed, &resynced);
      found = resync;
      if (!confirmed) {
        // No frame in reach adjoins another: those of a stream with bytes between its frames are taken one by one.
        AESHdr loose;
        found = frames.FindHeader(expected, loose);
        if (resync != Frames::kNone && found > resync) {
          // The data end before the header behind the gap can be confirmed; at their end its frame is all there is.
          return at_end && resync + next.frame_length == frames.End() && SetValid();
        }
        if (found == Frames::kNone) {
          SetProbeEnd(frames.At(run_start));
          return false;
        }
        next = loose;
      }
    }
    if (next.IsFormatChanged(header)) {
      header = next;
      run_start = found;
      SetProbeEnd(frames.At(run_start));
      matches = 0;
      tail = found;
    } else if (++matches == kConfirmingFrames) {
      return SetValid();
    } else if (!adjoining) {
      tail = found;
    }
    frame = found;
    current = next;
  }
}

}  // namespace SPL_AES
