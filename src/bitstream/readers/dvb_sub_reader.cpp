/*
 * Chunks are gathered in one fixed buffer, and a small state machine walks their segments by
 * length until a display set is complete. PutData drives Parse; Parse, a change of time or Flush
 * calls Render. Render delivers the bytes untouched or, when a decoder exists, has RenderPicture
 * compose the visible regions into one picture. The state, offset_ and count_ survive between
 * calls, so a chunk may end in the middle of a segment. SetParamI32 decides through the output
 * format whether the decoder exists.
 */
#include "bitstream/readers/dvb_sub_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include "bitstream/mpeg2s/dvb/subtitle_descriptors.h"
#include "bitstream/registry/descriptor_factory.h"

namespace bitstream {
namespace {

// Planes times bytes_per_pixel is the storage of one pixel: 4 for both RGBA forms, as 4 x 1 or 1 x
// 4. RenderPicture takes one byte per pixel to mean planar.
struct PixelLayout {
  MediaFormat format;
  uint8_t planes;
  uint8_t bytes_per_pixel;
  bool yuv;
  bool alpha;
};

constexpr PixelLayout kLayouts[] = {
    {FORMAT_DVB_SUB_YUV400, 1, 1, true, false},      {FORMAT_DVB_SUB_YUV444, 3, 1, true, false},
    {FORMAT_DVB_SUB_YUVA444, 4, 1, true, true},      {FORMAT_DVB_SUB_RGB_PLANAR, 3, 1, false, false},
    {FORMAT_DVB_SUB_RGBA_PLANAR, 4, 1, false, true}, {FORMAT_DVB_SUB_RGB_PACKED, 1, 3, false, false},
    {FORMAT_DVB_SUB_RGBA_PACKED, 1, 4, false, true},
};

// Null for a format without a row in the table, which SetParamI32 takes as the choice of no
// decoder.
const PixelLayout* LayoutOf(MediaFormat format) {
  const auto* found = std::ranges::find(kLayouts, format, &PixelLayout::format);
  return found == std::end(kLayouts) ? nullptr : found;
}

constexpr uint32_t kRgbBit = 0x8000;
constexpr uint8_t kBackgroundLuma = 235;
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kNeutralChroma = 128;
// Starts the left and top minimum, so that the first region's position replaces it.
constexpr int32_t kNoBox = std::numeric_limits<int32_t>::max();

uint16_t Be16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// Decoding can begin at an acquisition point or a mode change, so both are key pictures, but only
// the mode change is marked IDR. Any other page state counts as a P picture.
PictureInfo PictureOf(uint8_t page_state, FieldMode field_mode) {
  if (page_state == DvbSubPageState::kAcquisitionPoint) {
    return {.type = PictureType::kI, .field_mode = field_mode, .flags = PIC_FLAG_KEY | PIC_FLAG_REFERENCE};
  }
  if (page_state == DvbSubPageState::kModeChange) {
    return {
        .type = PictureType::kI, .field_mode = field_mode, .flags = PIC_FLAG_KEY | PIC_FLAG_REFERENCE | PIC_FLAG_IDR};
  }
  return {.type = PictureType::kP, .field_mode = field_mode, .flags = PIC_FLAG_REFERENCE};
}

}  // namespace

StreamReaderDvbSub::StreamReaderDvbSub(const Client& client) : WithClientValues(client), time_(client.no_time) {}

Result StreamReaderDvbSub::PutData(std::span<const uint8_t> bytes, int64_t time) {
  if (!bytes.data()) return kNullArgument;
  // The sum has to stay below the buffer size for the memcpy further down. Reset also clears
  // started_, so later chunks are ignored until one brings a time.
  if (count_ + bytes.size() >= kCollectionSize) {
    Reset();
    return kNoRoom;
  }
  // A chunk without a time goes on with the collection under the time already held.
  if (time != no_time()) {
    if (!std::exchange(started_, true)) Raise(SR_EVENT_SYNC_FOUND);
    // Render leaves no_time in time_, so the next timed chunk starts a new set even if it repeats
    // the time just delivered.
    if (time != time_) {
      // Another time starts another display set; one that ended its data field without saying so is complete.
      if (state_ == ParseState::kNextPacket) Render(offset_ + 1);
      // In the other states the set was cut short, and its bytes go undelivered.
      Drop();
    }
    time_ = time;
  }
  if (!started_) return kOk;
  std::memcpy(buffer_.data() + count_, bytes.data(), bytes.size());
  count_ += bytes.size();
  Parse();
  return kOk;
}

// Runs until a case lacks bytes, then returns with state_ and offset_ unchanged, so that the next
// chunk resumes at the same element.
void StreamReaderDvbSub::Parse() {
  while (true) {
    const uint8_t* const next = buffer_.data() + offset_;
    const size_t left = count_ - offset_;
    switch (state_) {
      case ParseState::kDataIdentifier:
        if (left < 2) return;
        if (next[0] != kDvbSubDataIdentifier || next[1] != 0) {
          Reset();
          return;
        }
        offset_ += 2;
        state_ = ParseState::kSegments;
        break;

      case ParseState::kSegments: {
        if (left < 1) return;
        if (next[0] == kDvbSubEndMarker) {
          // The marker is not consumed: offset_ stays on it, which is why the calls of Render add
          // 1 to include it.
          state_ = end_of_display_set_ ? ParseState::kComplete : ParseState::kNextPacket;
          break;
        }
        if (next[0] != kDvbSubSyncByte) {
          Reset();
          return;
        }
        // Segments of any type are passed over by their length (EN 300 743, 7.2: reserved types are ignored).
        if (left < kDvbSubSegmentHeaderSize) return;
        // The length in bytes 4 and 5 counts only what follows the segment header; 0x01 0x2C there
        // means 300 more bytes.
        const size_t size = kDvbSubSegmentHeaderSize + Be16(next + 4);
        if (left < size) return;
        // Kept across joined packets until Drop, since the marker that closes the set may come in
        // a later chunk.
        end_of_display_set_ |= next[1] == DvbSubSegmentType::kEndOfDisplaySet;
        offset_ += size;
        break;
      }

      case ParseState::kComplete:
        Render(offset_ + 1);
        return;

      case ParseState::kNextPacket:
        // The marker, then the data_identifier and subtitle_stream_id of the next packet, which are dropped.
        if (left < 3) return;
        // What follows does not continue the set, so the set is delivered up to its marker before
        // synchronisation is given up.
        if (next[1] != kDvbSubDataIdentifier || next[2] != 0) {
          Render(offset_ + 1);
          Reset();
          return;
        }
        // Closes the gap so that the joined packets read as one data field. With offset_ 100 and
        // count_ 110, the 7 bytes from 103 move to 100 and count_ becomes 107.
        std::memmove(buffer_.data() + offset_, next + 3, left - 3);
        count_ -= 3;
        state_ = ParseState::kSegments;
        break;
    }
  }
}

void StreamReaderDvbSub::Drop() {
  count_ = offset_ = 0;
  state_ = ParseState::kDataIdentifier;
  end_of_display_set_ = false;
}

// The size is capped at the bytes collected. The field is a view into buffer_, so the collection
// is dropped only after delivery.
void StreamReaderDvbSub::Render(size_t size) {
  const std::span<const uint8_t> field(buffer_.data(), std::min(size, count_));
  if (decoder_) {
    RenderPicture(field);
  } else {
    Deliver(field, time_);
  }
  Drop();
  time_ = no_time();
}

void StreamReaderDvbSub::RenderPicture(std::span<const uint8_t> field) {
  BitstreamContext context = ReadContext(field);
  // A set that cannot be read or decoded delivers nothing, and Render still drops its bytes.
  if (dvb_sub_display_set_read(context, &display_set_) != kOk) return;
  if (dvb_sub_decoder_process(decoder_.get(), &display_set_) != kOk) return;
  // Not null here: SetParamI32 keeps a decoder only for a format that has a layout.
  const PixelLayout& layout = *LayoutOf(output_format_);

  // The decoder holds the highest coordinates, so 719 and 575 give 720 x 576. Their divisor 144
  // makes the aspect 5:4, the ratio for square pixels.
  const uint32_t width = decoder_->display.display_width + 1U, height = decoder_->display.display_height + 1U;
  const uint32_t divisor = std::gcd(width, height);
  const VideoFormatInfo format{.width = width,
                               .height = height,
                               .aspect_num = width / divisor,
                               .aspect_den = height / divisor,
                               .rate_num = 25,
                               .rate_den = 1,
                               .luma_depth = 8,
                               .chroma_depth = 8,
                               .chroma_format = output_format_ / 0x2000 & 3,
                               .primaries = 5,
                               .transfer = 6,
                               .matrix = 5};
  picture_info_ = PictureOf(display_set_.page_composition->page_state, FieldMode::kProgressive);
  const size_t plane_size = size_t{width} * height;
  // A new size, or another output format, has the picture sized anew.
  if (format != format_ || picture_format_ != output_format_) {
    format_ = format;
    picture_format_ = output_format_;
    picture_.resize(layout.planes * layout.bytes_per_pixel * plane_size);
    Raise(SR_EVENT_FORMAT_CHANGED);
  }

  const size_t stride = size_t{width} * layout.bytes_per_pixel;
  const bool planar = layout.bytes_per_pixel == 1;
  if (planar && layout.yuv) {
    // Planes follow each other: luma first, then chroma, then alpha if there is one, whose 0
    // leaves the background transparent.
    std::fill_n(picture_.begin(), plane_size, luma_fill_ ? kBackgroundLuma : kBlackLuma);
    std::fill(picture_.begin() + static_cast<ptrdiff_t>(plane_size), picture_.end(), kNeutralChroma);
    if (layout.alpha) std::fill(picture_.end() - static_cast<ptrdiff_t>(plane_size), picture_.end(), 0);
  } else {
    std::ranges::fill(picture_, 0);
  }

  box_ = {kNoBox, kNoBox, 0, 0};
  bool shown = false;
  uint8_t luma_min = 255, luma_max = 0;
  for (const dvb_sub_region& region : decoder_->regions) {
    // A region is clipped to the display that it stands on; one wholly outside it is not there.
    if (!region.visible || region.x >= width || region.y >= height) continue;
    // A region 100 wide at x 700 on a display 720 wide keeps 20 columns, so the box ends at 720.
    const uint32_t columns = std::min<uint32_t>(region.width, width - region.x);
    const uint32_t rows = std::min<uint32_t>(region.height, height - region.y);
    box_ = {std::min<int32_t>(box_[0], region.x), std::min<int32_t>(box_[1], region.y),
            std::max<int32_t>(box_[2], static_cast<int32_t>(region.x + columns)),
            std::max<int32_t>(box_[3], static_cast<int32_t>(region.y + rows))};
    // An empty region widens the box, but shows nothing.
    if (!columns || !rows) continue;
    shown = true;
    for (uint32_t row = 0; row < rows; ++row) {
      // Source rows are spaced by the full region width, even when fewer columns are copied.
      const size_t from = size_t{row} * region.width;
      uint8_t* const to = picture_.data() + (region.y + row) * stride + size_t{region.x} * layout.bytes_per_pixel;
      if (planar) {
        for (size_t p = 0; p < layout.planes; ++p) {
          const bool alpha_plane = layout.alpha && p == 3;
          const uint8_t* source = region.planes[p].data() + from;
          uint8_t* target = to + p * plane_size;
          // The decoder's fourth plane holds transparency, so it is inverted into alpha: 255
          // becomes 0, like the background.
          for (uint32_t i = 0; i < columns; ++i) target[i] = alpha_plane ? 255 - source[i] : source[i];
        }
        if (layout.yuv) {
          const auto [low, high] =
              std::minmax_element(region.planes[0].begin() + from, region.planes[0].begin() + from + columns);
          luma_min = std::min(luma_min, *low);
          luma_max = std::max(luma_max, *high);
        }
      } else {
        for (uint32_t i = 0; i < columns; ++i) {
          uint8_t* pixel = to + size_t{i} * layout.bytes_per_pixel;
          for (size_t k = 0; k < 3; ++k) pixel[k] = region.planes[k][from + i];
          if (layout.alpha) pixel[3] = 255 - region.planes[3][from + i];
        }
      }
    }
  }
  // In planar YUV, regions whose copied luma is one single value also count as empty. The picture
  // is delivered either way.
  empty_ = !shown || (planar && layout.yuv && luma_min == luma_max);
  Deliver(picture_, time_);
}

Result StreamReaderDvbSub::Flush() {
  // Behind a pending end marker only the field up to that marker is offered; in the other states,
  // all that was collected, even an unfinished set.
  if (count_) Render(state_ == ParseState::kNextPacket ? offset_ + 1 : count_);
  started_ = false;
  Drop();
  time_ = no_time();
  return kOk;
}

// Discards without delivering. The event is raised only if the reader had started, so a repeated
// call stays silent.
Result StreamReaderDvbSub::Reset() {
  Drop();
  time_ = no_time();
  if (std::exchange(started_, false)) Raise(SR_EVENT_SYNC_LOST);
  return kOk;
}

Result StreamReaderDvbSub::TakeDescriptors(std::span<const uint8_t> bytes) {
  BitstreamContext context = ReadContext(bytes);
  while (BytesLeft(context) > 0) {
    const uint8_t* const before = context.cursor;
    const auto descriptor = ReadDescriptor(context, 0);
    const auto* subtitling = dynamic_cast<const SubtitlingDescriptor*>(descriptor.get());
    // With several entries the choice of pages would be ambiguous, so the page filter is left as
    // it was.
    if (subtitling && subtitling->entries.size() == 1) {
      // With the pages known, segments of other services on the same PID are left out.
      display_set_.composition_page_id = subtitling->entries.front().composition_page_id;
      display_set_.ancillary_page_id = subtitling->entries.front().ancillary_page_id;
      display_set_.page_filter = 1;
    }
    // A descriptor that consumes nothing would otherwise keep this loop running forever.
    if (context.cursor == before) break;
  }
  return kOk;
}

Result StreamReaderDvbSub::SetParamPair(uint32_t id, uint64_t first, uint64_t second) {
  if (id != SR_PARAM_CODEC_CONFIG) return WithClientValues::SetParamPair(id, first, second);
  if (!first || !second) return kNullArgument;
  return TakeDescriptors(BytesFromParam(first, second));
}

Result StreamReaderDvbSub::SetParamI64(uint32_t id, uint64_t value) {
  return id == SR_PARAM_POSITION ? Keep(position_base_, value) : WithClientValues::SetParamI64(id, value);
}

Result StreamReaderDvbSub::SetParamI32(uint32_t id, uint32_t value) {
  if (id != SR_PARAM_OUTPUT_FORMAT) return WithClientValues::SetParamI32(id, value);
  output_format_ = value;
  const PixelLayout* layout = LayoutOf(value);
  if (!layout) {
    decoder_.reset();
    return value == FORMAT_DVB_SUB ? kOk : kUnknownParam;
  }
  const bool rgb = value & kRgbBit;
  // Inversion applies to luma only, so RGB output never asks for it.
  const bool inversion = !rgb && luma_fill_;
  // The decoder keeps its colours converted; in another colour space it starts anew.
  if (decoder_ && (decoder_->rgb_output != rgb || decoder_->luma_inversion != inversion)) decoder_.reset();
  if (!decoder_ && !(decoder_ = dvb_sub_decoder_create())) return kOutOfMemory;
  decoder_->rgb_output = rgb;
  decoder_->luma_inversion = inversion;
  return kOk;
}

Result StreamReaderDvbSub::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  if (id != SR_PARAM_HEADERS) return WithClientValues::GetParamPair(id, first, second);
  return AnswerObject(first, second, started_ ? &display_set_ : nullptr);
}

