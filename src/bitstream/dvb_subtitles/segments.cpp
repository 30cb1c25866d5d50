/*
 * Reads, measures and writes DVB subtitle segments with one function per payload, whose field
 * calls serve all three passes. A data field read goes segment by segment: the header picks an
 * empty payload record, a visitor fills it within the segment's bounds, the order of kinds is
 * checked, and the record moves into the display set under its page. Writing starts from a filled
 * segment and needs a measuring pass first, because that pass stores the `segment_length` that the
 * header then carries. The passes share one bitstream context, whose end is narrowed while a
 * payload is read and restored afterwards.
 */
#include "bitstream/dvb_subtitles/segments.h"

#include <utility>

namespace bitstream {
namespace {

/// Bits from the start of the buffer, in whichever pass.
uint64_t BitPos(const CodecPass& s) {
  // A measuring pass counts whole bytes in `size`, the other passes move a cursor. The loops only
  // use differences between two positions of the same pass.
  const BitstreamContext& c = s.context();
  if (s.measuring()) return c.size * 8 + c.bit_pos;
  return static_cast<uint64_t>(c.cursor - c.begin) * 8 + c.bit_pos;
}

/// The entries of a payload loop: a read takes one while fewer than `segment_length` bytes have passed since `start`.
template <class Entry>
void Entries(CodecPass& s, uint64_t start, uint16_t segment_length, std::vector<Entry>& entries, auto&& entry) {
  // Measuring and writing take their count from the vector, not from `segment_length`.
  if (!s.reading()) {
    for (Entry& e : entries) entry(e);
    return;
  }
  // The record may hold entries from an earlier read. An entry is added before its fields are
  // read, so one that fails halfway stays in the vector as the last.
  entries.clear();
  while (s.ok() && BitPos(s) - start < uint64_t{segment_length} * 8) entry(entries.emplace_back());
}

// The alternative chosen here decides which parser the visitor runs, so a new segment type needs a
// case here as well as an overload in `PayloadPass`. Types without a record get the empty
// alternative.
dvb_sub_segment::Payload NewPayload(uint8_t segment_type) {
  switch (segment_type) {
    case DvbSubSegmentType::kPageComposition:
      return dvb_sub_page_composition{};
    case DvbSubSegmentType::kRegionComposition:
      return dvb_sub_region_composition{};
    case DvbSubSegmentType::kClutDefinition:
      return dvb_sub_clut_definition{};
    case DvbSubSegmentType::kObjectData:
      return dvb_sub_object_data{};
    case DvbSubSegmentType::kDisplayDefinition:
      return dvb_sub_display_definition{};
    case DvbSubSegmentType::kAlternativeClut:
      return dvb_sub_alternative_clut{};
    default:
      return {};
  }
}

// Joins a segment's payload to its syntax function. It refers to the segment because several
// payloads need its `segment_length`, and the empty one needs its type.
struct PayloadPass {
  CodecPass& s;
  const dvb_sub_segment& seg;

