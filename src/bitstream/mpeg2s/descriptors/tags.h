// The tag of every descriptor that has a class. Each line gives the constant TAG_<name> and the printed name.
#pragma once

#include <cstdint>

#include "bitstream/mpeg2s/psi/table_id.h"
#include "standards/mpeg2_ts.h"

// clang-format off
/// ISO/IEC 13818-1 and -6, EN 300 468, and the user-private tags of ATSC and SCTE.
#define BITSTREAM_MAIN_TAGS(X) \
  X(0x02, video_stream_descriptor) \
  X(0x03, audio_stream_descriptor) \
  X(0x04, hierarchy_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kRegistration, registration_descriptor) \
  X(0x06, data_stream_alignment_descriptor) \
  X(0x07, target_background_grid_descriptor) \
  X(0x08, video_window_descriptor) \
  X(0x09, CA_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kIso639Language, ISO_639_language_descriptor) \
  X(0x0B, system_clock_descriptor) \
  X(0x0C, multiplex_buffer_utilization_descriptor) \
  X(0x0D, copyright_descriptor) \
  X(0x0E, maximum_bitrate_descriptor) \
  X(0x0F, private_data_indicator_descriptor) \
  X(0x10, smoothing_buffer_descriptor) \
  X(0x11, STD_descriptor) \
  X(0x12, IBP_descriptor) \
  X(0x13, carousel_identifier_descriptor) \
  X(0x14, association_tag_descriptor) \
  X(0x15, deferred_association_tags_descriptor) \
  X(0x17, NPT_reference_descriptor) \
  X(0x18, NPT_endpoint_descriptor) \
  X(0x19, stream_mode_descriptor) \
  X(0x1A, stream_event_descriptor) \
  X(0x1B, MPEG4_video_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kMpeg4Audio, MPEG4_audio_descriptor) \
  X(0x1D, IOD_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kSl, SL_descriptor) \
  X(0x1F, FMC_descriptor) \
  X(0x20, external_ES_ID_descriptor) \
  X(0x21, MuxCode_descriptor) \
  X(0x22, FmxBufferSize_descriptor) \
  X(0x23, multiplexbuffer_descriptor) \
  X(0x24, content_labeling_descriptor) \
  X(0x25, metadata_pointer_descriptor) \
  X(0x26, metadata_descriptor) \
  X(0x27, metadata_STD_descriptor) \
  X(0x28, AVC_video_descriptor) \
  X(0x2A, AVC_timing_and_HRD_descriptor) \
  X(0x2B, MPEG2_AAC_audio_descriptor) \
  X(0x2C, FlexMuxTiming_descriptor) \
  X(0x2D, MPEG4_text_descriptor) \
  X(0x2E, MPEG4_audio_extension_descriptor) \
  X(0x2F, auxiliary_video_stream_descriptor) \
  X(0x30, SVC_extension_descriptor) \
  X(0x31, MVC_extension_descriptor) \
  X(0x32, J2K_video_descriptor) \
  X(0x33, MVC_operation_point_descriptor) \
  X(0x34, MPEG2_stereoscopic_video_format_descriptor) \
  X(0x35, Stereoscopic_program_info_descriptor) \
  X(0x36, Stereoscopic_video_info_descriptor) \
  X(0x37, Transport_profile_descriptor) \
  X(0x38, HEVC_video_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kNetworkName, network_name_descriptor) \
  X(0x41, service_list_descriptor) \
  X(0x42, stuffing_descriptor) \
  X(0x43, satellite_delivery_system_descriptor) \
  X(0x44, cable_delivery_system_descriptor) \
  X(0x45, vbi_data_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kVbiTeletext, vbi_teletext_descriptor) \
  X(0x47, bouquet_name_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kService, service_descriptor) \
  X(0x49, country_availability_descriptor) \
  X(0x4A, linkage_descriptor) \
  X(0x4B, NVOD_reference_descriptor) \
  X(0x4C, time_shifted_service_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kShortEvent, short_event_descriptor) \
  X(0x4E, extended_event_descriptor) \
  X(0x4F, time_shifted_event_descriptor) \
  X(0x50, component_descriptor) \
  X(0x51, mosaic_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kStreamIdentifier, stream_identifier_descriptor) \
  X(0x53, CA_identifier_descriptor) \
  X(0x54, content_descriptor) \
  X(0x55, parental_rating_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kTeletext, teletext_descriptor) \
  X(0x57, telephone_descriptor) \
  X(0x58, local_time_offset_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kSubtitling, subtitling_descriptor) \
  X(0x5A, terrestrial_delivery_system_descriptor) \
  X(0x5B, multilingual_network_name_descriptor) \
  X(0x5C, multilingual_bouquet_name_descriptor) \
  X(0x5D, multilingual_service_name_descriptor) \
  X(0x5E, multilingual_component_descriptor) \
  X(0x5F, private_data_specifier_descriptor) \
  X(0x60, service_move_descriptor) \
  X(0x61, short_smoothing_buffer_descriptor) \
  X(0x62, frequency_list_descriptor) \
  X(0x63, partial_transport_stream_descriptor) \
  X(0x64, data_broadcast_descriptor) \
  X(0x65, scrambling_descriptor) \
  X(0x66, data_broadcast_id_descriptor) \
  X(0x67, transport_stream_descriptor) \
  X(0x68, DSNG_descriptor) \
  X(0x69, PDC_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kAc3, AC3_descriptor) \
  X(0x6B, ancillary_data_descriptor) \
  X(0x6C, cell_list_descriptor) \
  X(0x6D, cell_frequency_link_descriptor) \
  X(0x6E, announcement_support_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kApplicationSignalling, application_signalling_descriptor) \
  X(0x70, adaptation_field_data_descriptor) \
  X(0x71, service_identifier_descriptor) \
  X(0x72, service_availability_descriptor) \
  X(0x73, default_authority_descriptor) \
  X(0x74, related_content_descriptor) \
  X(0x75, TVA_id_descriptor) \
  X(0x76, content_identifier_descriptor) \
  X(0x77, time_slice_FEC_identifier_descriptor) \
  X(0x78, ECM_repetition_rate_descriptor) \
  X(0x79, S2_satellite_delivery_system_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kEnhancedAc3, enhanced_ac3_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kDts, DTS_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kAac, AAC_descriptor) \
  X(0x7D, XAIT_location_descriptor) \
  X(0x7E, FTA_content_management_descriptor) \
  X(standards::mpeg2_ts::descriptor_tag::kAtscAc3, AC3_audio_stream_descriptor) \
  X(0x86, caption_service_descriptor) \
  X(0x8A, cue_identifier_descriptor) \
  X(0x97, SCTE_adaptation_field_data_descriptor) \
  X(0xC4, anc_data_descriptor) \
  X(0xE9, EBP_descriptor)

