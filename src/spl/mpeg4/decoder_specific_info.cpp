/*
 * Reads and writes the codec configuration inside an MPEG-4 DecoderSpecificInfo descriptor. Parse
 * picks the audio, AVC or generic form from the stream and object type, and WriteFields puts back
 * the form that was filled. The Syntax templates take a reader or a writer, so that one list of
 * fields serves both directions; parameter sets have an overload for each, since only reading
 * needs limits. Audio is written from its stored bytes when there are any, but AVC from its
 * fields.
 */
#include "spl/mpeg4/decoder_specific_info.h"

#include <algorithm>
#include <cstdint>

#include "logging/parser_log.h"
#include "spl/aac/sampling.h"

namespace SPL_MPEG4 {
namespace {

// Values of objectTypeIndication.
constexpr uint8_t kAvcObject = 0x21;
constexpr uint8_t kMpeg4AudioObject = 0x40;

constexpr size_t kMaxAudioConfigSize = 1024;
constexpr uint8_t kExplicitFrequency = 15;

/// All profiles but Baseline, Main and Extended.
bool MayHaveHighProfileFields(uint8_t profile) { return profile != 66 && profile != 77 && profile != 88; }

void ProfileSyntax(auto& s, auto& config) {
  s.Bits(8, config.configurationVersion);
  s.Bits(8, config.AVCProfileIndication);
  s.Bits(8, config.profile_compatibility);
  s.Bits(8, config.AVCLevelIndication);
}

// A record keeps at most this many parameter sets of each kind, each cut to this many bytes; the streams use only
// the first of each, and the others are read past.
constexpr size_t kMaxStoredSequenceParameterSets = 3;
constexpr size_t kMaxStoredPictureParameterSets = 32;
constexpr size_t kMaxStoredSetSize = 16384;

// Sets past `stored` are still taken, because the fields behind them can be found only by walking
// over each length. A set that is cut off ends the loop unsaved, and those before it stay. With a
// limit of 3, a record of 5 sets keeps the first 3.
void SetsSyntax(SPL::FieldReader& s, uint32_t count_width, MPEG4ConfigAVCSpecific::ParameterSets& sets,
                size_t stored = SIZE_MAX) {
  size_t count = 0;
  s.Bits(count_width, count);
  for (size_t index = 0; index < count; ++index) {
    size_t length = 0;
    s.Bits(16, length);
    const auto set = s.Take(length);
    if (s.Failed()) return;
    if (index < stored) sets.emplace_back(set.begin(), set.begin() + std::min(set.size(), kMaxStoredSetSize));
  }
}

void SetsSyntax(SPL::FieldWriter& s, uint32_t count_width, const MPEG4ConfigAVCSpecific::ParameterSets& sets) {
  s.Count(count_width, sets);
  for (const auto& set : sets) {
    s.Count(16, set);
    s.Bytes(set);
  }
}

void HighProfileSyntax(auto& s, auto& config) {
  s.Reserved(6);
  s.Bits(2, config.chroma_format);
  s.Reserved(5);
  s.Bits(3, config.bit_depth_luma_minus8);
  s.Reserved(5);
  s.Bits(3, config.bit_depth_chroma_minus8);
  SetsSyntax(s, 8, config.sequenceParameterSetExts);
}

// Wrong reserved bits are only logged, 0x3F being expected for 6 bits and 0x07 for 3; the parse
// goes on.
void ExpectOnes(SPL::FieldReader& reader, uint32_t width) {
  const uint32_t ones = (1U << width) - 1;
  uint32_t reserved = 0;
  reader.Bits(width, reserved);
  if (reserved != ones) PARSER_TRACE(L"MPEG4ConfigAVCSpecific::ReadConfig resv != 0x%02X", ones);
}

}  // namespace

void MPEG4ConfigAudioSpecific::ReadConfig(std::span<const uint8_t> bytes) {
  SPL::FieldReader reader(bytes);
  reader.Bits(5, audioObjectType);
  reader.Bits(4, samplingFrequencyIndex);
  // An index past the table gives 0 unless it is 15, which puts the rate itself in the next 24
  // bits. The bytes 0x11 0x90 read as object type 2, index 3 and channel configuration 2.
  samplingFrequency =
      samplingFrequencyIndex < SPL_AAC::kMpeg2SampleRateCount ? SPL_AAC::SampleRateOf(samplingFrequencyIndex) : 0;
  if (samplingFrequencyIndex == kExplicitFrequency) reader.Bits(24, samplingFrequency);
  reader.Bits(4, channelConfiguration);
  SetData(bytes.first(std::min(bytes.size(), kMaxAudioConfigSize)));
  valid = true;
}

void MPEG4ConfigAudioSpecific::WriteFields(SPL::FieldWriter& writer) const {
  // The stored bytes win, which keeps what follows the fields read above; changed fields take
  // effect only once `data` is cleared.
  if (!data.empty()) return writer.Bytes(data);
  writer.Bits(5, audioObjectType);
  const uint32_t index = SPL_AAC::IndexOfSampleRate(samplingFrequency);
  if (index < SPL_AAC::kMpeg2SampleRateCount) {
    writer.Bits(4, index);
  } else {
    writer.Bits(4, kExplicitFrequency);
    writer.Bits(24, samplingFrequency);
  }
  writer.Bits(4, channelConfiguration);
  // The fields take 13 bits, or 37 with an explicit rate, and are filled up to 2 or 5 bytes.
  writer.Align();
}

// `bytes` must not view this record's own `data`, which the reset releases before anything is
// read.
HRESULT MPEG4ConfigAVCSpecific::ReadConfig(std::span<const uint8_t> bytes) {
  *this = {};
  SetData(bytes);
  SPL::FieldReader reader(bytes);
  ProfileSyntax(reader, *this);
  ExpectOnes(reader, 6);
  reader.Bits(2, lengthSizeMinusOne);
  ExpectOnes(reader, 3);
  SetsSyntax(reader, 5, sequenceParameterSets, kMaxStoredSequenceParameterSets);
  // Picture parameter sets are of no use without a sequence parameter set.
  if (!sequenceParameterSets.empty() && !reader.Failed()) {
    SetsSyntax(reader, 8, pictureParameterSets, kMaxStoredPictureParameterSets);
  }
  if (reader.Failed()) return E_FAIL;

  // Missing fields are no error here: the record stays valid, and the flag keeps WriteFields from
  // adding them.
  if (!sequenceParameterSets.empty() && MayHaveHighProfileFields(AVCProfileIndication)) {
    HighProfileSyntax(reader, *this);
    has_high_profile_fields = !reader.Failed();
  }
  valid = true;
  return S_OK;
}

size_t MPEG4ConfigAVCSpecific::GetConfigSize() const {
  SPL::FieldWriter measure;
  WriteFields(measure);
  return measure.GetSize();
}

// Only the stored sets are counted and written, so a record that had more than were kept comes out
// shorter than it was read.
void MPEG4ConfigAVCSpecific::WriteFields(SPL::FieldWriter& writer) const {
  ProfileSyntax(writer, *this);
  writer.Reserved(6);
  writer.Bits(2, lengthSizeMinusOne);
  writer.Reserved(3);
  SetsSyntax(writer, 5, sequenceParameterSets);
  SetsSyntax(writer, 8, pictureParameterSets);
  if (has_high_profile_fields && MayHaveHighProfileFields(AVCProfileIndication)) HighProfileSyntax(writer, *this);
}

bool MPEG4DescriptorDecoderSpecificInfo::Parse(std::span<const uint8_t> data, size_t& consumed,
                                               uint8_t objectTypeIndication, uint8_t streamType) {
  return ParseFramed(kDecSpecificInfoTag, data, consumed, [&](std::span<const uint8_t> body) {
    *this = {};
    if (streamType == kAudioStream && objectTypeIndication == kMpeg4AudioObject) {
      audio.ReadConfig(body);
    } else if (streamType == kVisualStream && objectTypeIndication == kAvcObject) {
      avc.ReadConfig(body);
    } else {
      generic.SetData(body);
      generic.valid = true;
    }
    return SetValid();
  });
}

void MPEG4DescriptorDecoderSpecificInfo::WriteFields(SPL::FieldWriter& writer) const {
  WriteFramed(writer, kDecSpecificInfoTag, [this](SPL::FieldWriter& s) {
    if (audio.valid) audio.WriteFields(s);
    if (avc.valid) avc.WriteFields(s);
    // After Parse this is empty unless the generic form was chosen, so it needs no check of its
    // own.
    s.Bytes(generic.data);
  });
}

}  // namespace SPL_MPEG4