  void operator()(std::monostate) const {
    // `DataField` lets this result pass, so disparity signalling does not end the reading of a
    // display set.
    if (seg.segment_type == DvbSubSegmentType::kDisparitySignalling && s.reading()) s.Fail(kNotImplemented);
    // A read passes over the rest of a segment in any case; stuffing is written as it is counted.
    if (seg.segment_type == DvbSubSegmentType::kStuffing && !s.reading()) {
      // For stuffing, `segment_length` is input: measuring counts that many bytes and so stores
      // the same number again.
      for (uint32_t i = 0; i < seg.segment_length; ++i) s.Reserved(8, 0xFF);
    }
  }
  void operator()(dvb_sub_page_composition& p) const { page_composition_segment_OP(s, seg.segment_length, &p); }
  void operator()(dvb_sub_region_composition& p) const { region_composition_segment_OP(s, seg.segment_length, &p); }
  void operator()(dvb_sub_clut_definition& p) const { CLUT_definition_segment_OP(s, seg.segment_length, &p); }
  void operator()(dvb_sub_object_data& p) const { object_data_segment_OP(s, seg.segment_length, &p); }
  void operator()(dvb_sub_display_definition& p) const { display_definition_segment_OP(s, &p); }
  void operator()(dvb_sub_alternative_clut& p) const { alternative_CLUT_segment_OP(s, seg.segment_length, &p); }
};

// The page matters only for CLUTs and objects, whose ancillary states rank after those of the
// composition page. All the composition page's objects thus come before the first ancillary CLUT.
dvb_sub_parse_state TargetState(uint8_t segment_type, bool ancillary) {
  switch (segment_type) {
    case DvbSubSegmentType::kDisplayDefinition:
      return PS_DDS;
    case DvbSubSegmentType::kPageComposition:
      return PS_PCS;
    case DvbSubSegmentType::kRegionComposition:
      return PS_RCS;
    case DvbSubSegmentType::kDisparitySignalling:
      return PS_DSS;
    case DvbSubSegmentType::kClutDefinition:
      return ancillary ? PS_CDS_ANCILLARY : PS_CDS;
    case DvbSubSegmentType::kAlternativeClut:
      return ancillary ? PS_ACS_ANCILLARY : PS_ACS;
    case DvbSubSegmentType::kObjectData:
      return ancillary ? PS_ODS_ANCILLARY : PS_ODS;
    case DvbSubSegmentType::kEndOfDisplaySet:
      return PS_EODSS;
    default:
      return PS_INVALID;  // Not ordered.
  }
}

/// Each kind follows those before it; a display definition, a page composition and disparity signalling come once.
void update_state(CodecPass& s, dvb_sub_parse_state& state, dvb_sub_parse_state target) {
  const CodecPass::Scope scope(s, __func__);
  if (target == PS_INVALID) return;
  // States that may not repeat. Region compositions, CLUTs and objects may come several times in a
  // row.
  const bool once = state == PS_DDS || state == PS_PCS || state == PS_DSS;
  // Relies on the numeric order of the enumerators. Kinds may be left out, so PS_PCS (2) to PS_ODS
  // (7) passes, while PS_ODS back to PS_CDS (5) fails.
  if (target < state || (target == state && once)) {
    SYNTAX_LOG(s, "Invalid state transiton: %s -> %s", dvb_sub_parse_state_name(state),
               dvb_sub_parse_state_name(target));
    s.Fail(kInconsistent);
    return;
  }
  state = target;
}

// At most one of these tests matches, so the payload is moved from once. An empty payload matches
// none and leaves the set as it was.
void Store(dvb_sub_display_set& set, dvb_sub_page_segments& page, dvb_sub_segment::Payload& payload) {
  if (auto* p = std::get_if<dvb_sub_page_composition>(&payload)) set.page_composition = std::move(*p);
  if (auto* p = std::get_if<dvb_sub_display_definition>(&payload)) set.display_definition = *p;
  if (auto* p = std::get_if<dvb_sub_region_composition>(&payload)) set.region_compositions.push_back(std::move(*p));
  if (auto* p = std::get_if<dvb_sub_clut_definition>(&payload)) page.CLUT_definitions.push_back(std::move(*p));
  if (auto* p = std::get_if<dvb_sub_alternative_clut>(&payload)) page.alternative_CLUTs.push_back(std::move(*p));
  if (auto* p = std::get_if<dvb_sub_object_data>(&payload)) page.objects.push_back(std::move(*p));
}

// What was stored before a failure stays in the set, so the result has to be checked before the
// set is used.
void DataField(CodecPass& s, dvb_sub_display_set* set) {
  const CodecPass::Scope scope(s, "dvb_sub_display_set_read");
  BitstreamContext& bs = s.context();
  uint8_t data_identifier = 0;
  s.Bits(8, FIELD(data_identifier));
  SYNTAX_REQUIRE(s, data_identifier, ==, 0x20);
  uint8_t subtitle_stream_id = 0;
  s.Bits(8, FIELD(subtitle_stream_id));
  SYNTAX_REQUIRE(s, subtitle_stream_id, ==, 0x00);

  dvb_sub_parse_state state = PS_START;
  // The end marker can stand where a segment would: it is looked for before each.
  while (s.ok() && BytesLeft(bs) > 0 && PeekBits(bs, 8) != kDvbSubEndMarker) {
    dvb_sub_segment seg;
    // The segment is read by an operation with its own result, on the same context. That lets
    // `kNotImplemented` be dropped here without failing the whole field, while other failures are
    // handed on.
    if (const Result result = subtitling_segment_OP_READ(bs, &seg); result != kOk && result != kNotImplemented) {
      s.Fail(result);
      return;
    }
    // Tested before the ancillary page, so when both ids are equal the segment counts as the
    // composition page's.
    const bool composition = !set->page_filter || seg.page_id == set->composition_page_id;
    if (!composition && seg.page_id != set->ancillary_page_id) continue;  // Another service's.
    // Segments of other pages have been skipped by now and do not affect the order.
    update_state(s, state, TargetState(seg.segment_type, !composition));
    Store(*set, composition ? set->composition_page : set->ancillary_page, seg.payload);
  }
  // Read also when the loop stopped for lack of bytes, which is how a missing end marker becomes a
  // failure.
  uint8_t end_of_PES_data_field_marker = 0;
  s.Bits(8, FIELD(end_of_PES_data_field_marker));
  SYNTAX_REQUIRE(s, end_of_PES_data_field_marker, ==, 0xff);
}

}  // namespace

const char* dvb_sub_parse_state_name(dvb_sub_parse_state state) {
  // In the order of the enumerators, which have no gaps: PS_PCS is 2 and its name stands at index
  // 3. A new state must be added at the same place in both.
  constexpr const char* kNames[] = {"PS_INVALID",       "PS_START",         "PS_DDS",  "PS_PCS", "PS_RCS",
                                    "PS_DSS",           "PS_CDS",           "PS_ACS",  "PS_ODS", "PS_CDS_ANCILLARY",
                                    "PS_ACS_ANCILLARY", "PS_ODS_ANCILLARY", "PS_EODSS"};
  // Widened before the addition, so that the largest 32-bit value does not overflow.
  const int64_t index = int64_t{state} + 1;
  return index >= 0 && index < static_cast<int64_t>(std::size(kNames)) ? kNames[index] : "";
}

void page_composition_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_page_composition* p) {
  // Taken before the first field, because `segment_length` counts the fixed fields too. They fill
  // 2 bytes and each region 6, so a length of 14 gives two regions, starting at bytes 2 and 8.
  const uint64_t start = BitPos(s);
  s.Bits(8, FIELD(p->page_time_out));
  s.Bits(4, FIELD(p->page_version_number));
  s.Bits(2, FIELD(p->page_state));
  s.Reserved(2, 0);
  Entries(s, start, segment_length, p->regions, [&](dvb_sub_page_composition::region& r) {
    s.Bits(8, FIELD(r.region_id));
    s.Reserved(8, 0);
    s.Bits(16, FIELD(r.region_horizontal_address));
    s.Bits(16, FIELD(r.region_vertical_address));
  });
}

