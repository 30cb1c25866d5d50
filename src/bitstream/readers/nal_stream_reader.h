// What the AVC and HEVC readers share: cutting Annex B or length-prefixed input into NAL units, writing each unit
// that is kept again with the client's framing and edits, the times of the access unit being collected, and the
// codec-specific data and configuration that a decoder needs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bitstream/common/annexb.h"
#include "bitstream/common/codec_config.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream {

inline constexpr uint32_t SR_PARAM_INPUT_LENGTH_PREFIXED = 4;  ///< I32: NAL units behind big-endian lengths.
inline constexpr uint32_t SR_PARAM_INPUT_LENGTH_SIZE = 5;      ///< I32: 1, 2 or 4 bytes.
inline constexpr uint32_t SR_PARAM_OUTPUT_LENGTH_PREFIXED = 21;
inline constexpr uint32_t SR_PARAM_OUTPUT_LENGTH_SIZE = 22;   ///< I32: 1, 2 or 4 bytes.
inline constexpr uint32_t SR_PARAM_CODEC_CONFIG_OUTPUT = 23;  ///< Pair: the record, with the output's length size.
inline constexpr uint32_t SR_PARAM_CSD_SPS = 0x20010003;      ///< Pair: bytes.
inline constexpr uint32_t SR_PARAM_CSD_PPS = 0x20010004;      ///< Pair: bytes.
// Pairs: the active parameter sets, as the codec's headers store holds them.
inline constexpr uint32_t SR_PARAM_ACTIVE_VPS = 513;
inline constexpr uint32_t SR_PARAM_ACTIVE_SPS = 514;
inline constexpr uint32_t SR_PARAM_ACTIVE_PPS = 515;

/// Repairs of the output.
inline constexpr uint32_t BITSTREAM_FIX_INSERT_HEADERS = 0x1;  ///< Parameter sets before a random-access picture.
inline constexpr uint32_t BITSTREAM_FIX_AUD_RESTART = 0x2;     ///< A delimiter drops what no slice has claimed.
inline constexpr uint32_t BITSTREAM_FIX_RESERVED = 0x4;        ///< Taken, and changes nothing.
inline constexpr uint32_t BITSTREAM_FIX_DROP_PARAMETER_SETS = 0x8;
inline constexpr uint32_t BITSTREAM_FIX_DROP_FILLER = 0x10;

/// What `SR_PARAM_CSD` and its siblings gather at a format change: every stored parameter set behind 4-byte start
/// codes, and in `kWithUnit` also the unit that changed the format. Any other value gathers nothing, as `kOff`.
enum class CsdMode : uint32_t { kOff, kWithUnit, kSeparate };

/// Whether a mode gathers anything.
inline bool GathersCsd(CsdMode mode) { return mode == CsdMode::kWithUnit || mode == CsdMode::kSeparate; }

/// The value pic_struct of a picture timing message gives a picture (H.264 Table D-1, H.265 Table D.2). `kMax` is
/// the codec's highest value.
void ApplyPicStruct(uint32_t pic_struct, uint32_t max, PictureInfo& picture);

/// Orders the fields of a field picture by the parity of its picture order count, when nothing else has.
void OrderFieldsByCount(PictureInfo& picture, bool order_known);

/// `Nalu` is the codec's NAL unit record; the reader keeps one for each NAL unit written to the unit.
template <class Nalu>
class NalStreamReader : public VideoReader {
 public:
  Result PutData(std::span<const uint8_t> bytes, int64_t time) final;
  /// Finishes and delivers the last unit, whichever the input's form.
  Result Flush() final;
  /// Drops the input and the unit being collected; the parameter sets stay.
  Result Reset() final;

  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result SetParamI64(uint32_t id, uint64_t value) override;
  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 protected:
  struct Codec {
    const char* log_source;
    MediaFormat format;      ///< With start codes.
    MediaFormat raw_format;  ///< With lengths, and of the decoder configuration record.
    uint32_t max_pic_struct;
    bool logs_edit_failures;  ///< Whether a failure to write the output names the step that failed.
  };

  /// `config` holds the headers store; it belongs to the derived reader.
  NalStreamReader(const Client& client, const Codec& codec, VideoReader::Traits traits, CodecConfig& config);

