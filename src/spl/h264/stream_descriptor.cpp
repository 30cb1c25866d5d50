#include "spl/h264/stream_descriptor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/start_code.h"
#include "spl/frame/start_code_parser.h"
#include "spl/h264/annex_b.h"
#include "spl/h264/parser.h"
#include "spl/h264/sei.h"
#include "spl/mpeg4/decoder_specific_info.h"

namespace SPL_H264 {
namespace {

/// `kNalUnspecified` for a malformed header.
uint8_t TypeOf(const NalUnitCursor& unit) {
  H264HdrNU header;
  return header.Parse(unit.data(), unit.size()) ? header.nal_unit_type : uint8_t{kNalUnspecified};
}

/// How many units with a malformed header the search for pictures behind one set of parameter sets passes over, as a
/// decoder passes over what a bit error spoilt, before it gives up those parameter sets. Not more: the slices of MPEG-2
/// video can pass for an SPS, a PPS and H.264 slices, and their picture and extension start codes are such headers.
constexpr int kMalformedUnitsPassed = 1;

/// Whether the unit, whose header is malformed, is passed over: when some may still be, and the unit stands alone, as
/// one that a bit error spoilt does. The unit behind it may be still to come.
bool PassOver(const NalUnitCursor& unit, int& malformed_left) {
  NalUnitCursor next = unit;
  if (malformed_left == 0 || (next.Next() && TypeOf(next) == kNalUnspecified)) return false;
  --malformed_left;
  return true;
}

/// Moves on to the next unit with a sound header, but by three units at most.
bool SkipToValidUnit(NalUnitCursor& unit) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!unit.Next()) return false;
    if (TypeOf(unit) != kNalUnspecified) break;
  }
  return true;
}

/// The unit's NAL header and payload.
std::span<const uint8_t> NalBytesOf(const NalUnitCursor& unit) {
  const uint32_t start_code = StartCodeLength(unit.data(), unit.size());
  return {unit.data() + start_code, BytesInNalUnit(unit.data() + start_code, unit.size() - start_code)};
}

/// Differs between pictures, and is odd for second fields.
uint32_t OrderValue(const H264HdrSlice& slice) {
  return slice.pic_order_cnt_type == 2 ? 2 * slice.frame_num : slice.pic_order_cnt_lsb;
}

bool AppendWithLength(std::vector<uint8_t>& bytes, std::span<const uint8_t> nal, uint32_t length_size) {
  if (length_size > 4 || uint64_t{nal.size()} >> 8 * length_size != 0) return false;
  for (uint32_t i = length_size; i-- > 0;) bytes.push_back(static_cast<uint8_t>(nal.size() >> 8 * i));
  bytes.insert(bytes.end(), nal.begin(), nal.end());
  return true;
}

}  // namespace

bool H264StreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool final, bool require_matching_sps) {
  SetProbeEndBeforeTail(data, size);
  sps.Reset();
  pps.Reset();
  slice.Reset();

  // Parameter sets that a bit error has spoilt may still parse, but a stream repeats them: where the sets held give
  // way, the bytes before are of no further use, and a later SPS may take their place in this probe or the next.
  for (const uint8_t* from = data;;) {
    interlaced = false;
    top_field_first = true;
    NalUnitCursor unit(from, size - static_cast<uint32_t>(from - data));
    std::span<const uint8_t> sps_bytes;
    if (!FindParameterSets(unit, require_matching_sps, sps_bytes)) return false;
    const Search search = FindPictures(unit, final, require_matching_sps, sps_bytes);
    if (search == Search::kFound) {
      nal_length_size = 0;
      return SetValid();
    }
    if (search == Search::kOutOfData) return false;
    from = unit.data();
    SetProbeEnd(from);
    if (search == Search::kRefused) return false;
  }
}

