// The numbers of the events and parameters that several readers and parsers share. Each declares its own beside it.
#pragma once

#include <cstdint>

namespace bitstream {

inline constexpr uint32_t SR_EVENT_FORMAT_CHANGED = 0;
/// `GetData` has a unit while this event is handled.
inline constexpr uint32_t SR_EVENT_HAVE_DATA = 1;
inline constexpr uint32_t SR_EVENT_SYNC_FOUND = 2;
inline constexpr uint32_t SR_EVENT_SYNC_LOST = 3;
inline constexpr uint32_t SR_EVENT_STREAM_ATTACHED = 4;
inline constexpr uint32_t SR_EVENT_STREAM_DETACHED = 5;
/// Raised by the transport-stream and AVC readers only.
inline constexpr uint32_t SR_EVENT_END_OF_STREAM = 6;
inline constexpr uint32_t SR_EVENT_PIC_STRUCT_CHANGED = 7;
inline constexpr uint32_t SR_EVENT_FIELD_ORDER_CHANGED = 8;

// What a client may answer to an event that announces a syntax unit, a packet or a stream.
inline constexpr int32_t SR_RESULT_REPLACE_UNIT = 0x200001;
inline constexpr int32_t SR_RESULT_SKIP_PACKET = 0x200002;
inline constexpr int32_t SR_RESULT_INSERT_BEFORE = 0x200003;
inline constexpr int32_t SR_RESULT_INSERT_AFTER = 0x200004;
inline constexpr int32_t SR_RESULT_ATTACH_STREAM = 0x300001;

inline constexpr uint32_t SR_PARAM_FORMAT = 1;        ///< I32: the input's `MediaFormat`.
inline constexpr uint32_t SR_PARAM_POSITION = 2;      ///< I64: in bytes of the input.
inline constexpr uint32_t SR_PARAM_HEADERS = 3;       ///< Pair: the parsed form of the current unit.
inline constexpr uint32_t SR_PARAM_CODEC_CONFIG = 6;  ///< Pair: bytes.
inline constexpr uint32_t SR_PARAM_PASSTHROUGH = 8;   ///< Each form keeps a value of the client's.
inline constexpr uint32_t SR_PARAM_REPORT_CALLBACK = 9;
inline constexpr uint32_t SR_PARAM_REPORT_USER = 10;
inline constexpr uint32_t SR_PARAM_PID = 11;             ///< I32.
inline constexpr uint32_t SR_PARAM_HRD_CBR = 12;         ///< I32: the bit rate is constant.
inline constexpr uint32_t SR_PARAM_STREAM_BITRATE = 13;  ///< I64: as the stream states it.
inline constexpr uint32_t SR_PARAM_BITRATE = 14;         ///< I64: as measured.
inline constexpr uint32_t SR_PARAM_OUTPUT_FORMAT = 24;   ///< I32: a `MediaFormat`.

// The video format, all I32, with the stream's own codes.
inline constexpr uint32_t SR_PARAM_VIDEO_WIDTH = 257;
inline constexpr uint32_t SR_PARAM_VIDEO_HEIGHT = 258;
inline constexpr uint32_t SR_PARAM_VIDEO_ASPECT_NUM = 259;
inline constexpr uint32_t SR_PARAM_VIDEO_ASPECT_DEN = 260;
inline constexpr uint32_t SR_PARAM_VIDEO_RATE_NUM = 261;
inline constexpr uint32_t SR_PARAM_VIDEO_RATE_DEN = 262;
inline constexpr uint32_t SR_PARAM_VIDEO_LUMA_DEPTH = 263;
inline constexpr uint32_t SR_PARAM_VIDEO_CHROMA_DEPTH = 264;
inline constexpr uint32_t SR_PARAM_VIDEO_CHROMA_FORMAT = 265;
inline constexpr uint32_t SR_PARAM_VIDEO_FORMAT = 266;
inline constexpr uint32_t SR_PARAM_VIDEO_FULL_RANGE = 267;
inline constexpr uint32_t SR_PARAM_VIDEO_PRIMARIES = 268;
inline constexpr uint32_t SR_PARAM_VIDEO_TRANSFER = 269;
inline constexpr uint32_t SR_PARAM_VIDEO_MATRIX = 270;

// The picture being delivered; I32 but for the times.
inline constexpr uint32_t SR_PARAM_PICTURE_TYPE = 271;  ///< A `PictureType`.
inline constexpr uint32_t SR_PARAM_FIELD_MODE = 272;    ///< A `FieldMode`.
/// 1 reports interlaced frames as progressive, 2 field pictures too.
inline constexpr uint32_t SR_PARAM_PROGRESSIVE_OVERRIDE = 273;
inline constexpr uint32_t SR_PARAM_PICTURE_FLAGS = 274;  ///< `PIC_FLAG_` bits.
inline constexpr uint32_t SR_PARAM_PICTURE_ORDER = 275;
/// The value of `SR_PARAM_PICTURE_ORDER` for a picture whose order count is not known.
inline constexpr uint32_t SR_PICTURE_ORDER_UNKNOWN = 0x80000000;
inline constexpr uint32_t SR_PARAM_UNIT_SIZE = 276;
inline constexpr uint32_t SR_PARAM_UNIT_TIME = 277;
inline constexpr uint32_t SR_PARAM_UNIT_AUX_TIME = 278;
inline constexpr uint32_t SR_PARAM_DPB_DEPTH = 279;

// What the transport-stream reader tells those that it feeds.
inline constexpr uint32_t SR_PARAM_TS_PES_PAYLOAD_LENGTH = 16386;  ///< I32.
inline constexpr uint32_t SR_PARAM_AUX_TIME = 16387;               ///< I64.
inline constexpr uint32_t SR_PARAM_AUX_TIME2 = 16388;              ///< I64.

inline constexpr uint32_t SR_PARAM_AUDIO_SAMPLE_RATE = 0x10000001;    ///< I32.
inline constexpr uint32_t SR_PARAM_AUDIO_CHANNELS = 0x10000002;       ///< I32.
inline constexpr uint32_t SR_PARAM_AUDIO_FRAME_SAMPLES = 0x10000003;  ///< I32.

// Settings of the video readers, which the generic video reader hands on to those that it nests.
inline constexpr uint32_t SR_PARAM_FORMAT_CHANGE_TRIGGERS = 7;  ///< I32: `FORMAT_TRIGGER_` bits.
inline constexpr uint32_t SR_PARAM_BITSTREAM_FIX = 0x20000002;  ///< I32: `BITSTREAM_FIX_` bits.
/// I32: deliver nothing before a picture that decoding can start at.
inline constexpr uint32_t SR_PARAM_START_AT_RAP = 0x20010200;

inline constexpr uint32_t SR_PARAM_INDEX_ENABLE = 0x20010301;  ///< I32.
inline constexpr uint32_t SR_PARAM_INDEX = 0x20010302;         ///< Pair: an `index::Index`, the reader's.

enum class PictureType : uint32_t { kNone, kI, kP, kB };
// The names under which the stream index and its clients know the picture types.
inline constexpr PictureType E_PICTURE_TYPE_I = PictureType::kI;
inline constexpr PictureType E_PICTURE_TYPE_P = PictureType::kP;
inline constexpr PictureType E_PICTURE_TYPE_B = PictureType::kB;
enum class FieldMode : uint32_t { kNone, kProgressive, kInterlacedFrame, kField };

inline constexpr uint32_t PIC_FLAG_KEY = 0x1;
inline constexpr uint32_t PIC_FLAG_REFERENCE = 0x2;
inline constexpr uint32_t PIC_FLAG_IDR = 0x4;  ///< In MPEG-2 video: behind a GOP header.
inline constexpr uint32_t PIC_FLAG_IRAP = 0x10;
inline constexpr uint32_t PIC_FLAG_RASL = 0x20;
inline constexpr uint32_t PIC_FLAG_RADL = 0x40;
inline constexpr uint32_t PIC_FLAG_TOP_FIELD_FIRST = 0x100;
inline constexpr uint32_t PIC_FLAG_BOTTOM_FIELD_FIRST = 0x200;
inline constexpr uint32_t PIC_FLAG_TOP_FIELD = 0x400;
inline constexpr uint32_t PIC_FLAG_BOTTOM_FIELD = 0x800;
inline constexpr uint32_t PIC_FLAG_REPEAT_FIELD = 0x1000;
inline constexpr uint32_t PIC_FLAG_FRAME_DOUBLING = 0x4000;
inline constexpr uint32_t PIC_FLAG_FRAME_TRIPLING = 0x8000;

}  // namespace bitstream
