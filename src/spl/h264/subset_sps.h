// The subset sequence parameter set of scalable (SVC) and multiview (MVC) H.264 streams.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/nal_unit.h"
#include "spl/h264/sps.h"

namespace SPL_H264 {

/// seq_parameter_set_svc_extension (ISO/IEC 14496-10, G.7.3.2.1.4).
struct H264SvcSpsExtension {
  uint8_t inter_layer_deblocking_filter_control_present_flag = 0;
  uint8_t extended_spatial_scalability_idc = 0;
  uint8_t chroma_phase_x_plus1_flag = 0;
  uint8_t chroma_phase_y_plus1 = 0;
  uint8_t seq_ref_layer_chroma_phase_x_plus1_flag = 0;
  uint8_t seq_ref_layer_chroma_phase_y_plus1 = 0;
  int32_t seq_scaled_ref_layer_left_offset = 0;
  int32_t seq_scaled_ref_layer_top_offset = 0;
  int32_t seq_scaled_ref_layer_right_offset = 0;
  int32_t seq_scaled_ref_layer_bottom_offset = 0;
  uint8_t seq_tcoeff_level_prediction_flag = 0;
  uint8_t adaptive_tcoeff_level_prediction_flag = 0;
  uint8_t slice_header_restriction_flag = 0;
};

/// One entry of svc_vui_parameters_extension (G.14.1).
struct H264SvcVuiEntry {
  uint8_t vui_ext_dependency_id = 0;
  uint8_t vui_ext_quality_id = 0;
  uint8_t vui_ext_temporal_id = 0;
  uint8_t vui_ext_timing_info_present_flag = 0;
  uint32_t vui_ext_num_units_in_tick = 0;
  uint32_t vui_ext_time_scale = 0;
  uint8_t vui_ext_fixed_frame_rate_flag = 0;
  uint8_t vui_ext_nal_hrd_parameters_present_flag = 0;
  H264HrdParameters nal_hrd;
  uint8_t vui_ext_vcl_hrd_parameters_present_flag = 0;
  H264HrdParameters vcl_hrd;
  uint8_t vui_ext_low_delay_hrd_flag = 0;
  uint8_t vui_ext_pic_struct_present_flag = 0;
};

class H264HdrSubSetSPS : public H264HdrNU {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
  bool ParseNal(const uint8_t* nal, uint32_t size);
  /// The hrd_parameters of a VUI entry. Unlike the SPS's own, any number of schedules is read; those beyond the ones
  /// kept are passed over. False when the data ran out.
  static bool ParseSvcHrd(SPL::BitstreamReader& reader, H264HrdParameters& hrd);

  uint32_t GetId() const { return sps.GetId(); }
  bool HasIdInRange() const { return sps.HasIdInRange(); }

  H264HdrSeqParSet sps;
  H264SvcSpsExtension svc;
  uint8_t svc_vui_parameters_present_flag = 0;
  uint32_t vui_ext_num_entries_minus1 = 0;
  std::array<H264SvcVuiEntry, 16> vui_entries{};  ///< Further entries overwrite the last.
  uint32_t num_views_minus1 = 0;

 private:
  void ParseSvcExtension(SPL::BitstreamReader& reader, uint32_t chroma_array_type);
  bool ParseSvcVui(SPL::BitstreamReader& reader);
  void ParseMvcViews(SPL::BitstreamReader& reader);
};

}  // namespace SPL_H264