/// Extension tags under 0x3F.
#define BITSTREAM_MPEG_EXTENSION_TAGS(X) \
  X(0x02, ODUpdate_descriptor) \
  X(0x03, HEVC_timing_and_HRD_descriptor) \
  X(0x04, af_extensions_descriptor) \
  X(0x05, HEVC_operation_point_descriptor) \
  X(0x06, HEVC_hierarchy_extension_descriptor) \
  X(0x07, Green_extension_descriptor) \
  X(0x08, MPEG_H_3dAudio_descriptor) \
  X(0x09, MPEG_H_3dAudio_config_descriptor) \
  X(0x0A, MPEG_H_3dAudio_scene_descriptor) \
  X(0x0B, MPEG_H_3dAudio_text_label_descriptor) \
  X(0x0C, MPEG_H_3dAudio_multi_stream_descriptor) \
  X(0x0D, MPEG_H_3dAudio_drc_loudness_descriptor) \
  X(0x0E, MPEG_H_3dAudio_command_descriptor) \
  X(0x0F, Quality_extension_descriptor) \
  X(0x10, Virtual_segmentation_descriptor) \
  X(0x12, HEVC_tile_substream_descriptor) \
  X(0x13, HEVC_subregion_descriptor) \
  X(0x14, JXS_video_descriptor)

/// Extension tags under 0x7F.
#define BITSTREAM_DVB_EXTENSION_TAGS(X) \
  X(0x00, image_icon_descriptor) \
  X(0x04, T2_delivery_system_descriptor) \
  X(0x05, SH_delivery_system_descriptor) \
  X(0x06, supplementary_audio_descriptor) \
  X(0x07, network_change_notify_descriptor) \
  X(0x08, message_descriptor) \
  X(0x09, target_region_descriptor) \
  X(0x0A, target_region_name_descriptor) \
  X(0x0B, service_relocated_descriptor) \
  X(0x0C, XAIT_PID_descriptor) \
  X(0x0D, C2_delivery_system_descriptor) \
  X(0x0E, DTS_HD_descriptor) \
  X(0x0F, DTS_neural_descriptor) \
  X(0x10, video_depth_range_descriptor) \
  X(0x11, T2MI_descriptor) \
  X(0x13, URI_linkage_descriptor) \
  X(0x15, AC4_descriptor) \
  X(0x16, C2_bundle_delivery_system_descriptor) \
  X(0x17, S2X_satellite_delivery_system_descriptor) \
  X(0x18, protection_message_descriptor) \
  X(0x19, audio_preselection_descriptor) \
  X(0x20, TTML_subtitling_descriptor) \
  X(0x21, DTS_UHD_descriptor) \
  X(0x23, vvc_subpictures_descriptor) \
  X(0x24, S2Xv2_satellite_delivery_system_descriptor)

/// The loops of an application information section (ETSI TS 102 809).
#define BITSTREAM_AIT_TAGS(X) \
  X(0x00, application_descriptor) \
  X(0x01, application_name_descriptor) \
  X(0x02, transport_protocol_descriptor) \
  X(0x03, DVB_J_application_descriptor) \
  X(0x04, DVB_J_application_location_descriptor) \
  X(0x05, external_application_authorization_descriptor) \
  X(0x08, DVB_HTML_application_descriptor) \
  X(0x09, DVB_HTML_application_location_descriptor) \
  X(0x0A, DVB_HTML_application_boundary_descriptor) \
  X(0x0B, application_icons_descriptor) \
  X(0x0C, pre_fetch_descriptor) \
  X(0x0D, DII_location_descriptor) \
  X(0x0E, delegated_application_descriptor) \
  X(0x0F, plug_in_descriptor) \
  X(0x10, application_storage_descriptor) \
  X(0x11, IP_signalling_descriptor) \
  X(0x12, provider_export_descriptor) \
  X(0x13, provider_usage_descriptor) \
  X(0x14, graphics_constraints_descriptor) \
  X(0x15, simple_application_location_descriptor) \
  X(0x16, application_usage_descriptor)

