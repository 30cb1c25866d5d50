/*
 * Walks the bit syntax of the headers at picture and slice level. One function per header serves
 * reading, sizing and writing, so the order of its statements is the order in the stream, and a
 * branch may depend only on fields handled before it. The picture display extension cannot be
 * parsed alone: its length follows from the sequence extension and the picture coding extension,
 * which have to be filled in first. The slice header likewise needs the frame height and the
 * scalable extension from its caller.
 */
#include "bitstream/mpeg2v/picture.h"

namespace bitstream {

using namespace mpeg2v;

namespace {

/// The slice start codes alone reach this many lines (H.262 6.3.16).
constexpr int32_t kMaxHeightWithoutExtension = 2800;

// Handles a list with no coded length: a 1 bit precedes each item and a 0 bit ends the list. A
// read must start with `items` empty, because it appends at the end but fills `items[i]`.
void ExtraPictureInformation(CodecPass& s, std::vector<content_description_data>& items) {
  if (s.checking()) items.clear();
  for (size_t i = 0;; ++i) {
    // Outside a read this is the value that gets coded, so two items give the flags 1, 1, 0. A
    // read replaces it with the bit from the stream.
    bool extra_bit_picture = i < items.size();
    s.Bits(1, FIELD(extra_bit_picture));
    if (!s.ok() || !extra_bit_picture) return;
    if (s.reading()) {
      // Tested before the list grows: `i` of 65535 still adds the last permitted item, and 65536
      // fails.
      if (!s.Ensure(i < picture_header::kMaxItems, kOutOfMemory)) return;
      items.emplace_back();
    }
    // The picture can be decoded without its items. The extensions that describe it have yet to come.
    s.Try([&] { content_description_data_OP(s, nullptr, nullptr, &items[i]); });
  }
}

// The flag is false on entry to each round, so a write codes just the closing 0. A read takes 8
// bits after every 1 and keeps none of them: one extra byte costs 1 + 8 + 1 = 10 bits.
void ExtraSliceInformation(CodecPass& s) {
  for (;;) {
    bool extra_bit_slice = false;
    s.Bits(1, FIELD(extra_bit_slice));
    if (!extra_bit_slice) return;
    s.Reserved(8);
  }
}

}  // namespace

// Counts how often the picture, or a field of it, is displayed, as each showing has its own
// offset. A progressive sequence repeats whole frames: `repeat_first_field` gives 2, or 3 with
// `top_field_first`. Otherwise fields count: a single field gives 1, a frame 2, and a frame with a
// repeated field 3. Both pointers must be valid. The result never exceeds the three entries of the
// offset arrays.
int32_t number_of_frame_centre_offsets(const sequence_extension* sequence, const picture_coding_extension* picture) {
  if (sequence->progressive_sequence) {
    if (!picture->repeat_first_field) return 1;
    return picture->top_field_first ? 3 : 2;
  }
  if (picture->picture_structure != MPEG2_PIC_STRUCT_FRAME) return 1;
  return picture->repeat_first_field ? 3 : 2;
}

void picture_header_OP(CodecPass& s, picture_header* h) {
  const CodecPass::Scope scope(s, __func__);
  StartCode(s, FIELD(MPEG2_STARTCODE_PIC));
  s.Bits(10, FIELD(h->temporal_reference));
  s.Bits(3, FIELD(h->picture_coding_type));
  // Types above B pass this check and carry no vector fields, such as type 4, the D picture of
  // MPEG-1.
  SYNTAX_REQUIRE(s, h->picture_coding_type, !=, 0);
  s.Bits(16, FIELD(h->vbv_delay));
  // MPEG-2 fixes the vector fields at 0 and 7, but MPEG-1 uses them.
  if (h->picture_coding_type == MPEG2_PIC_TYPE_P || h->picture_coding_type == MPEG2_PIC_TYPE_B) {
    s.Bits(1, FIELD(h->full_pel_forward_vector));
    s.Bits(3, FIELD(h->forward_f_code));
    SYNTAX_REQUIRE(s, h->forward_f_code, !=, 0);
  }
  if (h->picture_coding_type == MPEG2_PIC_TYPE_B) {
    s.Bits(1, FIELD(h->full_pel_backward_vector));
    s.Bits(3, FIELD(h->backward_f_code));
    SYNTAX_REQUIRE(s, h->backward_f_code, !=, 0);
  }
  ExtraPictureInformation(s, h->items);
  next_start_code_OP(s);
}

void picture_coding_extension_OP(CodecPass& s, picture_coding_extension* h) {
  const CodecPass::Scope scope(s, __func__);
  ExtensionStart(s, FIELD(MPEG2_EXTENSION_PIC_CODING));
  for (const unsigned direction : {0, 1}) {
    for (const unsigned axis : {0, 1}) {
      s.Bits(4, FIELD(h->f_code[direction][axis]));
      // The message is spelled out here so that it can show the two indices.
      SYNTAX_REQUIRE_THAT(s, h->f_code[direction][axis] != 0, kBadData, "h->f_code[%u][%u](0) != 0(0)", direction,
                          axis);
    }
  }
  s.Bits(2, FIELD(h->intra_dc_precision));
  s.Bits(2, FIELD(h->picture_structure));
  SYNTAX_REQUIRE(s, h->picture_structure, !=, MPEG2_PIC_STRUCT_RESERVER);
  s.Bits(1, FIELD(h->top_field_first));
  s.Bits(1, FIELD(h->frame_pred_frame_dct));
  s.Bits(1, FIELD(h->concealment_motion_vectors));
  s.Bits(1, FIELD(h->q_scale_type));
  s.Bits(1, FIELD(h->intra_vlc_format));
  s.Bits(1, FIELD(h->alternate_scan));
  s.Bits(1, FIELD(h->repeat_first_field));
  s.Bits(1, FIELD(h->chroma_420_type));
  s.Bits(1, FIELD(h->progressive_frame));
  // These rules tie `progressive_frame` to fields that come earlier in the stream, so they can be
  // tested only now. A progressive picture must be a whole frame, and one that is not progressive
  // cannot repeat a field.
  if (h->progressive_frame) {
    SYNTAX_REQUIRE(s, h->picture_structure, ==, MPEG2_PIC_STRUCT_FRAME);
  } else {
    SYNTAX_REQUIRE(s, h->repeat_first_field, ==, 0);
  }
  s.Bits(1, FIELD(h->composite_display_flag));
  if (h->composite_display_flag) {
    s.Bits(1, FIELD(h->v_axis));
    s.Bits(3, FIELD(h->field_sequence));
    s.Bits(1, FIELD(h->sub_carrier));
    s.Bits(7, FIELD(h->burst_amplitude));
    s.Bits(8, FIELD(h->sub_carrier_phase));
  }
  next_start_code_OP(s);
}

// Each matrix follows its own flag and takes no bits when the flag is 0. A unit that loads nothing
// has just four flag bits after its identifier.
void quant_matrix_extension_OP(CodecPass& s, quant_matrix_extension* h) {
  const CodecPass::Scope scope(s, __func__);
  ExtensionStart(s, FIELD(MPEG2_EXTENSION_QUANT_MATRIX));
  s.Bits(1, FIELD(h->load_intra_quantiser_matrix));
  if (h->load_intra_quantiser_matrix) IntraMatrix(s, FIELD(h->intra_quantiser_matrix));
  s.Bits(1, FIELD(h->load_non_intra_quantiser_matrix));
  if (h->load_non_intra_quantiser_matrix) NonIntraMatrix(s, FIELD(h->non_intra_quantiser_matrix));
  s.Bits(1, FIELD(h->load_chroma_intra_quantiser_matrix));
  if (h->load_chroma_intra_quantiser_matrix) IntraMatrix(s, FIELD(h->chroma_intra_quantiser_matrix));
  s.Bits(1, FIELD(h->load_chroma_non_intra_quantiser_matrix));
  if (h->load_chroma_non_intra_quantiser_matrix) NonIntraMatrix(s, FIELD(h->chroma_non_intra_quantiser_matrix));
  next_start_code_OP(s);
}

void picture_display_extension_OP(CodecPass& s, const sequence_extension* sequence,
                                  const picture_coding_extension* picture, picture_display_extension* h) {
  const CodecPass::Scope scope(s, __func__);
  SYNTAX_REQUIRE_THAT(s, sequence, kBadData, "(uintptr_t)(s)(0) != 0(0)");
  SYNTAX_REQUIRE_THAT(s, picture, kBadData, "(uintptr_t)(p)(0) != 0(0)");
  s.Ensure(sequence && picture);
  ExtensionStart(s, FIELD(MPEG2_EXTENSION_PIC_DISPLAY));
  // Keeps a null `sequence` or `picture` from being dereferenced in the count below.
  if (!s.ok()) return;
  h->number_of_frame_centre_offsets = number_of_frame_centre_offsets(sequence, picture);
  // Each round is 16 + 1 + 16 + 1 = 34 bits, so three offsets take 102. A wrong count would
  // misplace the end of the unit.
  for (size_t i : s.Each(h->number_of_frame_centre_offsets, h->frame_centre_horizontal_offset)) {
    s.Bits(16, FIELD(h->frame_centre_horizontal_offset[i]));
    MarkerBit(s);
    s.Bits(16, FIELD(h->frame_centre_vertical_offset[i]));
    MarkerBit(s);
  }
  next_start_code_OP(s);
}

// Unlike the other headers, this one stores its start code, because the value tells the vertical
// position of the slice.
void mpeg2v::slice_header_OP(CodecPass& s, const sequence_scalable_extension* scalable, slice_header* h,
                             int32_t frame_height) {
  s.Bits(8, FIELD(h->slice_start_code));
  SYNTAX_REQUIRE_RANGE(s, h->slice_start_code, 0x01, 0xAF);
  // 0x01 to 0xAF are 175 macroblock rows of 16 lines, which makes 2800. A taller frame needs the 3
  // bits below; a frame of exactly 2800 lines does not have them. A wrong `frame_height` therefore
  // shifts every later field.
  if (frame_height > kMaxHeightWithoutExtension) s.Bits(3, FIELD(h->slice_vertical_position_extension));
  // Data partitioning is mode 0, which a cleared record also holds. Passing such a record instead
  // of null would take 7 bits that are not there.
  if (scalable && scalable->scalable_mode == MPEG2_SCALABLE_DATA_PARTITIONING) s.Bits(7, FIELD(h->priority_breakpoint));
  s.Bits(5, FIELD(h->quantiser_scale_code));
  SYNTAX_REQUIRE(s, h->quantiser_scale_code, >=, 1);
  s.Bits(1, FIELD(h->intra_slice_flag));  // As 0 it is the closing extra_bit_slice.
  if (h->intra_slice_flag) {
    s.Bits(1, FIELD(h->intra_slice));
    s.Bits(1, FIELD(h->slice_picture_id_enable));
    s.Bits(6, FIELD(h->slice_picture_id));
    // With `intra_slice_flag` at 1, the closing 0 bit comes from this call.
    ExtraSliceInformation(s);
  }
  next_start_code_OP(s);
}

}  // namespace bitstream
