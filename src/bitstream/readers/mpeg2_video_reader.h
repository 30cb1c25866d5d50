// The reader of MPEG-1 and MPEG-2 video elementary streams (ISO/IEC 13818-2). It cuts the stream into access units, a
// picture with the headers before it, parses each header on the way, and lets the client keep, drop, replace or add
// to each start-code chunk.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/common/annexb.h"
#include "bitstream/mpeg2v/codec_config.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream {

/// Pair: the `mpeg2_headers` that the latest chunks were read into. `SR_PARAM_HEADERS` answers the same.
inline constexpr uint32_t SR_PARAM_MPEG2V_HEADERS = 4097;
/// Pair: the `StartCodeChunk` records of the unit being collected, and their count.
inline constexpr uint32_t SR_PARAM_MPEG2V_CHUNKS = 4098;

// One syntax event for each chunk that is read, raised before the chunk is stored. The client answers with an
// `SR_RESULT_` edit; a negative answer drops the unit being collected.
inline constexpr uint32_t SR_EVENT_MPEG2V_SEQUENCE_HEADER = 256;
inline constexpr uint32_t SR_EVENT_MPEG2V_SEQUENCE_EXTENSION = 257;
inline constexpr uint32_t SR_EVENT_MPEG2V_SEQUENCE_DISPLAY_EXTENSION = 258;
inline constexpr uint32_t SR_EVENT_MPEG2V_SEQUENCE_SCALABLE_EXTENSION = 259;
inline constexpr uint32_t SR_EVENT_MPEG2V_SEQUENCE_USER_DATA = 260;
inline constexpr uint32_t SR_EVENT_MPEG2V_GOP_HEADER = 261;
inline constexpr uint32_t SR_EVENT_MPEG2V_GOP_USER_DATA = 262;
inline constexpr uint32_t SR_EVENT_MPEG2V_PICTURE_HEADER = 263;
inline constexpr uint32_t SR_EVENT_MPEG2V_PICTURE_CODING_EXTENSION = 264;
inline constexpr uint32_t SR_EVENT_MPEG2V_QUANT_MATRIX_EXTENSION = 265;
inline constexpr uint32_t SR_EVENT_MPEG2V_COPYRIGHT_EXTENSION = 266;
inline constexpr uint32_t SR_EVENT_MPEG2V_PICTURE_DISPLAY_EXTENSION = 267;
inline constexpr uint32_t SR_EVENT_MPEG2V_PICTURE_SPATIAL_SCALABLE_EXTENSION = 268;
inline constexpr uint32_t SR_EVENT_MPEG2V_PICTURE_TEMPORAL_SCALABLE_EXTENSION = 269;
inline constexpr uint32_t SR_EVENT_MPEG2V_CAMERA_PARAMETERS_EXTENSION = 270;
inline constexpr uint32_t SR_EVENT_MPEG2V_ITU_T_EXTENSION = 271;
/// User data behind the picture's extensions, or anywhere it is not expected.
inline constexpr uint32_t SR_EVENT_MPEG2V_PICTURE_USER_DATA = 272;
inline constexpr uint32_t SR_EVENT_MPEG2V_SLICE = 273;
inline constexpr uint32_t SR_EVENT_MPEG2V_SEQUENCE_ERROR = 274;
inline constexpr uint32_t SR_EVENT_MPEG2V_SEQUENCE_END = 275;

/// One chunk of the unit being collected. Clients read these records, so their layout stays.
struct StartCodeChunk {
  uint32_t code;          ///< The start code value, the byte after 00 00 01.
  uint32_t extension_id;  ///< Of an extension; 0 for other chunks.
  uint64_t size;          ///< Bytes from the start code value on.
  int64_t time;           ///< Of the input that this is the first start code of, or the reader's no-time value.
  uint64_t position;      ///< Of the 00 00 01 in the stream; 0 for a chunk of the client's.
};

/// Stored chunk by chunk, each behind 00 00 01; a unit ends where the next picture's headers begin, at
/// sequence_end_code (which it keeps) and at the end of the stream. Chunks before the first sequence header are
/// dropped, and so are the extensions and slices of a picture whose header was dropped or never came.
class Mpeg2VideoReader final : public VideoReader {
 public:
  /// A unit that would grow beyond either is dropped whole.
  static constexpr size_t kMaxUnitSize = 0x1000000;
  static constexpr size_t kMaxChunks = 0x10000;

  explicit Mpeg2VideoReader(const Client& client);

  Result PutData(std::span<const uint8_t> bytes, int64_t time) override;
  Result Flush() override;
  /// Drops the unit being collected; sync, headers and the last format stay.
  Result Reset() override;

  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result SetParamI64(uint32_t id, uint64_t value) override;
  /// `SR_PARAM_CODEC_CONFIG` reads headers from their start codes on, between two units only.
  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 private:
  static Result OnChunk(void* user, AnnexB* splitter, const uint8_t* data, uint64_t size, uint64_t tag, uint32_t);
  /// A failure drops the unit being collected.
  Result ParseChunk(std::span<const uint8_t> chunk, int64_t time, uint64_t position);
  Result ParseSlice(std::span<const uint8_t> chunk, int64_t time, uint64_t position);
  Result ParseUserData(std::span<const uint8_t> chunk, int64_t time, uint64_t position);
  /// A header of a kind that the table of the syntax describes: the start code value, or an extension's key.
  Result ParseHeader(uint32_t kind, std::span<const uint8_t> chunk, int64_t time, uint64_t position);
  /// Raises the chunk's event and stores what the client answers for.
  Result Conclude(uint32_t event, uint32_t next, std::span<const uint8_t> chunk, const StartCodeChunk& record);
  Result PushChunk(std::span<const uint8_t> chunk, const StartCodeChunk& record);
  Result PushClientChunk();
  /// Logs a chunk out of the order of H.262 6.2.2, which is then read all the same.
  void ExpectState(uint32_t expected, uint32_t next) const;

  /// Delivers the unit being collected; `configuration` announces the headers of a codec configuration instead.
  void Finish(bool configuration);
  VideoFormatInfo BuildFormat() const;
  PictureInfo BuildPicture();
  int64_t TakeUnitTime();
  void Discard();

  mpeg2_headers& headers() { return config_.headers; }
  const mpeg2_headers& headers() const { return config_.headers; }

  AnnexBPtr splitter_;
  CodecConfigMpeg2v config_;
  std::vector<uint8_t> config_bytes_;
  std::vector<uint8_t> unit_;  ///< Each chunk behind its 00 00 01.
  std::vector<StartCodeChunk> chunks_;
  std::vector<uint8_t> format_unit_;
  uint32_t csd_mode_ = 0;
  uint32_t state_ = 0;           ///< Where the parse stands in the order of the syntax.
  uint32_t previous_slice_ = 0;  ///< The number of the unit's last slice, which the next may not undercut.
  bool synced_ = false;
  bool picture_open_ = false;  ///< A picture header has come since the last unit ended, so its parts have a place.
  bool gop_seen_ = false;      ///< Since the last unit was built.
  FieldMode field_mode_ = FieldMode::kNone;  ///< As built, before the override.
  uint32_t field_pair_order_ = 0;            ///< Fixed by the first field picture behind a GOP header.
  uint64_t unit_position_ = 0;
  int64_t carried_time_;  ///< Came with a chunk behind the picture header, so it belongs to the next unit.
};

}  // namespace bitstream