void region_composition_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_region_composition* p) {
  const uint64_t start = BitPos(s);
  s.Bits(8, FIELD(p->region_id));
  s.Bits(4, FIELD(p->region_version_number));
  s.Bits(1, FIELD(p->region_fill_flag));
  s.Reserved(3, 0);
  s.Bits(16, FIELD(p->region_width));
  s.Bits(16, FIELD(p->region_height));
  s.Bits(3, FIELD(p->region_level_of_compatibility));
  s.Bits(3, FIELD(p->region_depth));
  s.Reserved(2, 0);
  s.Bits(8, FIELD(p->CLUT_id));
  // These names are spelled out because their hyphens cannot occur in a C++ identifier.
  s.Bits(8, "region_8-bit_pixel_code", p->region_8_bit_pixel_code);
  s.Bits(4, "region_4-bit_pixel-code", p->region_4_bit_pixel_code);
  s.Bits(2, "region_2-bit_pixel-code", p->region_2_bit_pixel_code);
  s.Reserved(2, 0);
  // An object takes 6 bytes, or 8 with its pixel codes, so the count cannot be had by division.
  // After 10 fixed bytes, a length of 24 holds one of each size.
  Entries(s, start, segment_length, p->objects, [&](dvb_sub_region_composition::object& o) {
    s.Bits(16, FIELD(o.object_id));
    s.Bits(2, FIELD(o.object_type));
    s.Bits(2, FIELD(o.object_provider_flag));
    s.Bits(12, FIELD(o.object_horizontal_position));
    s.Reserved(4, 0);
    s.Bits(12, FIELD(o.object_vertical_position));
    // The basic and composite character objects (EN 300 743, table 13).
    if (o.object_type == 1 || o.object_type == 2) {
      s.Bits(8, FIELD(o.foreground_pixel_code));
      s.Bits(8, FIELD(o.background_pixel_code));
    }
  });
}

