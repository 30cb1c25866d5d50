/*
 * Walks the pushed bytes in `Step`, where `CheckPrefix` sorts what lies at the current position
 * into a whole frame prefix, one that may still become whole, or none. Without a prefix,
 * `FindFrame` looks ahead for the next candidate. A whole prefix waits until `frame_size` bytes
 * are there and then goes to `ReadFrame`, which parses the frame, translates its header and
 * presents it. The client may reset the reader midway, so `ResetByClient` is asked before each new
 * position is looked at.
 */
#include "bitstream/readers/prores_stream_reader.h"

#include <algorithm>
#include <array>
#include <functional>

#include "bitstream/common/log_sources.h"
#include "platform/big_endian.h"

namespace bitstream {
namespace {

constexpr std::array<uint8_t, 4> kIdentifier = {'i', 'c', 'p', 'f'};
constexpr size_t kSizeBytes = 4;

enum class Prefix { kNone, kPartial, kWhole };

/// Whether `bytes` begin with frame_size and frame_identifier, as far as they go.
Prefix CheckPrefix(std::span<const uint8_t> bytes) {
  const size_t known = std::min<size_t>(bytes.size(), ProResFrame::kPrefixSize);
  if (known == 0) return Prefix::kPartial;
  // One byte is enough to rule out a size above the limit: 0x6000000 >> 24 is 6, so a first byte
  // of 7 fails before the other three arrive.
  if (bytes[0] > StreamReaderProRes::kMaxFrameSize >> 24) return Prefix::kNone;
  if (known >= kSizeBytes) {
    const uint32_t size = platform::LoadBe32(bytes.data());
    if (size < StreamReaderProRes::kMinFrameSize || size > StreamReaderProRes::kMaxFrameSize) return Prefix::kNone;
  }
  for (size_t i = kSizeBytes; i < known; ++i) {
    if (bytes[i] != kIdentifier[i - kSizeBytes]) return Prefix::kNone;
  }
  return known == ProResFrame::kPrefixSize ? Prefix::kWhole : Prefix::kPartial;
}

/// Where the next frame may begin after the first byte: the first whole prefix, or one that the end cuts short.
size_t FindFrame(std::span<const uint8_t> bytes) {
  static const std::boyer_moore_horspool_searcher searcher(kIdentifier.begin(), kIdentifier.end());
  size_t from = 1;
  while (from + ProResFrame::kPrefixSize <= bytes.size()) {
    // The identifier sits behind the size, so the search starts `kSizeBytes` past `from`. Stepping
    // back from a hit then never lands before `from`, and a rejected hit moves `from` forward.
    const auto found = std::search(bytes.begin() + static_cast<ptrdiff_t>(from + kSizeBytes), bytes.end(), searcher);
    if (found == bytes.end()) break;
    const size_t start = static_cast<size_t>(found - bytes.begin()) - kSizeBytes;
    if (CheckPrefix(bytes.subspan(start)) == Prefix::kWhole) return start;
    from = start + 1;
  }
  // A whole prefix no longer fits into the last `kPrefixSize - 1` bytes, so a cut one can only
  // begin there: of 100 bytes with an 8-byte prefix, starts 93 to 99 are tried, unless `from` is
  // already further on.
  const size_t tail = bytes.size() - std::min<size_t>(bytes.size(), ProResFrame::kPrefixSize - 1);
  for (size_t start = std::max(from, tail); start < bytes.size(); ++start) {
    if (CheckPrefix(bytes.subspan(start)) == Prefix::kPartial) return start;
  }
  return bytes.size();
}

uint32_t OrUnspecified(int32_t colour) {
  return colour ? static_cast<uint32_t>(colour) : VideoFormatInfo::kUnspecifiedColour;
}

}  // namespace

StreamReaderProRes::StreamReaderProRes(const Client& client)
    : FrameReader(client, FORMAT_PRORES, log_sources::kProresStreamReader) {}

InputProgress StreamReaderProRes::Step(std::span<const uint8_t> bytes) {
  size_t position = 0;
  while (!ResetByClient()) {
    const std::span<const uint8_t> rest = bytes.subspan(position);
    // An empty rest counts as partial, so the loop also ends once all bytes are used up, asking
    // for one more.
    const Prefix prefix = CheckPrefix(rest);
    // Each further byte may show that it is no frame header, which loses synchronisation at once.
    if (prefix == Prefix::kPartial) return {position, rest.size() + 1};
    if (prefix == Prefix::kNone) {
      if (synced()) LoseSync();
      position += FindFrame(rest);
      continue;
    }
    if (!synced()) FindSync();
    // A reset during `FindSync` ends the walk before the frame is read.
    if (ResetByClient()) break;
    // `CheckPrefix` has already bounded this size, so the wait below is limited and `position`
    // grows by at least `kMinFrameSize`.
    const uint32_t frame_size = platform::LoadBe32(rest.data());
    if (rest.size() < frame_size) return {position, frame_size};
    ReadFrame(rest.first(frame_size));
    position += frame_size;
  }
  return {};
}

void StreamReaderProRes::ReadFrame(std::span<const uint8_t> frame) {
  // The frame's own checks log why it does not read; the search goes on behind it either way.
  BitstreamContext context = ReadContext(frame);
  // A frame that fails leaves before `UseTime` is called.
  if (frame_.Read(context) != kOk) return;

  const VideoInfo& info = frame_.frame_header.video_info;
  const VideoFormatInfo format{
      .width = static_cast<uint32_t>(info.width),
      .height = static_cast<uint32_t>(info.height),
      .aspect_num = static_cast<uint32_t>(info.aspect.num),
      .aspect_den = static_cast<uint32_t>(info.aspect.den),
      .rate_num = static_cast<uint32_t>(info.framerate.num),
      .rate_den = static_cast<uint32_t>(info.framerate.den),
      .luma_depth = static_cast<uint32_t>(info.luma_depth),
      .chroma_depth = static_cast<uint32_t>(info.chroma_depth),
      .chroma_format = static_cast<uint32_t>(info.chroma_format),
      .video_format = VideoFormatInfo::kUnspecifiedVideoFormat,
      .full_range = static_cast<uint32_t>(info.full_range),
      .primaries = OrUnspecified(info.colour_primaries),
      .transfer = OrUnspecified(info.transfer_characteristics),
      .matrix = OrUnspecified(info.matrix_coeffs),
  };
  // The unit's size is not reported here: the delivered chunk carries it.
  PictureInfo picture{.type = PictureType::kI, .field_mode = FieldMode::kInterlacedFrame, .flags = PIC_FLAG_KEY};
  // The picture starts out as an interlaced frame; a mode other than the two field orders makes it
  // progressive, without a field flag.
  switch (frame_.frame_header.interlace_mode) {
    case ProResFrameHeader::kTopFieldFirst:
      picture.flags |= PIC_FLAG_TOP_FIELD_FIRST;
      break;
    case ProResFrameHeader::kBottomFieldFirst:
      picture.flags |= PIC_FLAG_BOTTOM_FIELD_FIRST;
      break;
    default:
      picture.field_mode = FieldMode::kProgressive;
  }
  VideoReader::Present(format, picture, frame, UseTime());
}

}  // namespace bitstream