// Ends on the first unit behind the parameter sets.
uint32_t H264StreamDescriptor::ShortenSlices(uint8_t* data, uint32_t size, std::vector<Gap>& gaps) {
  // Kept at the end of a slice: the zeros of a 4-byte start code, or those of one that the next data complete.
  constexpr uint32_t kTailBytes = 4;
  // Less is not worth a move of what follows.
  constexpr uint32_t kLeastGap = 256;
  uint8_t* const end = data + size;
  uint8_t* kept = data;  // where the bytes that stay are moved to
  const auto keep = [&](const uint8_t* from, const uint8_t* to) {
    if (kept != from) std::memmove(kept, from, static_cast<size_t>(to - from));
    kept += to - from;
  };
  const uint8_t* unit = platform::FindStartCode(data, end);
  keep(data, unit);
  while (unit != end) {
    const uint8_t* const next = platform::FindStartCode(unit + SPL::kStartCodePrefixSize, end);
    const uint8_t* const header = unit + SPL::kStartCodePrefixSize;
    // forbidden_zero_bit 0 and nal_unit_type 1 or 5 (ISO/IEC 14496-10, 7.3.1)
    const bool slice = header < end && ((*header & 0x9F) == kNalSlice || (*header & 0x9F) == kNalIdrSlice);
    const ptrdiff_t length = next - header;
    if (slice && length > ptrdiff_t{kSliceHeadBytes + kTailBytes + kLeastGap}) {
      const uint8_t* const resume = next - kTailBytes;
      const uint8_t* cut = header + kSliceHeadBytes;
      // Inside a NAL unit no more than two zeros come in a row (7.4.1), but trailing zeros may run on.
      while (cut < resume && cut[-1] == 0) ++cut;
      keep(unit, cut);
      if (cut != resume) gaps.push_back({static_cast<uint32_t>(kept - data), static_cast<uint32_t>(resume - cut)});
      keep(resume, next);
    } else {
      keep(unit, next);
    }
    unit = next;
  }
  return static_cast<uint32_t>(kept - data);
}

bool H264StreamDescriptor::FindParameterSets(NalUnitCursor& unit, bool require_matching_sps,
                                             std::span<const uint8_t>& sps_bytes) {
  const uint8_t* start = nullptr;
  Search search = Search::kInterrupted;
  while (search == Search::kInterrupted && FindSps(unit, start)) {
    sps_bytes = NalBytesOf(unit);
    search = FindPps(unit, require_matching_sps);
  }
  if (search != Search::kFound || !unit.Next()) return false;

  if (TypeOf(unit) == kNalPps && !unit.Next()) return false;
  if (TrySei(unit) && !unit.Next()) return false;
  SetData(start, static_cast<uint32_t>(unit.data() - start));
  return true;
}

// `start` becomes the first unit to keep: the SPS, or a unit that leads up to it in the same access unit.
bool H264StreamDescriptor::FindSps(NalUnitCursor& unit, const uint8_t*& start) {
  while (unit.Next()) {
    const uint8_t type = TypeOf(unit);
    if (type == kNalSei || type == kNalPrefix || type == kNalSubsetSps) start = unit.data();
    if (type == kNalSlice || type == kNalIdrSlice || type == kNalAccessUnitDelimiter) start = nullptr;
    if (sps.Parse(unit.data(), unit.size())) {
      if (!start) start = unit.data();
      SetProbeEnd(unit.data());
      return true;
    }
  }
  return false;
}

H264StreamDescriptor::Search H264StreamDescriptor::FindPps(NalUnitCursor& unit, bool require_matching_sps) {
  while (unit.Next()) {
    if (pps.Parse(unit.data(), unit.size())) {
      if (!require_matching_sps || pps.seq_parameter_set_id == sps.seq_parameter_set_id) return Search::kFound;
    } else if (const uint8_t type = TypeOf(unit); type != kNalSps && type != kNalSubsetSps && !TrySei(unit)) {
      return Search::kInterrupted;
    }
  }
  return Search::kOutOfData;
}