void CLUT_definition_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_clut_definition* p) {
  const uint64_t start = BitPos(s);
  s.Bits(8, FIELD(p->CLUT_id));
  s.Bits(4, FIELD(p->CLUT_version_number));
  s.Reserved(4, 0);
  Entries(s, start, segment_length, p->entries, [&](dvb_sub_clut_definition::entry& e) {
    s.Bits(8, FIELD(e.CLUT_entry_id));
    s.Bits(1, "2-bit/entry_CLUT_flag", e.two_bit_entry_CLUT_flag);
    s.Bits(1, "4-bit/entry_CLUT_flag", e.four_bit_entry_CLUT_flag);
    s.Bits(1, "8-bit/entry_CLUT_flag", e.eight_bit_entry_CLUT_flag);
    s.Reserved(4, 0);
    s.Bits(1, FIELD(e.full_range_flag));
    // Must be known before the four values, as it sets their widths: an entry takes 6 bytes at
    // full range and 4 otherwise.
    const bool full = e.full_range_flag;
    s.Bits(full ? 8 : 6, FIELD(e.Y_value));
    // Cr precedes Cb in the stream, unlike in the record.
    s.Bits(full ? 8 : 4, FIELD(e.Cr_value));
    s.Bits(full ? 8 : 4, FIELD(e.Cb_value));
    s.Bits(full ? 8 : 2, FIELD(e.T_value));
  });
}

void object_data_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_object_data* p) {
  s.Bits(16, FIELD(p->object_id));
  s.Bits(4, FIELD(p->object_version_number));
  s.Bits(2, FIELD(p->object_coding_method));
  s.Bits(1, FIELD(p->non_modifying_colour_flag));
  s.Reserved(1, 0);
  switch (p->object_coding_method) {
    case DvbSubCoding::kPixels: {
      s.Bits(16, FIELD(p->top_field_data_block_length));
      s.Bits(16, FIELD(p->bottom_field_data_block_length));
      // Added as `size_t`, since two 16-bit lengths can exceed 16 bits.
      const size_t s_ = size_t{p->top_field_data_block_length} + p->bottom_field_data_block_length;
      // Wraps when the blocks are longer than the segment, and is refused as too large.
      const size_t stuffing_length = size_t{segment_length} - s_ - 7;
      // The 7 bytes are the object id, the flags byte and the two lengths. With blocks of 8 and 4
      // bytes, a length of 19 means no stuffing and 20 means one byte. Measuring and writing
      // depend on `segment_length` here too, so it must be set beforehand.
      SYNTAX_REQUIRE_THAT(s, stuffing_length <= 1, kBadData, "stuffing_length(%zu) <= 1(%zu)", stuffing_length,
                          size_t{1});
      SYNTAX_REQUIRE_THAT(s, s_ <= BytesLeft(s.context()), kBadData, "s_(%zu) <= bitstream_remaining_bytes(bs)(%zu)",
                          s_, BytesLeft(s.context()));
      // The lengths go out before the data, so a write needs data of exactly the size they
      // announce.
      s.Ensure(s.reading() || p->data.size() == s_);
      // An object without pixels ends here; whatever follows it in the segment is passed over.
      if (s_ == 0 && s.reading()) return;
      s.Bytes(s_, p->data);
      if (stuffing_length == 1) {
        uint8_t stuff_bits = 0;
        s.Bits(8, FIELD(stuff_bits));
        SYNTAX_REQUIRE(s, stuff_bits, ==, 0x00);
      }
      return;
    }
    case DvbSubCoding::kCharacters:
      s.Bits(8, FIELD(p->number_of_codes));
      // The count comes from `number_of_codes`, not from the segment's length. When a whole
      // segment is read, bytes after the last code are skipped.
      for (size_t i : s.Each(p->number_of_codes, p->character_code, 16)) s.Bits(16, FIELD(p->character_code[i]));
      return;
    case DvbSubCoding::kProgressivePixels: {
      // Takes off the object id and the flags byte. A shorter length gives 0 instead of wrapping.
      const size_t s_ = segment_length > 3 ? segment_length - 3U : 0;
      SYNTAX_REQUIRE_THAT(s, s_ <= BytesLeft(s.context()), kBadData, "s_(%zu) <= bitstream_remaining_bytes(bs)(%zu)",
                          s_, BytesLeft(s.context()));
      s.Bytes(s_, p->data);
      return;
    }
    default:
      // A read gets here only with coding method 3, the one value left in the 2-bit field.
      s.Ensure(false);
  }
}

void display_definition_segment_OP(CodecPass& s, dvb_sub_display_definition* p) {
  s.Bits(4, FIELD(p->dds_version_number));
  s.Bits(1, FIELD(p->display_window_flag));
  s.Reserved(3, 0);
  s.Bits(16, FIELD(p->display_width));
  s.Bits(16, FIELD(p->display_height));
  // The payload is 5 bytes without a window and 13 with one. Without it, the window fields of a
  // new record stay zero.
  if (!p->display_window_flag) return;
  s.Bits(16, FIELD(p->display_window_horizontal_position_minimum));
  s.Bits(16, FIELD(p->display_window_horizontal_position_maximum));
  s.Bits(16, FIELD(p->display_window_vertical_position_minimum));
  s.Bits(16, FIELD(p->display_window_vertical_position_maximum));
}

