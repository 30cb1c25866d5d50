/*
 * Turns chunks of AVC or HEVC input into an edited output buffer for one access unit at a time.
 * PutData sends a chunk through the Annex B splitter or CutLengthPrefixed, and both end in
 * OnNalUnit, which has the codec parse the NAL unit and then lets Edit write, replace or skip it.
 * bytestream_ and records_ grow together: the output sizes in the records locate each NAL unit in
 * the bytes, so whatever writes bytes must also count them. EndUnit empties both and moves the
 * times on once a slice was seen.
 */
#include "bitstream/readers/nal_stream_reader.h"

#include <algorithm>
#include <utility>

#include "bitstream/avc/nal_unit.h"
#include "bitstream/hevc/nal_unit.h"
#include "logging/log.h"

namespace bitstream {
namespace {

/// As much as the Annex B splitter gathers of one NAL unit: a unit that never ends is abandoned there.
constexpr size_t kMaxUnitBytes = 0x6000000;
/// A unit buffer that grew beyond this is given back when its unit ends.
constexpr size_t kKeptCapacity = 0x1000000;
// The last three bytes are the short start code, so Enqueue can cut either form from the end of
// this array.
constexpr std::array<uint8_t, 4> kStartCode = {0, 0, 0, 1};

bool IsLengthSize(uint32_t size) { return size == 1 || size == 2 || size == 4; }

struct PicStructEffect {
  FieldMode mode;
  uint32_t flags;
};

// H.265 Table D.2; the first nine rows are those of H.264 Table D-1.
constexpr std::array<PicStructEffect, 13> kPicStructs = {{
    {FieldMode::kProgressive, 0},
    {FieldMode::kField, PIC_FLAG_TOP_FIELD},
    {FieldMode::kField, PIC_FLAG_BOTTOM_FIELD},
    {FieldMode::kInterlacedFrame, PIC_FLAG_TOP_FIELD_FIRST},
    {FieldMode::kInterlacedFrame, PIC_FLAG_BOTTOM_FIELD_FIRST},
    {FieldMode::kInterlacedFrame, PIC_FLAG_TOP_FIELD_FIRST | PIC_FLAG_REPEAT_FIELD},
    {FieldMode::kInterlacedFrame, PIC_FLAG_BOTTOM_FIELD_FIRST | PIC_FLAG_REPEAT_FIELD},
    {FieldMode::kProgressive, PIC_FLAG_FRAME_DOUBLING},
    {FieldMode::kProgressive, PIC_FLAG_FRAME_TRIPLING},
    // Fields paired with the previous or the next field in output order.
    {FieldMode::kField, PIC_FLAG_TOP_FIELD | PIC_FLAG_BOTTOM_FIELD_FIRST},
    {FieldMode::kField, PIC_FLAG_BOTTOM_FIELD | PIC_FLAG_TOP_FIELD_FIRST},
    {FieldMode::kField, PIC_FLAG_TOP_FIELD | PIC_FLAG_TOP_FIELD_FIRST},
    {FieldMode::kField, PIC_FLAG_BOTTOM_FIELD | PIC_FLAG_BOTTOM_FIELD_FIRST},
}};

}  // namespace

// A value beyond the codec's maximum or the table leaves the picture as it was. The mode is
// overwritten while the flags accumulate, so 5 makes an interlaced frame with the top field first
// and a repeated field, on top of flags set earlier.
void ApplyPicStruct(uint32_t pic_struct, uint32_t max, PictureInfo& picture) {
  if (pic_struct > max || pic_struct >= kPicStructs.size()) return;
  picture.field_mode = kPicStructs[pic_struct].mode;
  picture.flags |= kPicStructs[pic_struct].flags;
}

// Does nothing if a field order flag is already set, so an explicit order wins over the guess by
// parity. An even count means that the picture's own field comes first: a bottom field of count 8
// gives bottom first, one of count 9 gives top first.
void OrderFieldsByCount(PictureInfo& picture, bool order_known) {
  if (picture.field_mode == FieldMode::kNone || !order_known || picture.flags & kFieldOrderFlags) return;
  const bool even = picture.order % 2 == 0;
  if (picture.flags & PIC_FLAG_TOP_FIELD)
    picture.flags |= even ? PIC_FLAG_TOP_FIELD_FIRST : PIC_FLAG_BOTTOM_FIELD_FIRST;
  if (picture.flags & PIC_FLAG_BOTTOM_FIELD) {
    picture.flags |= even ? PIC_FLAG_BOTTOM_FIELD_FIRST : PIC_FLAG_TOP_FIELD_FIRST;
  }
}

// The splitter keeps this as its callback argument, so the reader must stay at the same address
// for as long as the splitter lives.
template <class Nalu>
NalStreamReader<Nalu>::NalStreamReader(const Client& client, const Codec& codec, VideoReader::Traits traits,
                                       CodecConfig& config)
    : VideoReader(client, traits),
      codec_(codec),
      config_(config),
      splitter_(AnnexBCreate(OnAnnexBUnit, this, static_cast<uint64_t>(client.no_time), false)),
      unit_time_(client.no_time),
      next_unit_time_(client.no_time) {
  if (!splitter_) throw std::bad_alloc();
}

// Length-prefixed chunks must hold whole NAL units, as nothing is carried over to the next call. A
// failure there resets the reader, times included, while a failure of Annex B input only ends the
// unit being collected.
template <class Nalu>
Result NalStreamReader<Nalu>::PutData(std::span<const uint8_t> bytes, int64_t time) {
  if (bytes.empty()) return kOk;
  OnChunk(time);
  if (input_length_prefixed_) {
    const Result result = CutLengthPrefixed(bytes, time);
    if (result != kOk) Reset();
    return result;
  }
  const Result result = AnnexBPush(splitter_.get(), bytes.data(), bytes.size(), static_cast<uint64_t>(time));
  if (result != kOk) EndUnit();
  return result;
}

template <class Nalu>
Result NalStreamReader<Nalu>::Flush() {
  if (!input_length_prefixed_) {
    // This push comes before Finish, so that a NAL unit it yields through OnAnnexBUnit still
    // belongs to what Finish delivers.
    if (const Result result = AnnexBPush(splitter_.get(), nullptr, 0, 0); IsFailure(result)) return result;
  }
  Finish();
  OnEndOfStream();
  return kOk;
}

template <class Nalu>
Result NalStreamReader<Nalu>::Reset() {
  AnnexBReset(splitter_.get());
  EndUnit();
  // Cleared after EndUnit, which may just have moved the next unit's time into unit_time_.
  unit_time_ = next_unit_time_ = no_time();
  return kOk;
}

template <class Nalu>
Result NalStreamReader<Nalu>::OnAnnexBUnit(void* user, AnnexB*, const uint8_t* unit, uint64_t size, uint64_t tag,
                                           uint32_t prefix_length) {
  auto& reader = *static_cast<NalStreamReader*>(user);
  return reader.OnNalUnit({unit, static_cast<size_t>(size)}, prefix_length, static_cast<int64_t>(tag));
}

// Shared end of both input forms. The order matters: ReadHeader fills the current record, Describe
// adds sizes and position, ParseNalUnit picks the edit, and Edit copies the record into the list.
// A failure at any step drops the whole unit collected so far, not just this NAL unit.
template <class Nalu>
Result NalStreamReader<Nalu>::OnNalUnit(std::span<const uint8_t> unit, uint32_t prefix_length, int64_t tag) {
  // Once the collected unit has a slice, a new time is held for the unit after it. This is decided
  // before parsing, so has_slice_ still describes the NAL units that came earlier.
  if (tag != no_time()) {
    (has_slice_ ? next_unit_time_ : unit_time_) = tag;
    OnTag(tag, has_slice_);
  }
  // Trailing zeros are not parsed, but they stay in the output.
  size_t payload = unit.size();
  while (payload > 0 && unit[payload - 1] == 0) --payload;
  // A NAL unit of zeros alone is ignored, though its time has been taken by now.
  if (payload == 0) return kOk;

  last_result_ = 0;
  Result result = ReadHeader(unit.first(payload));
  if (result == kOk) {
    // Takes the full size, as Edit writes the trailing zeros too: a unit of 10 bytes ending in two
    // zeros is parsed as 8 and counted as 10.
    Describe(current_record(), unit.size(), prefix_length, tag);
    const int32_t edit = ParseNalUnit(unit.first(payload), prefix_length);
    if (edit < 0) {
      result = static_cast<Result>(edit);
    } else {
      last_result_ = edit;
      result = Edit(unit, prefix_length);
    }
  }
  if (IsFailure(result)) EndUnit();
  return result;
}

// The output size has to match what Enqueue writes, prefix included, because later insertions find
// their offset by adding up these sizes.
template <class Nalu>
void NalStreamReader<Nalu>::Describe(Nalu& record, size_t size, uint32_t prefix_length, int64_t tag) {
  record.prefix_length = prefix_length;
  record.output_size = OutputPrefixLength(prefix_length) + size;
  record.position = input_length_prefixed_ ? nal_position_ : AnnexBGetUnitPosition(splitter_.get());
  if constexpr (requires { record.tag; }) record.tag = static_cast<uint64_t>(tag);
}

// Start codes keep their length of 4, and any other input prefix becomes 3. With length-prefixed
// output the input's prefix has no influence.
template <class Nalu>
uint32_t NalStreamReader<Nalu>::OutputPrefixLength(uint32_t input_prefix_length) const {
  if (output_length_prefixed_) return output_length_size_;
  return input_prefix_length == 4 ? 4 : 3;
}

// Client bytes get no record of their own. They are counted in the record of a neighbouring NAL
// unit, so that the sizes in the list still cover them.
template <class Nalu>
Result NalStreamReader<Nalu>::Edit(std::span<const uint8_t> unit, uint32_t prefix_length) {
  const int32_t edit = last_result_;
  if (edit == SR_RESULT_SKIP_PACKET) return kOk;
  // Runs after the test for a skipped unit and before anything of this unit is written, so the
  // parameter sets land ahead of it.
  if (fix(BITSTREAM_FIX_INSERT_HEADERS)) {
    if (const Result result = InsertHeaders()) {
      QLOG_AT(logging::kError, 0, "", codec_.log_source, "StreamEditorProcess", "InsertHeaders() failed\n");
      return result;
    }
  }
  const auto put_client_unit = [&](size_t& written) {
    const Result result = PutClientUnit(written);
    if (result != kOk && codec_.logs_edit_failures) {
      QLOG_AT(logging::kError, 0, "", codec_.log_source, "StreamEditorProcess", "StreamEditorPut() failed\n");
    }
    return result;
  };
  size_t before = 0;
  if (edit == SR_RESULT_INSERT_BEFORE) {
    if (const Result result = put_client_unit(before)) return result;
  }
  if (edit == SR_RESULT_REPLACE_UNIT) {
    size_t written = 0;
    const Result result = put_client_unit(written);
    (records_.empty() ? carried_insert_size_ : records_.back().output_size) += written;
    return result;
  }
  Nalu& record = current_record();
  // Must precede Enqueue, which copies the record. With 20 client bytes ahead of a unit of 100
  // behind a 4-byte prefix, the record goes from 104 to 124.
  record.output_size += before + std::exchange(carried_insert_size_, 0);
  if (const Result result = Enqueue(record, unit, prefix_length)) {
    if (codec_.logs_edit_failures) {
      QLOG_AT(logging::kError, 0, "", codec_.log_source, "StreamEditorProcess",
              "EnqueNalUnit(&m_headers.active.nalu, buffer, size, startcode) failed\n");
    }
    return result;
  }
  if (edit != SR_RESULT_INSERT_AFTER) return kOk;
  size_t after = 0;
  const Result result = put_client_unit(after);
  // Enqueue has just appended this unit's record, so the last one is the right one to grow. If the
  // write failed, after is 0.
  records_.back().output_size += after;
  return result;
}

// Counts the records as well as the bytes, so a flood of tiny NAL units reaches the cap too.
// Testing more on its own first keeps the subtraction from wrapping around.
template <class Nalu>
Result NalStreamReader<Nalu>::CheckRoom(size_t more) const {
  const size_t used = bytestream_.size() + (records_.size() + 1) * sizeof(Nalu);
  if (more <= kMaxUnitBytes && used <= kMaxUnitBytes - more) return kOk;
  QLOG_AT(logging::kError, 0, "", codec_.log_source, "EnqueNalUnit",
          "Access unit of %zu bytes in %zu NAL units exceeds %zu bytes; dropped\n", bytestream_.size(), records_.size(),
          kMaxUnitBytes);
  return kBadData;
}

// The unit must not point into bytestream_, since a vector cannot insert a range of its own
// elements. An index past the end of the list appends.
template <class Nalu>
Result NalStreamReader<Nalu>::Enqueue(const Nalu& record, std::span<const uint8_t> unit, uint32_t prefix_length,
                                      size_t index) {
  const uint32_t prefix_size = OutputPrefixLength(prefix_length);
  std::array<uint8_t, 4> prefix = kStartCode;
  if (output_length_prefixed_) {
    // A length field of 1 byte takes units up to 255 bytes; at 256 the shift leaves 1 and the unit
    // is refused.
    if (unit.size() >> (8 * prefix_size) != 0) {
      QLOG_AT(logging::kError, 0, "", codec_.log_source, "EnqueNalUnit",
              "NAL unit of %zu bytes does not fit a length field of %u bytes\n", unit.size(), prefix_size);
      return kBadData;
    }
    // Big-endian, without the prefix itself: 300 bytes in a 2-byte field become 0x01, 0x2C.
    for (uint32_t i = 0; i < prefix_size; ++i)
      prefix[i] = static_cast<uint8_t>(unit.size() >> (8 * (prefix_size - 1 - i)));
  } else {
    std::copy(kStartCode.end() - prefix_size, kStartCode.end(), prefix.begin());
  }
  if (const Result result = CheckRoom(prefix_size + unit.size())) return result;
  size_t offset = bytestream_.size();
  if (index < records_.size()) {
    offset = 0;
    // Client bytes counted in earlier records are stepped over as well. With sizes 124 and 30,
    // index 2 of a longer list starts at 154.
    for (size_t i = 0; i < index; ++i) offset += records_[i].output_size;
  } else {
    index = records_.size();
  }
  // A failure leaves the unit half written; the caller abandons it.
  const auto insert = [&](size_t at, std::span<const uint8_t> bytes, const char* what) {
    const Result result = CatchOutOfMemory([&] {
      bytestream_.insert(bytestream_.begin() + static_cast<ptrdiff_t>(at), bytes.begin(), bytes.end());
      return kOk;
    });
    if (result != kOk && codec_.logs_edit_failures) {
      QLOG_AT(logging::kError, 0, "", codec_.log_source, "EnqueNalUnit", "append(m_bytestream, %s) failed\n", what);
    }
    return result;
  };
  if (const Result result = insert(offset, std::span(prefix).first(prefix_size), "prefix, prefix_size")) return result;
  if (const Result result = insert(offset + prefix_size, unit, "buffer, size")) return result;
  // The record follows its bytes, so the list never names a NAL unit whose bytes failed to go in.
  return CatchOutOfMemory([&] {
    records_.insert(records_.begin() + static_cast<ptrdiff_t>(index), record);
    return kOk;
  });
}

// Appends the client's bytes as they are, with no prefix, so they must bring their own framing. An
// empty client unit succeeds and writes nothing, and written stays 0 on failure.
template <class Nalu>
Result NalStreamReader<Nalu>::PutClientUnit(size_t& written) {
  const std::span<const uint8_t> unit = client_unit();
  written = 0;
  if (unit.empty()) return kOk;
  if (const Result result = CheckRoom(unit.size())) return result;
  const Result result = CatchOutOfMemory([&] {
    bytestream_.insert(bytestream_.end(), unit.begin(), unit.end());
    written = unit.size();
    return kOk;
  });
  if (result != kOk && codec_.logs_edit_failures) {
    QLOG_AT(logging::kError, 0, "", codec_.log_source, "StreamEditorPut",
            "append(m_bytestream, m_stream_editor.buffer, m_stream_editor.size) failed\n");
  }
  return result;
}

template <class Nalu>
void NalStreamReader<Nalu>::EndUnit() {
  bytestream_.clear();
  records_.clear();
  // Clearing keeps the memory for the next unit; only an unusually large buffer is given back.
  if (bytestream_.capacity() > kKeptCapacity) bytestream_.shrink_to_fit();
  if (records_.capacity() * sizeof(Nalu) > kKeptCapacity) records_.shrink_to_fit();
  carried_insert_size_ = 0;
  // Without a slice the times stay, as they still belong to the unit to come. With one, times of
  // 100 and 133 become 133 and none.
  if (std::exchange(has_slice_, false)) {
    unit_time_ = std::exchange(next_unit_time_, no_time());
    OnNextUnit();
  }
  ForgetPicture();
}

// Leaves both times alone, unlike EndUnit: the slice still to come belongs to the same unit.
template <class Nalu>
void NalStreamReader<Nalu>::RestartUnit() {
  bytestream_.clear();
  records_.clear();
  carried_insert_size_ = 0;
  ForgetPicture();
}

// Uses start codes even when the output is length-prefixed.
template <class Nalu>
void NalStreamReader<Nalu>::AppendCsd(std::vector<uint8_t>& buffer, std::span<const uint8_t> unit) {
  buffer.insert(buffer.end(), kStartCode.begin(), kStartCode.end());
  buffer.insert(buffer.end(), unit.begin(), unit.end());
}

// Records are visited in stream order, so the last pic_struct present sets the mode. The parity of
// the count comes last because it only fills in an order that none of them gave.
template <class Nalu>
void NalStreamReader<Nalu>::ApplyTiming(PictureInfo& picture, bool order_known) const {
  for (const Nalu& record : records_) {
    if (record.pic_struct_present) ApplyPicStruct(record.pic_struct, codec_.max_pic_struct, picture);
  }
  OrderFieldsByCount(picture, order_known);
}

// Cuts one chunk into NAL units. Bytes too few for a length field at the end are ignored: with
// 4-byte lengths, 00 00 00 02 AA BB 00 yields one unit of two bytes and drops the last byte. The
// position advances by the whole chunk up front, even if cutting then fails.
template <class Nalu>
Result NalStreamReader<Nalu>::CutLengthPrefixed(std::span<const uint8_t> bytes, int64_t time) {
  const uint32_t length_size = input_length_size();
  const uint64_t start = std::exchange(input_position_, input_position_ + bytes.size());
  for (size_t offset = 0; bytes.size() - offset >= length_size;) {
    uint64_t size = 0;
    for (uint32_t i = 0; i < length_size; ++i) size = size << 8 | bytes[offset + i];
    nal_position_ = start + offset;
    offset += length_size;
    // Compared with the bytes left rather than added to the offset, so a huge length cannot
    // overflow.
    if (size > bytes.size() - offset) {
      QLOG_AT(logging::kError, 0, "", codec_.log_source, "PutData",
              "NAL unit of %llu bytes runs past the end of the chunk, %zu bytes later\n",
              static_cast<unsigned long long>(size), bytes.size() - offset);
      return kBadData;
    }
    if (size == 0) continue;
    // The fixed prefix length of 4 gives start code output the long form, whatever the length
    // size. The exchange gives the chunk's time to its first non-empty NAL unit alone.
    const Result result = OnNalUnit(bytes.subspan(offset, size), 4, std::exchange(time, no_time()));
    if (IsFailure(result)) return result;
    offset += size;
  }
  return kOk;
}

template <class Nalu>
Result NalStreamReader<Nalu>::SetCodecConfig(std::span<const uint8_t> bytes) {
  // Refused while output is being collected, because parsing can change the parameter sets that
  // this unit relies on.
  if (!bytestream_.empty()) return kNotAvailable;
  const Result result = config_.Parse(ReadContext(bytes));
  // Called on failure too, since the codec must then notice that its stored sets may be gone.
  OnConfiguration(result == kOk);
  if (result != kOk) return result;
  // Replaces a length size set earlier by parameter; a later parameter replaces this one in turn.
  input_length_size_ = config_length_size_minus1() + 1U;
  return kOk;
}

// Serializes the live configuration after changing its length size and flags for the moment, then
// restores both, as well as the current record, before looking at the result. An early return in
// between would leave the changes in place. The answer refers to config_bytes_, which the next
// query overwrites.
template <class Nalu>
Result NalStreamReader<Nalu>::GetCodecConfig(uint64_t& first, uint64_t& second, std::optional<uint32_t> length_size) {
  const Nalu current = current_record();
  uint8_t& length_size_minus1 = config_length_size_minus1();
  const uint8_t kept_length_size_minus1 = length_size_minus1;
  // The field holds the size less one, so an output length of 4 is written as 3.
  if (length_size) length_size_minus1 = static_cast<uint8_t>(*length_size - 1);
  // The record, whichever form the configuration came in.
  const uint32_t kept_flags = std::exchange(config_.flags, config_.flags & ~CodecConfig::kWrapped);
  config_bytes_.clear();
  const Result result = config_.Serialize(config_bytes_, codec_.raw_format);
  config_.flags = kept_flags;
  length_size_minus1 = kept_length_size_minus1;
  current_record() = current;
  if (result != kOk || config_bytes_.empty()) return kNotAvailable;
  return AnswerObject(first, second, config_bytes_.data(), config_bytes_.size());
}

template <class Nalu>
Result NalStreamReader<Nalu>::SetParamI32(uint32_t id, uint32_t value) {
  switch (id) {
    case SR_PARAM_INPUT_LENGTH_PREFIXED:
      return Keep(input_length_prefixed_, value != 0);
    case SR_PARAM_INPUT_LENGTH_SIZE:
      if (!IsLengthSize(value)) return kNullArgument;
      // Kept in the configuration as well, so that a record queried later states the same length
      // size.
      config_length_size_minus1() = static_cast<uint8_t>(value - 1);
      return Keep(input_length_size_, value);
    case SR_PARAM_OUTPUT_LENGTH_PREFIXED:
      return Keep(output_length_prefixed_, value != 0);
    case SR_PARAM_OUTPUT_LENGTH_SIZE:
      return IsLengthSize(value) ? Keep(output_length_size_, value) : kNullArgument;
    case SR_PARAM_BITSTREAM_FIX:
      // Only warns: the value is kept whole, and fix() tests its bits.
      if (value & ~(BITSTREAM_FIX_AUD_RESTART | BITSTREAM_FIX_RESERVED)) {
        QLOG_AT(logging::kWarning, 0, "", codec_.log_source, "SetParamI32",
                "Not all BITSTREAM_FIX_* modes implemented yet");
      }
      return Keep(bitstream_fix_, value);
    case SR_PARAM_CSD_MODE:
      return Keep(csd_mode_, value);
    default:
      return VideoReader::SetParamI32(id, value);
  }
}

template <class Nalu>
Result NalStreamReader<Nalu>::SetParamI64(uint32_t id, uint64_t value) {
  if (id != SR_PARAM_POSITION) return VideoReader::SetParamI64(id, value);
  // Both counters are set, so the position holds whichever form the input takes.
  AnnexBSetPosition(splitter_.get(), value);
  return Keep(input_position_, value);
}

template <class Nalu>
Result NalStreamReader<Nalu>::SetParamPair(uint32_t id, uint64_t first, uint64_t second) {
  if (id != SR_PARAM_CODEC_CONFIG) return VideoReader::SetParamPair(id, first, second);
  if (first == 0 || second == 0) return kNullArgument;
  return SetCodecConfig(BytesFromParam(first, second));
}

template <class Nalu>
Result NalStreamReader<Nalu>::GetParamI32(uint32_t id, uint32_t& value) {
  switch (id) {
    case SR_PARAM_FORMAT:
      // The format follows the framing of the input, not that of the output.
      return Answer(value, input_length_prefixed_ ? codec_.raw_format : codec_.format);
    case SR_PARAM_INPUT_LENGTH_PREFIXED:
      return Answer(value, input_length_prefixed_);
    case SR_PARAM_INPUT_LENGTH_SIZE:
      return Answer(value, input_length_size_);
    case SR_PARAM_OUTPUT_LENGTH_PREFIXED:
      return Answer(value, output_length_prefixed_);
    case SR_PARAM_OUTPUT_LENGTH_SIZE:
      return Answer(value, output_length_size_);
    case SR_PARAM_BITSTREAM_FIX:
      return Answer(value, bitstream_fix_);
    case SR_PARAM_CSD_MODE:
      return Answer(value, static_cast<uint32_t>(csd_mode_));
    default:
      return VideoReader::GetParamI32(id, value);
  }
}

template <class Nalu>
Result NalStreamReader<Nalu>::GetParamI64(uint32_t id, uint64_t& value) {
  // Answers with the position of the delivered unit, so a position just set does not read back
  // here.
  return id == SR_PARAM_POSITION ? Answer(value, delivered_position_) : VideoReader::GetParamI64(id, value);
}

template <class Nalu>
Result NalStreamReader<Nalu>::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  switch (id) {
    case SR_PARAM_CODEC_CONFIG:
      return GetCodecConfig(first, second, std::nullopt);
    case SR_PARAM_CODEC_CONFIG_OUTPUT:
      // Same record, but stating the length size of the output, for a decoder fed with what this
      // reader writes.
      return GetCodecConfig(first, second, output_length_size_);
    default:
      return VideoReader::GetParamPair(id, first, second);
  }
}

// The member definitions live in this source file, so another record type needs its own
// instantiation here to link.
template class NalStreamReader<avc_nalu>;
template class NalStreamReader<hevc_nalu>;

}  // namespace bitstream
