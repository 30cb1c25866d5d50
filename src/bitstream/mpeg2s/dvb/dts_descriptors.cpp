/*
 * Lays out the DTS family of descriptors, most of which are packed bit fields followed by free
 * bytes up to the end. The DTS-HD one is built from optional substream records: a table ties each
 * record to its flag, and both Syntax and the comparison walk that table, so they agree on which
 * records count. Each record carries its own length and a list of assets, and the static functions
 * run a single record through a pass of the chosen kind.
 */
#include "bitstream/mpeg2s/dvb/dts_descriptors.h"

namespace bitstream {
namespace {

// One row joins a flag and its record through member pointers, with the names under which a pass
// shows them.
struct Substream {
  const char* flag_name;
  uint8_t DtsHdDescriptor::*flag;
  const char* info_name;
  DtsHdDescriptor::SubstreamInfo DtsHdDescriptor::*info;
};

// The order of the rows is the wire order, for the flags and again for the records, so rows must
// not be rearranged.
constexpr Substream kSubstreams[] = {
    {"substream_core_flag", &DtsHdDescriptor::substream_core_flag, "substream_info_core",
     &DtsHdDescriptor::substream_info_core},
    {"substream_0_flag", &DtsHdDescriptor::substream_0_flag, "substream_info_0", &DtsHdDescriptor::substream_info_0},
    {"substream_1_flag", &DtsHdDescriptor::substream_1_flag, "substream_info_1", &DtsHdDescriptor::substream_info_1},
    {"substream_2_flag", &DtsHdDescriptor::substream_2_flag, "substream_info_2", &DtsHdDescriptor::substream_info_2},
    {"substream_3_flag", &DtsHdDescriptor::substream_3_flag, "substream_info_3", &DtsHdDescriptor::substream_info_3},
};

// The four public functions for one record differ only in the kind they pass here.
Result RunSubstreamInfo(Pass::Kind kind, BitstreamContext& context, DtsHdDescriptor::SubstreamInfo& info) {
  Pass s(kind, context);
  s.Nested(info);
  return s.result();
}

}  // namespace

void DtsDescriptor::Syntax(Pass& s) {
  // The fields down to extended_surround_flag add up to 40 bits, and no field before the last ends
  // on a byte boundary. A changed width would shift all that follows.
  s.Bits(4, FIELD(sample_rate_code));
  s.Bits(6, FIELD(bit_rate_code));
  s.Bits(7, FIELD(nblks));
  s.Bits(14, FIELD(fsize));
  s.Bits(6, FIELD(surround_mode));
  s.Bits(1, FIELD(lfe_flag));
  s.Bits(2, FIELD(extended_surround_flag));
  s.Rest(FIELD(additional_info_byte));
}

// Only one of the two rate members receives the rate; the other stays 0.
DtsHdDescriptor::AssetInfo::AssetInfo(uint8_t construction, uint8_t vbr, uint8_t scaled, uint8_t has_type,
                                      uint8_t has_language, uint16_t rate, uint8_t type, uint32_t language)
    : asset_construction(construction),
      vbr_flag(vbr),
      post_encode_br_scaling_flag(scaled),
      component_type_flag(has_type),
      language_code_flag(has_language),
      component_type(type),
      ISO_639_language_code(language) {
  (scaled == 1 ? bit_rate_scaled : bit_rate) = rate;
}

// Takes 3 bytes at least; the component type adds 1 and the language 3, so 7 at most.
void DtsHdDescriptor::AssetInfo::Syntax(Pass& s) {
  s.Bits(5, FIELD(asset_construction));
  s.Bits(1, FIELD(vbr_flag));
  s.Bits(1, FIELD(post_encode_br_scaling_flag));
  s.Bits(1, FIELD(component_type_flag));
  s.Bits(1, FIELD(language_code_flag));
  // Both forms are 13 bits wide, so the choice changes the member used but not the place of later
  // fields.
  if (post_encode_br_scaling_flag == 1) {
    s.Bits(13, FIELD(bit_rate_scaled));
  } else {
    s.Bits(13, FIELD(bit_rate));
  }
  s.Reserved(2);
  if (component_type_flag == 1) s.Bits(8, FIELD(component_type));
  if (language_code_flag == 1) s.Bits(24, FIELD(ISO_639_language_code));
}

void DtsHdDescriptor::SubstreamInfo::Syntax(Pass& s) {
  // Counts the bytes after itself: 2 fixed bytes and a single 3-byte asset give 5.
  const Pass::Region body = s.Length(8, FIELD(substream_length));
  // The final 1 is the offset of the count: a stored 0 means one asset and 7 means eight. The
  // count is taken here but used only after the fields between it and the list.
  const Extent assets = s.Count(3, FIELD(num_assets), asset_info, 1);
  s.Bits(5, FIELD(channel_count));
  s.Bits(1, FIELD(lfe_flag));
  s.Bits(4, FIELD(sampling_frequency));
  s.Bits(1, FIELD(sample_resolution));
  s.Reserved(2);
  s.List(FIELD(asset_info), assets, {.item = "asset"});
}

Result DtsHdDescriptor::ReadSubstreamInfo(BitstreamContext& context, SubstreamInfo& info) {
  return RunSubstreamInfo(Pass::kRead, context, info);
}

Result DtsHdDescriptor::WriteSubstreamInfo(BitstreamContext& context, SubstreamInfo& info) {
  return RunSubstreamInfo(Pass::kWrite, context, info);
}

Result DtsHdDescriptor::MeasureSubstreamInfo(BitstreamContext& context, SubstreamInfo& info) {
  return RunSubstreamInfo(Pass::kMeasure, context, info);
}

Result DtsHdDescriptor::VisitSubstreamInfo(BitstreamContext& context, SubstreamInfo& info) {
  return RunSubstreamInfo(Pass::kVisit, context, info);
}

void DtsHdDescriptor::Syntax(Pass& s) {
  // All five flags come before the first record; with the three reserved bits they fill one byte.
  for (const Substream& substream : kSubstreams) s.Bits(1, substream.flag_name, this->*substream.flag);
  s.Reserved(3);
  // A second walk over the table, since the records follow the whole flag byte. Flags 1,0,1,0,0
  // bring the core record and then substream_info_1.
  for (const Substream& substream : kSubstreams) {
    if (this->*substream.flag != 1) continue;
    // Stays open to the end of the turn, so the record is nested under its own name.
    const auto group = s.Group(substream.info_name);
    s.Nested(this->*substream.info);
  }
  s.Rest(FIELD(additional_info_byte));
}

bool DtsHdDescriptor::operator==(const DtsHdDescriptor& other) const {
  if (!DescriptorOf::operator==(other)) return false;
  for (const Substream& substream : kSubstreams) {
    if (this->*substream.flag != other.*substream.flag) return false;
    // A record whose flag is not 1 is not on the wire, so old content in it does not make two
    // descriptors differ.
    if (this->*substream.flag == 1 && this->*substream.info != other.*substream.info) return false;
  }
  return additional_info_byte == other.additional_info_byte;
}

void DtsNeuralDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(config_id));
  s.Rest(FIELD(additional_info_byte));
}

void DtsUhdDescriptor::Syntax(Pass& s) {
  // Five fields share 16 bits: 6+2 in the first byte and 3+2+3 in the second. The bytes after them
  // go to codec_selector_byte.
  s.Bits(6, FIELD(decoder_profile_code));
  s.Bits(2, FIELD(frame_duration_code));
  s.Bits(3, FIELD(max_payload_code));
  s.Bits(2, FIELD(DTS_reserved));
  s.Bits(3, FIELD(stream_index));
  s.Rest(FIELD(codec_selector_byte));
}

}  // namespace bitstream
