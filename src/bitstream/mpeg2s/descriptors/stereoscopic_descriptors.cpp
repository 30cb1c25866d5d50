/*
 * Lays out three stereoscopic video descriptors bit by bit, with flags choosing which fields
 * follow. Each layout ends on a byte boundary.
 */
#include "bitstream/mpeg2s/descriptors/stereoscopic_descriptors.h"

namespace bitstream {

void Mpeg2StereoscopicVideoFormatDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(stereo_video_arrangement_type_present));
  if (stereo_video_arrangement_type_present) s.Bits(7, FIELD(arrangement_type));
  // Fills the 7 bits left when the flag is 0; after an arrangement_type the byte is already full.
  s.Align();
}

void StereoscopicProgramInfoDescriptor::Syntax(Pass& s) {
  s.Reserved(5);
  s.Bits(3, FIELD(stereoscopic_service_type));
}

void StereoscopicVideoInfoDescriptor::Syntax(Pass& s) {
  s.Reserved(7);
  s.Bits(1, FIELD(base_video_flag));
  s.Reserved(7);
  // The base view ends here after 2 bytes; the other view goes on to 3.
  if (base_video_flag) return s.Bits(1, FIELD(leftview_flag));
  s.Bits(1, FIELD(usable_as_2D));
  s.Bits(4, FIELD(horizontal_upsampling_factor));
  s.Bits(4, FIELD(vertical_upsampling_factor));
}

}  // namespace bitstream
