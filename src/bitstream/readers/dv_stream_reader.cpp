#include "bitstream/readers/dv_stream_reader.h"
#include "bitstream/common/log_sources.h"

#include <algorithm>

namespace bitstream {
namespace {

/// A DIF sequence begins with its header block, two subcode blocks and three VAUX blocks (IEC 61834-2, 11.4.1).
constexpr DvSectionType kSequenceStart[] = {kDvHeader, kDvSubcode, kDvSubcode, kDvVaux, kDvVaux, kDvVaux};
/// The bytes that show that a frame begins: the identifiers of the first blocks of its first DIF sequence.
constexpr size_t kFrameStartSize = (std::size(kSequenceStart) - 1) * kDvBlockSize + 3;
/// In the second byte of a block's identifier: Dseq, FSC and FSP, which are 0, 0 and 1 in the first sequence of the
/// first channel.
constexpr uint8_t kSequenceMask = 0xFC;
constexpr uint8_t kFirstSequence = 0x04;
constexpr size_t kSequenceSize = 12000;

/// STYPE of 720 progressive lines (SMPTE 370M).
constexpr uint8_t kStype720p = 0x18;

/// Whether `bytes` begin a frame, as far as they go.
bool MayStartFrame(std::span<const uint8_t> bytes) {
  uint8_t number = 0;  // DBN counts the blocks of each type.
  for (size_t block = 0; block < std::size(kSequenceStart); ++block) {
    const DvSectionType type = kSequenceStart[block];
    number = block > 0 && type == kSequenceStart[block - 1] ? number + 1 : 0;
    const std::span<const uint8_t> id = bytes.subspan(std::min(bytes.size(), block * kDvBlockSize));
    if ((!id.empty() && id[0] >> 5 != type) || (id.size() > 1 && (id[1] & kSequenceMask) != kFirstSequence) ||
        (id.size() > 2 && id[2] != number)) {
      return false;
    }
  }
  return true;
}

bool IsFrameStart(std::span<const uint8_t> bytes) { return bytes.size() >= kFrameStartSize && MayStartFrame(bytes); }

/// The first place in `bytes` where a frame may start, or the end.
size_t FindFrameStart(std::span<const uint8_t> bytes) {
  size_t start = 0;
  while (start < bytes.size() && !MayStartFrame(bytes.subspan(start))) ++start;
  return start;
}

/// Whether each DIF sequence of `frame` begins with its header block, numbered in turn in each channel.
bool HasItsSequences(std::span<const uint8_t> frame, uint8_t sequences) {
  for (size_t offset = 0, number = 0; offset < frame.size(); offset += kSequenceSize, ++number) {
    if (frame[offset] >> 5 != kDvHeader || frame[offset + 1] >> 4 != number % sequences) return false;
  }
  return true;
}

bool IsFirstHeader(const DvHeaderSection& header) { return header.Dseq == 0 && header.FSC == 0 && header.FSP == 1; }

struct DvSystem {
  size_t frame_size;
  bool progressive;
  uint32_t width;  ///< Luma samples of a line, as coded.
  uint32_t height;
};

// DV25 and DV50 (IEC 61834-2, SMPTE 314M), then DVCPRO HD (SMPTE 370M), whose lines are coded with fewer samples
// than they are shown with.
constexpr DvSystem kSystems[] = {
    {120000, false, 720, 480}, {144000, false, 720, 576}, {240000, false, 720, 480},   {288000, false, 720, 576},
    {240000, true, 960, 720},  {288000, true, 960, 720},  {480000, false, 1280, 1080}, {576000, false, 1440, 1080},
    {480000, true, 960, 720},  {576000, true, 960, 720},
};

/// DISP of the source control pack (IEC 61834-4): 2 is 16:9, and so is 7 outside SMPTE 314M (APT 0).
bool IsWide(uint8_t disp, uint8_t apt) { return disp == 2 || (disp == 7 && apt == 0); }

}  // namespace

StreamReaderDv::StreamReaderDv(const Client& client) : FrameReader(client, FORMAT_DV, log_sources::kDvStreamReader) {}

InputProgress StreamReaderDv::Step(std::span<const uint8_t> bytes) {
  size_t position = 0;
  while (!ResetByClient()) {
    if (!synced()) {
      position += FindFrameStart(bytes.subspan(position));
      if (bytes.size() - position < kFrameStartSize) return {position, kFrameStartSize};
      if (!Synchronise(bytes.subspan(position))) ++position;
      continue;
    }
    const std::span<const uint8_t> rest = bytes.subspan(position);
    if (frame_size_ == 0) {
      const size_t needed = Learn(rest);
      // The search starts again behind a frame start that led nowhere.
      if (!synced()) ++position;
      if (synced() && frame_size_ == 0) return {position, needed};
      continue;
    }
    if (rest.size() < kFrameStartSize) return {position, kFrameStartSize};
    const bool whole = rest.size() >= frame_size_;
    if (!IsFrameStart(rest) || (whole && !HasItsSequences(rest.first(frame_size_), sequences_))) {
      LoseSync();
      ++position;
      continue;
    }
    if (!whole) return {position, frame_size_};
    Present(format_, picture_, rest.first(frame_size_), UseTime());
    position += frame_size_;
  }
  return {};
}

bool StreamReaderDv::Synchronise(std::span<const uint8_t> bytes) {
  BitstreamContext context = ReadContext(bytes.first(kDvBlockSize));
  if (header_.Read(context) != kOk || !IsFirstHeader(header_)) return false;
  frame_size_ = walked_ = 0;
  sequences_ = header_.DSF ? 12 : 10;
  vaux_ = {};
  FindSync();
  return true;
}

size_t StreamReaderDv::Learn(std::span<const uint8_t> frame) {
  for (;;) {
    // The next frame would have begun by now.
    if (walked_ > kMaxFrameSize) {
      LoseSync();
      return 0;
    }
    if (frame.size() < walked_ + kDvBlockSize) return walked_ + kDvBlockSize;
    const uint8_t type = frame[walked_] >> 5;
    const size_t size = dv_section_size(type);
    if (size == 0) {
      Fail(kBadData);
      return 0;
    }
    // A section that would run past the first block of the next frame after the largest one belongs to no frame.
    if (walked_ + size > kMaxFrameSize + kDvBlockSize) {
      LoseSync();
      return 0;
    }
    if (frame.size() < walked_ + size) return walked_ + size;
    BitstreamContext context = ReadContext(frame.subspan(walked_, size));
    if (type == kDvHeader || type == kDvVaux) {
      SyntaxObject& section = type == kDvHeader ? static_cast<SyntaxObject&>(header_) : vaux_;
      if (const Result result = section.Read(context); result != kOk) {
        Fail(result);
        return 0;
      }
      if (type == kDvHeader && walked_ > 0 && IsFirstHeader(header_)) {
        if (Describe()) {
          frame_size_ = walked_;
        } else {
          LoseSync();
        }
        return 0;
      }
    }
    walked_ += size;
  }
}

bool StreamReaderDv::Describe() {
  const VideoSourcePack& source = vaux_.source;
  const bool progressive = source.STYPE == kStype720p;
  const auto system = std::ranges::find_if(
      kSystems, [&](const DvSystem& known) { return known.frame_size == walked_ && known.progressive == progressive; });
  if (system == std::end(kSystems)) return false;

  const bool fifty = source._50_60;
  const bool wide = IsWide(vaux_.source_control.DISP, header_.APT);
  format_ = {
      .width = system->width,
      .height = system->height,
      .aspect_num = wide ? 16u : 4u,
      .aspect_den = wide ? 9u : 3u,
      .rate_num = (fifty ? 25u : 30000u) * (progressive ? 2 : 1),
      .rate_den = fifty ? 1u : 1001u,
      .luma_depth = 8,
      .chroma_depth = 8,
      .chroma_format = static_cast<uint32_t>(ColorLayout::k422),
      .video_format = 0,
      .full_range = 0,
      .primaries = VideoFormatInfo::kUnspecifiedColour,
      .transfer = VideoFormatInfo::kUnspecifiedColour,
      .matrix = VideoFormatInfo::kUnspecifiedColour,
  };
  picture_ = {.type = PictureType::kI,
              .field_mode = progressive ? FieldMode::kProgressive : FieldMode::kInterlacedFrame,
              .flags = PIC_FLAG_KEY,
              .unit_size = static_cast<uint32_t>(walked_)};
  if (!progressive) {
    // FS names the first field: in 1080-line DV it is set for the top one, in 480 and 576 lines for the bottom one.
    const bool top_first = vaux_.source_control.FS == (system->height == 1080);
    picture_.flags |= top_first ? PIC_FLAG_TOP_FIELD_FIRST : PIC_FLAG_BOTTOM_FIELD_FIRST;
  }
  return true;
}

}  // namespace bitstream