void alternative_CLUT_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_alternative_clut* p) {
  const uint64_t start = BitPos(s);
  s.Bits(8, FIELD(p->CLUT_id));
  s.Bits(4, FIELD(p->CLUT_version_number));
  s.Reserved(4, 0);
  s.Bits(2, FIELD(p->CLUT_entry_max_number));
  s.Bits(2, FIELD(p->colour_component_type));
  s.Bits(3, FIELD(p->output_bit_depth));
  s.Reserved(1, 0);
  s.Bits(8, FIELD(p->dynamic_range_and_colour_gamut));
  // Four values of 10 bits make 5 bytes, so entries start on whole bytes at either depth. After 4
  // fixed bytes, a length of 19 holds three 10-bit entries.
  const unsigned bits = p->output_bit_depth ? 10 : 8;
  Entries(s, start, segment_length, p->entries, [&](dvb_sub_alternative_clut::entry& e) {
    s.Bits(bits, FIELD(e.luma_value));
    s.Bits(bits, FIELD(e.chroma1_value));
    s.Bits(bits, FIELD(e.chroma2_value));
    s.Bits(bits, FIELD(e.T_value));
  });
}

void subtitling_segment_OP(CodecPass& s, dvb_sub_segment* seg) {
  // Preset for writing; a read overwrites it, and the check below then compares what came from the
  // stream.
  uint8_t sync_byte = kDvbSubSyncByte;
  s.Bits(8, FIELD(sync_byte));
  SYNTAX_REQUIRE(s, sync_byte, ==, 0x0F);
  s.Bits(8, FIELD(seg->segment_type));
  s.Bits(16, FIELD(seg->page_id));
  s.Bits(16, FIELD(seg->segment_length));
  BitstreamContext& c = s.context();

  if (s.reading()) {
    if (!s.ok()) return;
    // Checked before the payload is touched, so that a later shortage can only mean that the
    // payload does not fit its own length.
    if (!s.Ensure(BytesLeft(c) >= seg->segment_length, kNotEnoughData)) return;
    seg->payload = NewPayload(seg->segment_type);
    // The payload is read within its segment, and the next segment starts where this one says it ends.
    const uint8_t* const end = std::exchange(c.end, c.cursor + seg->segment_length);
    // The result is held back until the context's bounds are restored, since a failure must not
    // leave the narrowed end behind.
    const Result result = s.Try([&] { std::visit(PayloadPass{s, *seg}, seg->payload); });
    // The inner exchange restores the buffer's end and returns the segment's end, which becomes
    // the cursor. Unread bytes are skipped this way, also after a failed payload.
    c.cursor = std::exchange(c.end, end);
    // A payload that failed may have stopped inside a byte.
    c.bit_pos = 0;
    if (result == kNotEnoughData) {
      SYNTAX_LOG(s, "segment_length(%u) too short for segment_type(%u)", seg->segment_length, seg->segment_type);
    }
    // The segment was complete, so `kNotEnoughData` would wrongly suggest that more input could
    // help.
    s.Fail(result == kNotEnoughData ? kBadData : result);
    return;
  }

  const uint64_t start = c.size;
  std::visit(PayloadPass{s, *seg}, seg->payload);
  // The header was counted with the old value, which does no harm because the field is always 16
  // bits wide. A page composition with two regions stores 14 here.
  if (s.measuring() && s.Ensure(c.size - start <= UINT16_MAX)) {
    seg->segment_length = static_cast<uint16_t>(c.size - start);
  }
}

// Members not named in the new value return to their empty defaults, so a further reader setting
// must be listed here to survive a read.
void dvb_sub_display_set_release(dvb_sub_display_set* set) {
  if (!set) return;
  *set = {.composition_page_id = set->composition_page_id,
          .ancillary_page_id = set->ancillary_page_id,
          .page_filter = set->page_filter};
}

Result dvb_sub_display_set_read(BitstreamContext& bs, dvb_sub_display_set* set) {
  dvb_sub_display_set_release(set);
  // The vectors grow with the input, and a failed allocation comes back as a result instead of an
  // exception.
  return CatchOutOfMemory([&] {
    CodecPass pass(bs, CodecPass::Mode::kRead, kDvbSubSyntax);
    DataField(pass, set);
    return pass.result();
  });
}

}  // namespace bitstream
