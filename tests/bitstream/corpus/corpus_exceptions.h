// Where the corpus's sections and their XML readings differ from ours, and why.
#pragma once

#include <set>
#include <string>

#include "support/tools.h"
#include "xml.h"

namespace test {

inline std::set<std::string> Words(const std::string& text) {
  const std::vector<std::string> words = Split(text, ' ');
  return {words.begin(), words.end()};
}

inline bool HasNoClass(const XmlElement& element) {
  static const auto kNames = Words(
      "CIT RNT satellite_position_v3_info generic_long_table generic_descriptor CP_descriptor CP_identifier_descriptor "
      "CI_ancillary_data_descriptor");
  return kNames.contains(element.name) || element.name.starts_with("eacem_") || element.name.starts_with("eutelsat_");
}

inline bool IsRefused(const XmlElement& descriptor) {
  // We ask for num_partitions even in an empty one, and take a maximum_duration to be a byte longer than the tool does.
  if (descriptor.name == "virtual_segmentation_descriptor") return descriptor.children.size() != 2;
  if (descriptor.children.empty()) return false;
  // Its loudness entries are placeholders of 0 and 4 bytes, and we parse them.
  if (descriptor.name == "MPEGH_3D_audio_drc_loudness_descriptor") return true;
  // We ask for a frequency in each cell.
  return descriptor.name == "T2_delivery_system_descriptor" && descriptor.children[0].children.at(0).children.empty();
}

/// Fields that the tool shows as words, dates, signed numbers, or in other units. We hold them as they are sent.
inline bool IsConverted(const std::string& field) {
  static const auto kNames = Words(
      "cue_stream_type private_data_specifier origin_type frequency orbital_position west_east_flag polarization "
      "roll_off "
      "modulation_system modulation_type modulation modulation_mode symbol_rate FEC_inner FEC_outer page_number "
      "centre_frequency transposer_frequency bandwidth priority constellation code_rate_HP_stream code_rate_LP_stream "
      "guard_interval transmission_mode SISO_MISO coding_type running_status UTC_time local_time_offset time_of_change "
      "next_time_offset start_time duration start_time_of_change change_duration programme_identification_label "
      "maximum_bitrate cell_latitude subcell_latitude subcell_longitude center_longitude video_max_disparity_hint "
      "video_min_disparity_hint");
  return kNames.contains(field);
}

/// Each is a table or descriptor, and either a field of the tool's or the way in which it is not rewritten identically.
inline std::set<std::string> KnownDifferences() {
  return {
      // Reserved bits and bytes, which we neither keep nor write as the tool does, and the tool's reserved bytes
      // that we read as compatible profile sets (MPEG-H).
      "T2MI_descriptor:reserved",
      "T2MI_descriptor:rewrite",
      "S2X_satellite_delivery_system_descriptor:reserved_future_use",
      "S2X_satellite_delivery_system_descriptor:rewrite",
      "short_smoothing_buffer_descriptor:short_smoothing_buffer_descriptor",
      "short_smoothing_buffer_descriptor:rewrite",
      "audio_preselection_descriptor:rewrite",
      "supplementary_audio_descriptor:rewrite",
      "SAT:rewrite",
      "J2K_video_descriptor:rewrite",
      "MPEGH_3D_audio_descriptor:reserved",
      "MPEGH_3D_audio_multi_stream_descriptor:reserved",
      "MPEGH_3D_audio_multi_stream_descriptor:rewrite",
      "content_labelling_descriptor:time_base_association_data",
      "content_labelling_descriptor:rewrite",
      "metadata_descriptor:reserved_data",
      "metadata_descriptor:rewrite",
      "S2_satellite_delivery_system_descriptor:rewrite",
      // The width of maximum_duration, as above.
      "virtual_segmentation_descriptor:maximum_duration",
      "virtual_segmentation_descriptor:partition_id",
      "virtual_segmentation_descriptor:SAP_type_max",
      "virtual_segmentation_descriptor:rewrite",
      // We take data_service_id 3 to hold lines.
      "VBI_data_descriptor:reserved",
      "VBI_data_descriptor:rewrite",
      // We keep the private bytes of a DVB-I link unparsed.
      "URI_linkage_descriptor:private_data",
      "URI_linkage_descriptor:service_list_name",
      "URI_linkage_descriptor:service_list_provider_name",
      // We take the first private bytes for FormatId and org_network_id.
      "carousel_identifier_descriptor:private_data",
      "deferred_association_tags_descriptor:private_data",
      // The tool's name is ours for another field.
      "DTS_HD_descriptor:bit_rate",
      "HEVC_hierarchy_extension_descriptor:hierarchy_layer_index",
      "audio_preselection_descriptor:future_extension",
      // Frequencies in other units, and what the tool derives: the kind of table and the numbers of slots.
      "T2_delivery_system_descriptor:value",
      "frequency_list_descriptor:value",
      "EIT:type",
      "SAT:id",
  };
}

}  // namespace test
