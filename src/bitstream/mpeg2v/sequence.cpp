/*
 * Walks the bit syntax of the headers above the picture, and of user data. Each function serves
 * reading, sizing and writing through the pass it is given, so its statements follow the order of
 * the stream. Range checks stand right after the field they test, before later fields are handled.
 * Values are kept as coded: joining the sequence header with its extension into a size or a rate
 * happens elsewhere.
 */
#include "bitstream/mpeg2v/sequence.h"

namespace bitstream {

using namespace mpeg2v;

// The size, bit rate and buffer size here are complete for MPEG-1, but only the low bits of the
// values in MPEG-2, where the sequence extension carries the high bits.
void sequence_header_OP(CodecPass& s, sequence_header* h) {
  const CodecPass::Scope scope(s, __func__);
  StartCode(s, FIELD(MPEG2_STARTCODE_SEQ_HEADER));
  s.Bits(12, FIELD(h->horizontal_size_value));
  s.Bits(12, FIELD(h->vertical_size_value));
  s.Bits(4, FIELD(h->aspect_ratio_information));
  SYNTAX_REQUIRE(s, h->aspect_ratio_information, !=, 0);
  SYNTAX_REQUIRE(s, h->aspect_ratio_information, <, 0b1111);  // MPEG-1 has codes up to 14.
  s.Bits(4, FIELD(h->frame_rate_code));
  SYNTAX_REQUIRE(s, h->frame_rate_code, !=, 0);
  // Leaves the codes 1 to 8.
  SYNTAX_REQUIRE(s, h->frame_rate_code, <, 0b1001);
  s.Bits(18, FIELD(h->bit_rate_value));
  MarkerBit(s);
  s.Bits(10, FIELD(h->vbv_buffer_size_value));
  s.Bits(1, FIELD(h->constrained_parameters_flag));
  s.Bits(1, FIELD(h->load_intra_quantiser_matrix));
  if (h->load_intra_quantiser_matrix) IntraMatrix(s, FIELD(h->intra_quantiser_matrix));
  s.Bits(1, FIELD(h->load_non_intra_quantiser_matrix));
  if (h->load_non_intra_quantiser_matrix) NonIntraMatrix(s, FIELD(h->non_intra_quantiser_matrix));
  next_start_code_OP(s);
}

// `profile` and `level` are not coded fields, so no pass touches them here.
void sequence_extension_OP(CodecPass& s, sequence_extension* h) {
  const CodecPass::Scope scope(s, __func__);
  ExtensionStart(s, FIELD(MPEG2_EXTENSION_SEQ));
  s.Bits(8, FIELD(h->profile_and_level_indication));
  s.Bits(1, FIELD(h->progressive_sequence));
  s.Bits(2, FIELD(h->chroma_format));
  SYNTAX_REQUIRE(s, h->chroma_format, !=, 0);
  // Two bits above the 12 of the sequence header: a width of 7680 is 1 here and 3584 there, as
  // 4096 + 3584 = 7680.
  s.Bits(2, FIELD(h->horizontal_size_extension));
  s.Bits(2, FIELD(h->vertical_size_extension));
  s.Bits(12, FIELD(h->bit_rate_extension));
  MarkerBit(s);
  s.Bits(8, FIELD(h->vbv_buffer_size_extension));
  s.Bits(1, FIELD(h->low_delay));
  // The frame rate is multiplied by (n + 1) / (d + 1), so 0 and 0 leave it as the sequence header
  // gives it.
  s.Bits(2, FIELD(h->frame_rate_extension_n));
  s.Bits(5, FIELD(h->frame_rate_extension_d));
  next_start_code_OP(s);
}

void sequence_display_extension_OP(CodecPass& s, sequence_display_extension* h) {
  const CodecPass::Scope scope(s, __func__);
  ExtensionStart(s, FIELD(MPEG2_EXTENSION_SEQ_DISPLAY));
  s.Bits(3, FIELD(h->video_format));
  SYNTAX_REQUIRE(s, h->video_format, <, 0b110);
  s.Bits(1, FIELD(h->colour_description));
  // Without the flag the three colour bytes are neither coded nor checked, so the record can hold
  // the "unspecified" values that a read supplies.
  if (h->colour_description) {
    s.Bits(8, FIELD(h->colour_primaries));
    SYNTAX_REQUIRE(s, h->colour_primaries, <, 8);
    s.Bits(8, FIELD(h->transfer_characteristics));
    SYNTAX_REQUIRE(s, h->transfer_characteristics, <, 8);
    s.Bits(8, FIELD(h->matrix_coefficients));
    SYNTAX_REQUIRE(s, h->matrix_coefficients, <, 8);
  }
  s.Bits(14, FIELD(h->display_horizontal_size));
  MarkerBit(s);
  s.Bits(14, FIELD(h->display_vertical_size));
  next_start_code_OP(s);
}

// The mode selects the rest of the layout. Spatial adds 14 + 1 + 14 + 4 * 5 = 49 bits, temporal 7
// or 8, and SNR and data partitioning end after `layer_id`.
void sequence_scalable_extension_OP(CodecPass& s, sequence_scalable_extension* h) {
  const CodecPass::Scope scope(s, __func__);
  ExtensionStart(s, FIELD(MPEG2_EXTENSION_SEQ_SCALABLE));
  s.Bits(2, FIELD(h->scalable_mode));
  s.Bits(4, FIELD(h->layer_id));
  if (h->scalable_mode == MPEG2_SCALABLE_SPATIAL) {
    s.Bits(14, FIELD(h->lower_layer_prediction_horizontal_size));
    MarkerBit(s);
    s.Bits(14, FIELD(h->lower_layer_prediction_vertical_size));
    s.Bits(5, FIELD(h->horizontal_subsampling_factor_m));
    s.Bits(5, FIELD(h->horizontal_subsampling_factor_n));
    s.Bits(5, FIELD(h->vertical_subsampling_factor_m));
    s.Bits(5, FIELD(h->vertical_subsampling_factor_n));
  } else if (h->scalable_mode == MPEG2_SCALABLE_TEMPORAL) {
    s.Bits(1, FIELD(h->picture_mux_enable));
    // Present only when multiplexing is enabled, which is why the temporal part varies by one bit.
    if (h->picture_mux_enable) s.Bits(1, FIELD(h->mux_to_progressive_sequence));
    s.Bits(3, FIELD(h->picture_mux_order));
    s.Bits(3, FIELD(h->picture_mux_factor));
  }
  next_start_code_OP(s);
}

// The time code takes 25 bits with its marker, which sits between minutes and seconds. Each part
// is checked on its own, so 23:59:59 with picture 59 is the highest value accepted.
void group_of_pictures_header_OP(CodecPass& s, group_of_pictures_header* h) {
  const CodecPass::Scope scope(s, __func__);
  StartCode(s, FIELD(MPEG2_STARTCODE_GROUP));
  s.Bits(1, FIELD(h->time_code.drop_frame_flag));
  s.Bits(5, FIELD(h->time_code.time_code_hours));
  SYNTAX_REQUIRE(s, h->time_code.time_code_hours, <=, 23);
  s.Bits(6, FIELD(h->time_code.time_code_minutes));
  SYNTAX_REQUIRE(s, h->time_code.time_code_minutes, <=, 59);
  MarkerBit(s);
  s.Bits(6, FIELD(h->time_code.time_code_seconds));
  SYNTAX_REQUIRE(s, h->time_code.time_code_seconds, <=, 59);
  s.Bits(6, FIELD(h->time_code.time_code_pictures));
  SYNTAX_REQUIRE(s, h->time_code.time_code_pictures, <=, 59);
  s.Bits(1, FIELD(h->closed_gop));
  s.Bits(1, FIELD(h->broken_link));
  next_start_code_OP(s);
}

void user_data_OP(CodecPass& s, user_data* h) {
  const CodecPass::Scope scope(s, __func__);
  StartCode(s, FIELD(MPEG2_STARTCODE_USER_DATA));
  // Takes whatever the context still holds without looking for a start code. The context must
  // therefore end where the unit ends, or the following units would land in `data`.
  s.Bytes(BytesLeft(s.context()), h->data);
  next_start_code_OP(s);
}

}  // namespace bitstream