  // What each codec does.

  /// Parses a NAL unit without its trailing zeros, whose header the record has been given by `ReadHeader`. A failure
  /// abandons the unit; any other result is the edit to apply (`SR_RESULT_SKIP_PACKET`, ...) or 0.
  virtual int32_t ParseNalUnit(std::span<const uint8_t> unit, uint32_t prefix_length) = 0;
  /// Reads the NAL unit header into the current record.
  virtual Result ReadHeader(std::span<const uint8_t> unit) = 0;
  /// The record that `ReadHeader` fills, which `Enqueue` copies into the list.
  virtual Nalu& current_record() = 0;
  /// Delivers the unit, if it has a slice, and ends it.
  virtual void Finish() = 0;
  /// After the input ended and the last unit was finished.
  virtual void OnEndOfStream() {}
  /// Clears the values of the picture being collected, when its unit ends.
  virtual void ForgetPicture() = 0;
  /// Writes the active parameter sets that a random-access picture's unit lacks, for `BITSTREAM_FIX_INSERT_HEADERS`.
  virtual Result InsertHeaders() = 0;
  /// Fills the buffers of codec-specific data; `unit_size` bytes of the unit changed the format, 0 a configuration.
  virtual Result CollectCsd(size_t unit_size) = 0;
  /// The NAL length size of the configuration record, less one.
  virtual uint8_t& config_length_size_minus1() = 0;
  /// Takes the parameter sets that a configuration activated and, if it was `parsed`, announces the format with no
  /// unit. A configuration that fails may have emptied the store.
  virtual void OnConfiguration(bool parsed) = 0;
  /// When the unit that ends had a slice, after the times moved on.
  virtual void OnNextUnit() {}
  /// Before a chunk is taken.
  virtual void OnChunk(int64_t /*time*/) {}
  /// When the time of a chunk reaches the NAL unit whose start code it brought: for the unit being collected, or
  /// for the next one if this one has a slice already.
  virtual void OnTag(int64_t /*time*/, bool /*next_unit*/) {}

  // Services for the codecs.

  /// Sets the sizes, the position and, where the record keeps one, the time tag of the record just read.
  void Describe(Nalu& record, size_t size, uint32_t prefix_length, int64_t tag);
  /// Writes a NAL unit's prefix and bytes, and a copy of its record at `index` of the list (by default at its end).
  Result Enqueue(const Nalu& record, std::span<const uint8_t> unit, uint32_t prefix_length, size_t index = SIZE_MAX);
  /// Writes a stored parameter set behind a 4-byte start code, at `index` of the list, with a record that has no
  /// position in the stream and, where the record keeps one, no time tag.
  template <class Set>
  Result EnqueueParameterSet(const Set& set, size_t index = SIZE_MAX) {
    Nalu record = set.nalu;
    record.prefix_length = 4;
    record.output_size = OutputPrefixLength(4) + set.raw.size();
    record.position = 0;
    if constexpr (requires { record.tag; }) record.tag = static_cast<uint64_t>(no_time());
    return Enqueue(record, set.raw, 4, index);
  }
  /// The prefix length that a NAL unit gets in the output.
  uint32_t OutputPrefixLength(uint32_t input_prefix_length) const;
  /// Empties the unit, and moves on to the next unit's times if it had a slice.
  void EndUnit();
  /// Drops the NAL units collected before the first slice, for `BITSTREAM_FIX_AUD_RESTART`.
  void RestartUnit();
  /// Whether a parameter set's stored bytes are those of this NAL unit.
  static bool SameBytes(const std::vector<uint8_t>& stored, std::span<const uint8_t> unit) {
    return stored.size() == unit.size() && std::equal(stored.begin(), stored.end(), unit.begin());
  }
  /// Appends a NAL unit behind a 4-byte start code to a buffer of codec-specific data.
  static void AppendCsd(std::vector<uint8_t>& buffer, std::span<const uint8_t> unit);
  /// A buffer of codec-specific data as a pair; `kNotAvailable` while it is empty.
  static Result AnswerBytes(uint64_t& first, uint64_t& second, const std::vector<uint8_t>& buffer) {
    return buffer.empty() ? kNotAvailable : AnswerObject(first, second, buffer.data(), buffer.size());
  }

