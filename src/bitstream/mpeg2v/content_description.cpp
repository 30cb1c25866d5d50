#include "bitstream/mpeg2v/content_description.h"

#include <algorithm>
#include <initializer_list>

#include "bitstream/mpeg2v/picture.h"

namespace bitstream {
namespace {

using mpeg2v::MarkerBit;

constexpr uint8_t kTwoTimestamps = 3;

void MarkedByte(CodecPass& s, const char* name, uint8_t& byte) {
  MarkerBit(s);
  s.Bits(8, name, byte);
}

/// Consecutive fields of these widths, which fill whole bytes, with a marker bit before each byte.
void MarkedFields(CodecPass& s, std::span<uint8_t> fields, std::initializer_list<unsigned> widths) {
  unsigned position = 0;
  auto field = fields.begin();
  for (const unsigned width : widths) {
    if (position % 8 == 0) MarkerBit(s);
    s.Bits(width, "fields", *field++);
    position += width;
  }
}

void ZeroBits(CodecPass& s, unsigned count) {
  for (; count > 0; --count) {
    uint8_t reserved_value = 0;
    s.Bits(1, FIELD(reserved_value));
    SYNTAX_REQUIRE(s, reserved_value, ==, 0);
  }
}

/// Always `data_length` bytes, so that the next item is found whatever they hold. The bytes of a reserved type must
/// be 0, each tested as it is read.
void UnparsedPayload(CodecPass& s, content_description_data* h, bool reserved) {
  if (s.reading()) h->unparsed.clear();
  for (size_t i = 0; i < h->data_length && s.ok(); ++i) {
    uint8_t reserved_value = i < h->unparsed.size() ? h->unparsed[i] : 0;
    MarkedByte(s, FIELD(reserved_value));
    if (s.checking()) h->unparsed.push_back(reserved_value);
    if (reserved) SYNTAX_REQUIRE(s, reserved_value, ==, 0);
  }
}

}  // namespace

void content_description_data_OP(CodecPass& s, const sequence_extension* sequence,
                                 const picture_coding_extension* picture, content_description_data* h) {
  const CodecPass::Scope scope(s, __func__);
  auto data_type_upper = static_cast<uint8_t>(h->data_type >> 8);
  auto data_type_lower = static_cast<uint8_t>(h->data_type);
  s.Bits(8, FIELD(data_type_upper));
  MarkedByte(s, FIELD(data_type_lower));
  h->data_type = static_cast<uint16_t>(data_type_upper << 8 | data_type_lower);
  MarkedByte(s, FIELD(h->data_length));
  if (!s.ok()) return;

  switch (h->data_type) {
    case MPEG2_CONTENT_PADDING:
      return padding_bytes_OP(s, h);
    case MPEG2_CONTENT_CAPTURE_TIMECODE:
      return capture_timecode_OP(s, &h->timecode);
    case MPEG2_CONTENT_PAN_SCAN:
      if (!sequence || !picture) return UnparsedPayload(s, h, false);
      return additional_pan_scan_parameters_OP(s, &h->pan_scan, number_of_frame_centre_offsets(sequence, picture));
    case MPEG2_CONTENT_ACTIVE_REGION:
      return active_region_window_OP(s, &h->active_region);
    case MPEG2_CONTENT_PICTURE_LENGTH:
      return coded_picture_length_OP(s, &h->picture_length);
    default:
      UnparsedPayload(s, h, true);
  }
}

void padding_bytes_OP(CodecPass& s, content_description_data* h) {
  const CodecPass::Scope scope(s, __func__);
  if (s.reading()) h->padding_count = h->data_length;
  for (size_t i = 0; i < h->data_length && s.ok(); ++i) {
    uint8_t padding_byte = 0;
    MarkedByte(s, FIELD(padding_byte));
    SYNTAX_REQUIRE(s, padding_byte, ==, 0);
  }
}

void capture_timecode_OP(CodecPass& s, capture_timecode* h) {
  const CodecPass::Scope scope(s, __func__);
  MarkedFields(s, h->fields, {2, 3});
  ZeroBits(s, 3);
  const bool counts_frames = h->fields[1] != 0;
  if (counts_frames) MarkedFields(s, std::span(h->fields).subspan(2), {1, 7, 8, 8});
  frame_or_field_capture_timestamp_OP(s, &h->timestamp, counts_frames);
  if (h->fields[0] == kTwoTimestamps) frame_or_field_capture_timestamp_OP(s, &h->second_timestamp, counts_frames);
}

void frame_or_field_capture_timestamp_OP(CodecPass& s, frame_or_field_capture_timestamp* h, bool counts_frames) {
  const CodecPass::Scope scope(s, __func__);
  if (counts_frames) MarkedByte(s, FIELD(h->fields[0]));
  MarkedFields(s, std::span(h->fields).subspan(1), {1, 1, 6, 8, 8, 8, 4, 4, 4, 4, 4, 4});
}

void additional_pan_scan_parameters_OP(CodecPass& s, additional_pan_scan_parameters* h, int32_t offset_count) {
  const CodecPass::Scope scope(s, __func__);
  MarkerBit(s);
  s.Bits(4, FIELD(h->fields[0]));
  ZeroBits(s, 3);
  s.Bits(1, FIELD(h->fields[1]));
  if (h->fields[1]) {
    for (const size_t upper : {2, 4}) {  // The display's width and height.
      MarkerBit(s);
      ZeroBits(s, 2);
      s.Bits(6, FIELD(h->fields[upper]));
      MarkedByte(s, FIELD(h->fields[upper + 1]));
    }
  }
  for (size_t i : s.Each(std::max(offset_count, 0), h->offsets[0])) {
    for (auto& offsets : h->offsets) MarkedByte(s, FIELD(offsets[i]));
  }
}

void active_region_window_OP(CodecPass& s, active_region_window* h) {
  const CodecPass::Scope scope(s, __func__);
  for (uint8_t& byte : h->bytes) MarkedByte(s, FIELD(byte));
}

void coded_picture_length_OP(CodecPass& s, coded_picture_length* h) {
  const CodecPass::Scope scope(s, __func__);
  for (uint8_t& byte : h->bytes) MarkedByte(s, FIELD(byte));
}

}  // namespace bitstream
