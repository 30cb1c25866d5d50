/*
 * Lays out the JPEG 2000 video descriptor: a fixed part, an optional extended part and private
 * bytes to the end. `extended_capability_flag`, the first bit, decides both how the byte after the
 * frame rate is read and whether `ExtendedSyntax` runs. That byte in turn holds the flags that
 * `ExtendedSyntax` tests.
 */
#include "bitstream/mpeg2s/descriptors/j2k_descriptor.h"

namespace bitstream {

// The fixed part is 24 bytes in either form, as both branches below fill one byte.
void J2kVideoDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(extended_capability_flag));
  s.Bits(15, FIELD(profile_and_level));
  s.Bits(32, FIELD(horizontal_size));
  s.Bits(32, FIELD(vertical_size));
  s.Bits(32, FIELD(max_bit_rate));
  s.Bits(32, FIELD(max_buffer_size));
  s.Bits(16, FIELD(DEN_frame_rate));
  s.Bits(16, FIELD(NUM_frame_rate));
  if (extended_capability_flag == 1) {
    s.Bits(1, FIELD(stripe_flag));
    s.Bits(1, FIELD(block_flag));
    s.Bits(1, FIELD(mdm_flag));
    s.Reserved(5);
  } else {
    s.Bits(8, FIELD(color_specification));
  }
  s.Bits(1, FIELD(still_mode));
  s.Bits(1, FIELD(interlaced_video));
  s.Reserved(6);
  if (extended_capability_flag == 1) ExtendedSyntax(s);
  s.Rest(FIELD(private_data_byte));
}

// Four bytes, plus 3 for the stripe, 16 for the block and 28 for the mastering display fields.
void J2kVideoDescriptor::ExtendedSyntax(Pass& s) {
  s.Bits(8, FIELD(colour_primaries));
  s.Bits(8, FIELD(transfer_characteristics));
  s.Bits(8, FIELD(matrix_coefficients));
  s.Bits(1, FIELD(video_full_range_flag));
  s.Reserved(7);
  if (stripe_flag == 1) {
    s.Bits(8, FIELD(strp_max_idx));
    s.Bits(16, FIELD(strp_height));
  }
  if (block_flag == 1) {
    s.Bits(32, FIELD(full_horizontal_size));
    s.Bits(32, FIELD(full_vertical_size));
    s.Bits(16, FIELD(blk_width));
    s.Bits(16, FIELD(blk_height));
    s.Bits(8, FIELD(max_blk_idx_h));
    s.Bits(8, FIELD(max_blk_idx_v));
    s.Bits(8, FIELD(blk_idx_h));
    s.Bits(8, FIELD(blk_idx_v));
  }
  if (mdm_flag == 1) MasteringDisplaySyntax(s);
}

}  // namespace bitstream
