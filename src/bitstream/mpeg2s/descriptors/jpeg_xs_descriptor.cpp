/*
 * Lays out the JPEG XS video descriptor and builds one from given values. `Syntax` visits a fixed
 * part, the mastering display fields if `mdm_flag` is 1, and then private bytes to the end. The
 * mastering fields and their layout come from the base `MasteringDisplayFields`, so a change there
 * also reaches this descriptor.
 */
#include "bitstream/mpeg2s/descriptors/jpeg_xs_descriptor.h"

#include <utility>

namespace bitstream {

// The mastering values fill their base by position, so they must follow its order of declaration;
// a swap among the 16-bit ones would compile unnoticed. `length` is not derived from the
// arguments, and the private bytes are moved in to spare a second copy.
JxsVideoDescriptor::JxsVideoDescriptor(uint8_t length, uint8_t descriptor_version, uint16_t horizontal_size,
                                       uint16_t vertical_size, uint32_t brat, uint32_t frat, uint16_t schar,
                                       uint16_t Ppih, uint16_t Plev, uint32_t max_buffer_size,
                                       uint8_t buffer_model_type, uint8_t colour_primaries,
                                       uint8_t transfer_characteristics, uint8_t matrix_coefficients,
                                       uint8_t video_full_range_flag, uint8_t still_mode, uint8_t mdm_flag,
                                       uint16_t X_c0, uint16_t Y_c0, uint16_t X_c1, uint16_t Y_c1, uint16_t X_c2,
                                       uint16_t Y_c2, uint16_t X_wp, uint16_t Y_wp, uint32_t L_max, uint32_t L_min,
                                       uint16_t MaxCLL, uint16_t MaxFALL, std::vector<uint8_t> private_data_byte)
    : DescriptorOf(length),
      MasteringDisplayFields{X_c0, Y_c0, X_c1, Y_c1, X_c2, Y_c2, X_wp, Y_wp, L_max, L_min, MaxCLL, MaxFALL},
      descriptor_version(descriptor_version),
      horizontal_size(horizontal_size),
      vertical_size(vertical_size),
      brat(brat),
      frat(frat),
      schar(schar),
      Ppih(Ppih),
      Plev(Plev),
      max_buffer_size(max_buffer_size),
      buffer_model_type(buffer_model_type),
      colour_primaries(colour_primaries),
      transfer_characteristics(transfer_characteristics),
      matrix_coefficients(matrix_coefficients),
      video_full_range_flag(video_full_range_flag),
      still_mode(still_mode),
      mdm_flag(mdm_flag),
      private_data_byte(std::move(private_data_byte)) {}

// The fixed part is 29 bytes. With the extension tag that makes a `descriptor_length` of 30, or 58
// with the mastering fields, before any private bytes.
void JxsVideoDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(descriptor_version));
  s.Bits(16, FIELD(horizontal_size));
  s.Bits(16, FIELD(vertical_size));
  s.Bits(32, FIELD(brat));
  s.Bits(32, FIELD(frat));
  s.Bits(16, FIELD(schar));
  s.Bits(16, FIELD(Ppih));
  s.Bits(16, FIELD(Plev));
  s.Bits(32, FIELD(max_buffer_size));
  s.Bits(8, FIELD(buffer_model_type));
  s.Bits(8, FIELD(colour_primaries));
  s.Bits(8, FIELD(transfer_characteristics));
  s.Bits(8, FIELD(matrix_coefficients));
  s.Bits(1, FIELD(video_full_range_flag));
  s.Reserved(7);
  s.Bits(1, FIELD(still_mode));
  s.Bits(1, FIELD(mdm_flag));
  // Passes an explicit 0 for these bits, where the seven above use the default of `Reserved`.
  s.Reserved(6, 0);
  if (mdm_flag == 1) {
    // Must be a named variable, so that the scope lasts until the mastering fields have been
    // visited.
    const ScopeGuard scope = s.Scope("if (mdm_flag == 1)");
    MasteringDisplaySyntax(s);
  }
  s.Rest(FIELD(private_data_byte));
}

}  // namespace bitstream