Result StreamReaderDvbSub::GetParamI64(uint32_t id, uint64_t& value) {
  // Display sets are not placed in the input.
  return id == SR_PARAM_POSITION ? Answer(value, 0) : WithClientValues::GetParamI64(id, value);
}

Result StreamReaderDvbSub::GetParamI32(uint32_t id, uint32_t& value) {
  switch (id) {
    case SR_PARAM_FORMAT:
      return Answer(value, FORMAT_DVB_SUB);
    case SR_PARAM_OUTPUT_FORMAT:
      return Answer(value, output_format_);
    case SR_PARAM_SUB_LEFT:
    case SR_PARAM_SUB_TOP:
    case SR_PARAM_SUB_RIGHT:
    case SR_PARAM_SUB_BOTTOM:
      // The four ids are consecutive and in the order of box_: 282 - 280 is 2, the right edge.
      return Answer(value, box_[id - SR_PARAM_SUB_LEFT]);
    case SR_PARAM_SUB_EMPTY:
      return Answer(value, empty_);
    default:
      break;
  }
  if (const auto kept = format_.Get(id)) return Answer(value, *kept);
  if (const auto kept = picture_info_.Get(id)) return Answer(value, *kept);
  return WithClientValues::GetParamI32(id, value);
}

}  // namespace bitstream
