// The H.264 slice header, as far as telling pictures apart and typing them needs it.
// Twin of bitstream/avc/slice_header.h: that one has the whole syntax to print and write, this one what the
// demultiplexer needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/nal_unit.h"
#include "spl/h264/pps.h"
#include "spl/h264/sps.h"

namespace SPL_H264 {

/// slice_type modulo 5 (ISO/IEC 14496-10, Table 7-6).
enum SliceType : uint8_t { kSliceP, kSliceB, kSliceI, kSliceSP, kSliceSI };

/// Carries its SPS's order parameters, so that pictures can be counted from slice headers alone.
class H264HdrSlice : public H264HdrNU, public H264OrderParameters {
 public:
  /// Always false: a slice header cannot be read without its parameter sets.
  bool Parse(const uint8_t*, uint32_t) override { return false; }
  bool Parse(const uint8_t* data, uint32_t size, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);
  bool ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);
  /// Reads up to num_ref_idx_l1_active_minus1. Fields that lie beyond the data read as 0.
  bool ParseHeader(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);

  /// Read up to pic_parameter_set_id, which names the parameter sets; the header does not become valid.
  bool ParseShort(const uint8_t* data, uint32_t size);
  bool ParseNalShort(const uint8_t* nal, uint32_t size);

  bool IsSliceStart(const uint8_t* data, uint32_t size);
  void CopySpsFields(const H264HdrSeqParSet& sps);

  /// For callers that read on behind `ParseHeader`. False when a loop has fewer than 4 bytes left.
  bool ParseRefPicListModification(SPL::BitstreamReader& reader);
  bool ParsePredWeightTable(SPL::BitstreamReader& reader);
  bool ParseDecRefPicMarking(SPL::BitstreamReader& reader);

  bool HasType(SliceType type) const { return slice_type == type || slice_type == type + 5; }
  bool IsBSlice() const { return HasType(kSliceB); }
  bool IsIntraSlice() const { return HasType(kSliceI) || HasType(kSliceSI); }
  bool IsPSlice() const { return HasType(kSliceP) || HasType(kSliceSP); }
  bool IsIDR() const { return nal_unit_type == kNalIdrSlice; }
  bool IsRandomAccess() const { return IsIDR() || IsIntraSlice(); }

  /// Writes one line to the parser log.
  void Print() const;

  uint32_t first_mb_in_slice = 0;
  uint8_t slice_type = 0;
  uint32_t pic_parameter_set_id = 0;
  uint32_t colour_plane_id = 0;
  uint32_t frame_num = 0;
  uint8_t field_pic_flag = 0;
  uint8_t bottom_field_flag = 0;
  uint32_t idr_pic_id = 0;
  uint32_t pic_order_cnt_lsb = 0;
  int32_t delta_pic_order_cnt_bottom = 0;
  std::array<int32_t, 2> delta_pic_order_cnt{};
  uint32_t redundant_pic_cnt = 0;
  uint8_t direct_spatial_mv_pred_flag = 0;
  uint8_t num_ref_idx_active_override_flag = 0;
  uint32_t num_ref_idx_l0_active_minus1 = 0;
  uint32_t num_ref_idx_l1_active_minus1 = 0;

  // The last values that the three optional readers met.
  uint8_t ref_pic_list_modification_flag_l0 = 0;
  uint8_t ref_pic_list_modification_flag_l1 = 0;
  uint32_t modification_of_pic_nums_idc = 0;
  uint32_t abs_diff_pic_num_minus1 = 0;
  uint32_t long_term_pic_num = 0;
  uint8_t luma_log2_weight_denom = 0;
  uint8_t chroma_log2_weight_denom = 0;
  uint8_t no_output_of_prior_pics_flag = 0;
  uint8_t long_term_reference_flag = 0;
  uint8_t adaptive_ref_pic_marking_mode_flag = 0;

  uint8_t bottom_field_pic_order_in_frame_present_flag = 0;  ///< From the PPS.
  uint32_t frame_duration = 0;                               ///< From the SPS, in 100 ns.

 private:
  friend class H264HdrSliceExt;

  bool HasSliceNalType() const { return nal_unit_type == kNalSlice || IsIDR(); }
  /// first_mb_in_slice to pic_parameter_set_id; false when slice_type is out of range.
  bool ParseOpening(SPL::BitstreamReader& reader);
  /// frame_num to delta_pic_order_cnt: the fields that are the same in all slices of a picture.
  void ParsePictureIdentity(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);
  bool ParseListModifications(SPL::BitstreamReader& reader, uint8_t& modification_flag);
};

}  // namespace SPL_H264
