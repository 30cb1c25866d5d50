// The content description data in the extra information of an MPEG-2 picture header (H.262 6.2.3.7.3).
//
// A marker bit precedes each byte; the one before an item's first byte belongs to the picture header. Fields are kept
// as coded, in their order, and are not interpreted.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/mpeg2v/syntax.h"

namespace bitstream {

struct picture_coding_extension;
struct sequence_extension;

enum Mpeg2ContentDataType : uint16_t {
  MPEG2_CONTENT_PADDING,
  MPEG2_CONTENT_CAPTURE_TIMECODE,
  MPEG2_CONTENT_PAN_SCAN,
  MPEG2_CONTENT_ACTIVE_REGION,
  MPEG2_CONTENT_PICTURE_LENGTH,
};

struct frame_or_field_capture_timestamp {
  std::array<uint8_t, 13> fields{};
};

struct capture_timecode {
  std::array<uint8_t, 6> fields{};
  frame_or_field_capture_timestamp timestamp;
  frame_or_field_capture_timestamp second_timestamp;  ///< Only when `fields[0]` is 3.
};

struct additional_pan_scan_parameters {
  std::array<uint8_t, 6> fields{};
  std::array<std::array<uint8_t, 3>, 4> offsets{};  ///< [byte][frame centre offset].
};

struct active_region_window {
  std::array<uint8_t, 8> bytes{};
};

struct coded_picture_length {
  std::array<uint8_t, 4> bytes{};
};

struct content_description_data {
  uint16_t data_type{};
  uint8_t data_length{};  ///< Decides the size of padding and of `unparsed` only.

  // `data_type` chooses one.
  uint64_t padding_count{};
  capture_timecode timecode;
  additional_pan_scan_parameters pan_scan;
  active_region_window active_region;
  coded_picture_length picture_length;
  /// The payload of a reserved type, and pan-scan parameters whose number of offsets is not known.
  std::vector<uint8_t> unparsed;
};

/// Either extension may be null.
void content_description_data_OP(CodecPass& s, const sequence_extension* sequence,
                                 const picture_coding_extension* picture, content_description_data* h);
CODEC_OPERATIONS(content_description_data, kMpeg2Syntax);

void padding_bytes_OP(CodecPass& s, content_description_data* h);
CODEC_OPERATIONS(padding_bytes, kMpeg2Syntax);

void capture_timecode_OP(CodecPass& s, capture_timecode* h);
CODEC_OPERATIONS(capture_timecode, kMpeg2Syntax);

void frame_or_field_capture_timestamp_OP(CodecPass& s, frame_or_field_capture_timestamp* h, bool counts_frames);
CODEC_OPERATIONS(frame_or_field_capture_timestamp, kMpeg2Syntax);

void additional_pan_scan_parameters_OP(CodecPass& s, additional_pan_scan_parameters* h, int32_t offset_count);
CODEC_OPERATIONS(additional_pan_scan_parameters, kMpeg2Syntax);

void active_region_window_OP(CodecPass& s, active_region_window* h);
CODEC_OPERATIONS(active_region_window, kMpeg2Syntax);

void coded_picture_length_OP(CodecPass& s, coded_picture_length* h);
CODEC_OPERATIONS(coded_picture_length, kMpeg2Syntax);

}  // namespace bitstream