/// The loop of a splice information section (SCTE 35).
#define BITSTREAM_SPLICE_TAGS(X) \
  X(0x00, Avail_descriptor) \
  X(0x01, DTMF_descriptor) \
  X(0x02, Segmentation_descriptor) \
  X(0x03, Time_descriptor) \
  X(0x04, Audio_descriptor)

/// The loops of carousel modules and objects.
#define BITSTREAM_BIOP_TAGS(X) \
  X(0x09, compressed_module_descriptor) \
  X(0x71, caching_priority_descriptor) \
  X(0x72, content_type_descriptor)

namespace bitstream {

enum DescriptorTag : uint8_t {
  TAG_extension_descriptor = standards::mpeg2_ts::descriptor_tag::kExtension,
  TAG_DVB_extension_descriptor = standards::mpeg2_ts::descriptor_tag::kDvbExtension,
#define BITSTREAM_TAG_CONSTANT(tag, name) TAG_##name = (tag),
  BITSTREAM_MAIN_TAGS(BITSTREAM_TAG_CONSTANT)
  BITSTREAM_MPEG_EXTENSION_TAGS(BITSTREAM_TAG_CONSTANT)
  BITSTREAM_DVB_EXTENSION_TAGS(BITSTREAM_TAG_CONSTANT)
  BITSTREAM_AIT_TAGS(BITSTREAM_TAG_CONSTANT)
  BITSTREAM_SPLICE_TAGS(BITSTREAM_TAG_CONSTANT)
  BITSTREAM_BIOP_TAGS(BITSTREAM_TAG_CONSTANT)
#undef BITSTREAM_TAG_CONSTANT
};
// clang-format on

/// Tags from here on that have no class are kept as raw bytes.
inline constexpr uint8_t kFirstUserPrivateTag = 0x40;

/// The same number means different things in each of these.
enum class TagSpace : uint8_t { kMain, kMpegExtension, kDvbExtension, kAit, kSplice, kBiop, kSection };

/// The space of the descriptor loops of a table.
constexpr TagSpace SpaceOfTable(uint8_t table_id) {
  if (table_id == TABLE_ID_application_information_section) return TagSpace::kAit;
  return table_id == TABLE_ID_splice_info_section ? TagSpace::kSplice : TagSpace::kMain;
}

/// Who gives tags 0x80 to 0xFE their meaning in a loop of the main space. ATSC and SCTE have classes for theirs;
/// others, such as the owner of a private_data_specifier (EN 300 468, 6.2.31), have none here.
enum class PrivateTags : uint8_t { kAtsc, kOther };

inline constexpr uint8_t kFirstPrivateTag = 0x80;
inline constexpr uint8_t kFirstAtscTable = 0xC0;

inline constexpr uint8_t kFirstDvbTable = 0x40;
inline constexpr uint8_t kFirstUserPrivateTable = 0x80;

/// Until a registration or a private_data_specifier says otherwise: ATSC's and SCTE's in their own tables, in the
/// PMT, whose private tags are read as theirs unless another owner is signalled, and outside a section, where
/// nothing tells; nobody's in the other MPEG tables and in DVB SI.
constexpr PrivateTags PrivateTagsOfTable(uint8_t table_id) {
  return table_id == 0 || table_id == TABLE_ID_TS_program_map_section || table_id >= kFirstAtscTable
             ? PrivateTags::kAtsc
             : PrivateTags::kOther;
}

/// A registration (ISO/IEC 13818-1, 2.6.8) names the owner of its loop's private tags everywhere but in DVB SI, where
/// only the private_data_specifier does (EN 300 468, 6.2.31).
constexpr bool RegistrationsOwnPrivateTags(uint8_t table_id) {
  return table_id < kFirstDvbTable || table_id >= kFirstUserPrivateTable;
}

/// A descriptor loop's table_id, and whose tags 0x80 to 0xFE its next descriptor has.
struct DescriptorScope {
  DescriptorScope(uint8_t table_id) : DescriptorScope(table_id, PrivateTagsOfTable(table_id)) {}
  DescriptorScope(uint8_t table_id, PrivateTags private_tags) : table_id(table_id), private_tags(private_tags) {}

  uint8_t table_id;
  PrivateTags private_tags;
};

/// The space that defines `tag` for a loop of `space`: the AIT borrows one descriptor from DVB.
constexpr TagSpace SpaceOfTag(TagSpace space, uint8_t tag) {
  return space == TagSpace::kAit && tag == TAG_private_data_specifier_descriptor ? TagSpace::kMain : space;
}

}  // namespace bitstream
