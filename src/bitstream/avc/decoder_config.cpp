/*
 * Reads, measures and writes the record with one syntax function, which parses the embedded
 * parameter sets into the store or takes them from it. A measuring pass first builds the record
 * from the store and then notes the size of each set; the write that follows emits those sizes, so
 * both passes must get the same record and store. Reading also checks the record's claims against
 * the sets it carried.
 */
#include "bitstream/avc/decoder_config.h"

#include <algorithm>

#include "bitstream/avc/levels.h"
#include "bitstream/common/fixed_bits.h"

namespace bitstream {
namespace {

constexpr uint8_t kConstraintFlagsMask = 0xFC;

// The first flag lands in the top bit: flags 0 and 1 alone give 0xC0. The two lowest bits stay
// zero, as in the mask.
uint8_t ConstraintFlags(const avc_sps& sps) {
  return static_cast<uint8_t>(sps.constraint_set0_flag << 7 | sps.constraint_set1_flag << 6 |
                              sps.constraint_set2_flag << 5 | sps.constraint_set3_flag << 4 |
                              sps.constraint_set4_flag << 3 | sps.constraint_set5_flag << 2);
}

/// Orders values of level_idc: 9, level 1b, lies just below 11.
int LevelRank(uint8_t level_idc) { return level_idc == kAvcLevel1b ? 2 * kAvcLevel11 - 1 : 2 * level_idc; }

bool HasExtensionPart(uint8_t profile) {
  return profile != kAvcBaseline && profile != kAvcMain && profile != kAvcExtended;
}

/// Lists the stored sets; false when there are more than `limit`.
template <class Sets, size_t kCount>
bool ListIds(const Sets& sets, size_t limit, std::array<uint32_t, kCount>& ids, uint8_t& count) {
  for (uint32_t id = 0; id < kCount; ++id) {
    if (!sets[id]) continue;
    if (count == limit) return false;
    ids[count++] = id;
  }
  return true;
}

/// One of the record's three lists of parameter sets.
struct UnitList {
  const char* type_name;
  uint8_t type;
  const char* length_name;
  std::span<uint16_t> lengths;
  std::span<const uint32_t> ids;
};

void ReadUnit(CodecPass& s, const UnitList& list, uint16_t length, avc_headers* h) {
  SYNTAX_REQUIRE_THAT(s, length != 0, kBadData, "%s[i](%u) != 0(%u)", list.length_name, length, 0);
  if (!s.ok()) return;
  // A length beyond the end is cut to the bytes left, since `first` must not exceed the span.
  const auto unit = RemainingBytes(s.context()).first(std::min<size_t>(length, BytesLeft(s.context())));
  s.Fail(avc_parameter_set_parse(unit, *h));
  SYNTAX_REQUIRE_THAT(s, h->active.nalu.nal_unit_type == list.type, kBadData,
                      "h->active.nalu.nal_unit_type(%u) == %s(%u)", h->active.nalu.nal_unit_type, list.type_name,
                      list.type);
  // The parse ran on a context of its own, so the cursor has to step over the unit here.
  s.context().cursor += unit.size();
}

void Units(CodecPass& s, uint8_t count, const UnitList& list, avc_headers* h) {
  constexpr uint32_t kNoStartCode = 0;
  for (size_t i : s.Each(count, list.lengths)) {
    s.Bits(16, list.length_name, list.lengths[i]);
    switch (s.mode()) {
      case CodecPass::Mode::kRead:
        ReadUnit(s, list, list.lengths[i], h);
        break;
      case CodecPass::Mode::kMeasure:
        s.Fail(avc_decoder_config_nalu_size(s.context(), *h, list.type, list.ids[i], kNoStartCode));
        // The 16-bit length field cannot hold more: 65536 would be stored as 0. The write pass
        // takes the length from here, as it emits it ahead of the unit.
        if (s.Ensure(h->active.nalu_size <= UINT16_MAX)) list.lengths[i] = static_cast<uint16_t>(h->active.nalu_size);
        break;
      case CodecPass::Mode::kWrite:
        s.Fail(avc_decoder_config_nalu_write(s.context(), *h, list.type, list.ids[i], kNoStartCode));
        break;
    }
  }
}

void ExtensionPart(CodecPass& s, avc_decoder_config* c, avc_headers* h) {
  ReservedOnes(s, 6);
  s.Bits(2, FIELD(c->chroma_format));
  ReservedOnes(s, 5);
  s.Bits(3, FIELD(c->bit_depth_luma_minus8));
  ReservedOnes(s, 5);
  s.Bits(3, FIELD(c->bit_depth_chroma_minus8));
  s.Bits(8, FIELD(c->numOfSequenceParameterSetExt));
  // The count field goes up to 255, but the arrays have only this many entries.
  SYNTAX_REQUIRE(s, c->numOfSequenceParameterSetExt, <, AVC_SEQ_PARAMETER_SET_COUNT);
  Units(s, c->numOfSequenceParameterSetExt,
        {FIELD(AVC_NALU_SPS_EX), FIELD(c->sequenceParameterSetExtLength), c->sps_ext_id}, h);
}

}  // namespace

void decoder_config_OP(CodecPass& s, avc_decoder_config* c, avc_headers* h) {
  const CodecPass::Scope scope(s, __func__);
  if (!s.Ensure(h != nullptr, kNullArgument)) return;
  // A write does neither: building again would wipe the lengths that the measuring pass stored.
  if (s.reading()) {
    *c = {};
    avc_headers_free(*h);
  } else if (s.measuring()) {
    s.Fail(avc_decoder_config_build(c, h));
  }

  // Not kept in the record: a write emits this 1, and a read replaces it before the check.
  uint8_t configurationVersion = 1;
  s.Bits(8, FIELD(configurationVersion));
  SYNTAX_REQUIRE(s, configurationVersion, ==, 1);
  s.Bits(8, FIELD(c->AVCProfileIndication));
  s.Bits(8, FIELD(c->profile_compatibility));
  s.Bits(8, FIELD(c->AVCLevelIndication));
  ReservedOnes(s, 6);
  s.Bits(2, FIELD(c->lengthSizeMinusOne));
  SYNTAX_REQUIRE(s, c->lengthSizeMinusOne, !=, 2);
  ReservedOnes(s, 3);
  s.Bits(5, FIELD(c->numOfSequenceParameterSets));
  Units(s, c->numOfSequenceParameterSets, {FIELD(AVC_NALU_SPS), FIELD(c->sequenceParameterSetLength), c->sps_id}, h);
  s.Bits(8, FIELD(c->numOfPictureParameterSets));
  Units(s, c->numOfPictureParameterSets, {FIELD(AVC_NALU_PPS), FIELD(c->pictureParameterSetLength), c->pps_id}, h);
  if (HasExtensionPart(c->AVCProfileIndication)) {
    // Such a read succeeds and leaves `complete` at 0, which tells it from one that got to the
    // end.
    if (s.reading() && BitsLeft(s.context()) == 0) return;
    ExtensionPart(s, c, h);
  }
  if (s.checking()) c->complete = 1;
}

Result avc_decoder_config_read(BitstreamContext& context, avc_decoder_config* config, avc_headers* store) {
  if (const Result result = decoder_config_OP_READ(context, config, store)) return result;
  // A record without sequence sets has nothing to contradict; otherwise at least one set must
  // share its profile.
  bool described = config->numOfSequenceParameterSets == 0;
  for (const auto& sps : store->sps_array) {
    if (!sps || sps->profile_idc != config->AVCProfileIndication) continue;
    // Only a flag that the record sets and the sequence set lacks counts: 0xC0 against 0x40 leaves
    // 0x80 and fails, while 0x40 against 0xC0 leaves nothing.
    const bool claims_more = config->profile_compatibility & kConstraintFlagsMask & ~ConstraintFlags(*sps);
    if (claims_more || LevelRank(config->AVCLevelIndication) < LevelRank(sps->level_idc)) return kInconsistent;
    described = true;
  }
  return described ? kOk : kInconsistent;
}

Result avc_decoder_config_build(avc_decoder_config* config, const avc_headers* store) {
  constexpr size_t kMaxSps = 31;
  constexpr size_t kMaxPps = 255;
  if (!store) return kNullArgument;
  *config = {.lengthSizeMinusOne = config->lengthSizeMinusOne};
  if (!ListIds(store->sps_array, kMaxSps, config->sps_id, config->numOfSequenceParameterSets) ||
      !ListIds(store->pps_array, kMaxPps, config->pps_id, config->numOfPictureParameterSets)) {
    return kBadData;
  }
  // With no active set and nothing stored, `sps_id[0]` is still 0 and slot 0 is empty, so the
  // result is null.
  const avc_sps* reference = store->active.sps ? store->active.sps : store->sps_array[config->sps_id[0]].get();
  if (!reference) return kNullArgument;

  config->AVCProfileIndication = reference->profile_idc;
  // Starts with all flags, and each set strikes those it lacks: 0xC0 and 0x40 leave 0x40. The
  // record then claims no flag that `avc_decoder_config_read` would refuse.
  config->profile_compatibility = kConstraintFlagsMask;
  for (const auto& sps : store->sps_array) {
    if (!sps) continue;
    config->profile_compatibility &= ConstraintFlags(*sps);
    // `LevelRank` only orders; the level itself is returned. Level 9 ranks 21 and beats 10, which
    // ranks 20.
    config->AVCLevelIndication = std::ranges::max(config->AVCLevelIndication, sps->level_idc, {}, LevelRank);
  }
  if (HasExtensionPart(reference->profile_idc)) {
    config->chroma_format = static_cast<uint8_t>(reference->chroma_format_idc);
    config->bit_depth_luma_minus8 = static_cast<uint8_t>(reference->bit_depth_luma_minus8);
    config->bit_depth_chroma_minus8 = static_cast<uint8_t>(reference->bit_depth_chroma_minus8);
    if (!ListIds(store->sps_ext_array, kMaxSps, config->sps_ext_id, config->numOfSequenceParameterSetExt)) {
      return kBadData;
    }
  }
  config->complete = 1;
  return kOk;
}

}  // namespace bitstream
