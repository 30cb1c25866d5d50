// A ProRes picture (SMPTE RDD 36, 5.2, 5.3): its header, its layout, and the parts for a caller that walks its slices.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/common/dependent_object.h"
#include "bitstream/prores/frame_header.h"

namespace bitstream {

/// The parent slots of the context (`SetParent`) that the parts of a frame take their parents from. A frame sets the
/// first after its header and a picture the second; whoever walks the slices of a picture sets the other two.
enum ProResParentSlot : size_t {
  kProResFrameHeaderSlot,  ///< `ProResFrameHeader`.
  kProResPictureSlot,      ///< `ProResPicture`.
  kProResSliceRowSlot,     ///< `int32_t`, in macroblock rows from 0.
  kProResSliceNumberSlot,  ///< `int32_t`, within its row from 0.
};

struct ProResPictureHeader : SyntaxObject {
  uint8_t picture_header_size{};
  uint32_t picture_size{};  ///< With this header.
  uint16_t deprecated_number_of_slices{};
  uint8_t log2_desired_slice_size_in_mb{};

  void Syntax(Pass& s) override;
  bool operator==(const ProResPictureHeader&) const = default;
};

/// Follows the picture header; its size comes from the picture in its slot.
struct ProResSliceTable : SyntaxObject {
  std::vector<uint16_t> coded_size_of_slice;  ///< Row by row.

  void Syntax(Pass& s) override;
  bool operator==(const ProResSliceTable&) const = default;
};

/// Its last field depends on the frame header in its slot.
struct ProResSliceHeader : SyntaxObject {
  uint8_t slice_header_size{};
  uint8_t quantization_index{};
  uint16_t coded_size_of_y_data{};
  uint16_t coded_size_of_cb_data{};
  uint16_t coded_size_of_cr_data{};  ///< Only with an alpha channel.

  void Syntax(Pass& s) override;
  bool operator==(const ProResSliceHeader&) const = default;
};

/// Takes all four slots; the picture's slice table must have been read. The coded data are not covered, so the best
/// result of any pass is `kNotImplemented`. A slot that is not set, a place outside the picture or its table, or
/// components that exceed the slice, give `kBadData`.
struct ProResSlice : SyntaxObject {
  ProResSliceHeader slice_header;

  // Derived.
  uint32_t number_of_luma_blocks{};
  uint32_t number_of_chroma_blocks{};
  uint32_t y_data_size{};
  uint32_t cb_data_size{};
  uint32_t cr_data_size{};
  uint32_t alpha_lines{};  ///< This and the next: only with an alpha channel.
  uint32_t number_of_alpha_values{};

  void Syntax(Pass& s) override;
  bool operator==(const ProResSlice&) const = default;
};

/// Its passes cover the header alone; Read then skips the rest, as far as the data go. Each pass puts the picture in
/// its slot and takes the frame header from the one before.
struct ProResPicture : SyntaxObject {
  uint32_t picture_number;  ///< 0 or 1, in the order of the stream.
  ProResPictureHeader picture_header;
  ProResSliceTable slice_table;
  ProResSlice slice;

  // Derived.
  uint32_t picture_height{};
  uint32_t first_field_height{};  ///< Of the top field.
  uint32_t second_field_height{};
  uint32_t number_of_slices_per_row{};
  uint32_t width_in_mb{};
  uint32_t height_in_mb{};
  std::vector<uint32_t> slice_size_in_mb;  ///< Of each slice of a row.

  explicit ProResPicture(uint32_t number = 0) : picture_number(number) {}
  void Syntax(Pass& s) override;
  bool operator==(const ProResPicture&) const = default;

 private:
  void DeriveGeometry(const ProResFrameHeader& frame_header);
  void DeriveSliceLayout();
};

}  // namespace bitstream