  /// Applies each pic_struct of the unit's SEI, then the field order by picture order count.
  void ApplyTiming(PictureInfo& picture, bool order_known) const;

  /// Raises the event of a slice. A slice that the client drops does not make a picture; one that it surrounds or
  /// replaces does.
  int32_t RaiseSliceEvent(uint32_t event) {
    const int32_t answer = RaiseSyntaxEvent(event);
    if (answer >= 0 && answer != SR_RESULT_SKIP_PACKET) has_slice_ = true;
    return answer;
  }
  /// Raises the event of a parameter set, which `BITSTREAM_FIX_DROP_PARAMETER_SETS` then drops unless the client
  /// answered otherwise.
  int32_t RaiseParameterSetEvent(uint32_t event) {
    if (const int32_t answer = RaiseSyntaxEvent(event)) return answer;
    return fix(BITSTREAM_FIX_DROP_PARAMETER_SETS) ? SR_RESULT_SKIP_PACKET : 0;
  }
  bool has_slice() const { return has_slice_; }
  bool fix(uint32_t bit) const { return (bitstream_fix_ & bit) != 0; }
  CsdMode csd_mode() const { return csd_mode_; }
  int64_t collected_time() const { return unit_time_; }
  /// Makes the position of the unit's first NAL unit that of the unit being delivered.
  void NoteUnitPosition() { delivered_position_ = records_.empty() ? 0 : records_.front().position; }
  const Codec& codec() const { return codec_; }

  std::vector<uint8_t>& bytestream() { return bytestream_; }
  const std::vector<Nalu>& records() const { return records_; }

  /// The first record of the unit that is this type of parameter set with this identifier, or the list's size.
  size_t FindRecord(auto&& matches) const {
    size_t index = 0;
    while (index < records_.size() && !matches(records_[index])) ++index;
    return index;
  }

 private:
  static Result OnAnnexBUnit(void* user, AnnexB*, const uint8_t* unit, uint64_t size, uint64_t tag,
                             uint32_t prefix_length);
  Result OnNalUnit(std::span<const uint8_t> unit, uint32_t prefix_length, int64_t tag);
  /// Applies the last result to the NAL unit just parsed.
  Result Edit(std::span<const uint8_t> unit, uint32_t prefix_length);
  /// Writes the client unit, and returns its size.
  Result PutClientUnit(size_t& written);
  Result CutLengthPrefixed(std::span<const uint8_t> bytes, int64_t time);
  /// `kBadData` if the unit would outgrow the cap with `more` bytes and one more record.
  Result CheckRoom(size_t more) const;
  Result SetCodecConfig(std::span<const uint8_t> bytes);
  Result GetCodecConfig(uint64_t& first, uint64_t& second, std::optional<uint32_t> length_size);
  uint32_t input_length_size() const { return input_length_size_.value_or(4); }

  const Codec codec_;
  CodecConfig& config_;
  AnnexBPtr splitter_;
  std::vector<uint8_t> bytestream_;  ///< The output of the unit being collected.
  std::vector<Nalu> records_;        ///< One for each NAL unit in `bytestream_`.
  std::vector<uint8_t> config_bytes_;
  bool input_length_prefixed_ = false;
  std::optional<uint32_t> input_length_size_;  ///< Until set or configured, 4.
  uint64_t input_position_ = 0;                ///< Of length-prefixed input.
  uint64_t nal_position_ = 0;                  ///< Of the length field of the NAL unit being cut.
  uint64_t delivered_position_ = 0;
  bool output_length_prefixed_ = false;
  uint32_t output_length_size_ = 4;
  uint32_t bitstream_fix_ = 0;
  CsdMode csd_mode_ = CsdMode::kOff;
  int64_t unit_time_;
  int64_t next_unit_time_;
  bool has_slice_ = false;
  int32_t last_result_ = 0;
  uint64_t carried_insert_size_ = 0;  ///< Client bytes written while the list was empty, counted to the next record.
};

}  // namespace bitstream
