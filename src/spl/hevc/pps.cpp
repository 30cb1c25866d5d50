/*
 * Reads the leading fields of a picture parameter set in bitstream order and stops after
 * cabac_init_present_flag. The header counts as valid only if the reader reports no error after
 * the last field.
 */
#include "spl/hevc/pps.h"

namespace SPL_HEVC {

bool HEVCHdrPPS::Parse(const uint8_t* data, uint32_t size) {
  std::optional<SPL::BitstreamReader> reader = OpenPayload(data, size, kNalPps);
  if (!reader) return false;
  pps_pic_parameter_set_id = reader->ReadUE();
  pps_seq_parameter_set_id = reader->ReadUE();
  dependent_slice_segments_enabled_flag = reader->ReadBit();
  output_flag_present_flag = reader->ReadBit();
  num_extra_slice_header_bits = reader->ReadBits(3);
  sign_data_hiding_enabled_flag = reader->ReadBit();
  cabac_init_present_flag = reader->ReadBit();
  return SetValid(!reader->HasError());
}

}  // namespace SPL_HEVC