// Refused at a unit header that no stream has, when strict and none more may be passed over. Interrupted at a later SPS
// where the one of `sps_bytes` has led to no picture yet, or differs from it: the one held was damaged, or the stream
// has changed.
H264StreamDescriptor::Search H264StreamDescriptor::FindPictures(NalUnitCursor& unit, bool final,
                                                                bool require_valid_headers,
                                                                std::span<const uint8_t> sps_bytes) {
  int malformed_left = kMalformedUnitsPassed;
  std::optional<uint32_t> previous_value;
  bool previous_was_i = false;
  bool i_seen = false;
  const auto at_end = [&] { return i_seen && final ? Search::kFound : Search::kOutOfData; };
  for (;;) {
    if (!TrySlice(unit)) {
      const uint8_t type = TypeOf(unit);
      if (require_valid_headers && type == kNalUnspecified && !PassOver(unit, malformed_left)) return Search::kRefused;
      const bool replaces = type == kNalSps && (!previous_value || !std::ranges::equal(NalBytesOf(unit), sps_bytes));
      if (replaces && H264HdrSeqParSet().Parse(unit.data(), unit.size())) return Search::kInterrupted;
      if (!SkipToValidUnit(unit)) return at_end();
      if (TypeOf(unit) == kNalUnspecified) malformed_left = 0;  // a run of them, which is no bit error
      continue;
    }
    const uint32_t value = OrderValue(slice);
    const bool is_i = slice.HasType(kSliceI);
    i_seen |= is_i;
    interlaced |= slice.field_pic_flag != 0;
    if (value % 2 != slice.bottom_field_flag) top_field_first = false;
    if (previous_value && ((is_i && previous_was_i) || value != *previous_value)) {
      interlaced |= value % 2 != *previous_value % 2;
      return Search::kFound;
    }
    previous_value = value;
    previous_was_i = is_i;
    if (!unit.Next()) return at_end();
  }
}

bool H264StreamDescriptor::TrySei(const NalUnitCursor& unit) {
  if (TypeOf(unit) != kNalSei) return false;
  H264HdrSEI sei;
  if (!sei.Parse(unit.data(), unit.size(), sps)) return false;
  ApplySEI(sei);
  return true;
}

bool H264StreamDescriptor::TrySlice(const NalUnitCursor& unit) {
  H264HdrSlice header;
  if (!header.Parse(unit.data(), unit.size(), sps, pps)) return false;
  slice = header;
  return true;
}

void H264StreamDescriptor::ApplySEI(const H264HdrSEI& sei) {
  if (!sei.HasPayloadType(kSeiPicTiming) || !sei.pic_timing.present) return;
  if (sei.pic_timing.pic_struct == H264PicTiming::kBottomThenTopField) top_field_first = false;
  if (sei.pic_timing.pic_struct != H264PicTiming::kFrame) interlaced = true;
}

bool H264StreamDescriptor::SetAVCDecoderConfig(const SPL_MPEG4::MPEG4ConfigAVCSpecific& config) {
  if (config.sequenceParameterSets.empty() || config.pictureParameterSets.empty()) return false;
  const std::span<const uint8_t> sps_nal = config.sequenceParameterSets.front();
  const std::span<const uint8_t> pps_nal = config.pictureParameterSets.front();
  const uint32_t length_size = config.lengthSizeMinusOne + 1;

  H264HdrSeqParSet new_sps;
  H264HdrPictParSet new_pps;
  std::vector<uint8_t> bytes;
  if (!new_sps.ParseNal(sps_nal.data(), static_cast<uint32_t>(sps_nal.size())) ||
      !new_pps.ParseNal(pps_nal.data(), static_cast<uint32_t>(pps_nal.size())) ||
      !AppendWithLength(bytes, sps_nal, length_size) || !AppendWithLength(bytes, pps_nal, length_size)) {
    return false;
  }
  sps = new_sps;
  pps = new_pps;
  nal_length_size = length_size;
  SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return SetValid();
}

}  // namespace SPL_H264
