// The descriptors of ISO/IEC 13818-1, 2.6 that belong to no particular codec.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The coding parameters of an MPEG-1 or MPEG-2 video stream.
struct VideoStreamDescriptor : DescriptorOf<VideoStreamDescriptor, TAG_video_stream_descriptor> {
  uint8_t multiple_frame_rate_flag{};
  uint8_t frame_rate_code{};
  uint8_t MPEG_1_only_flag{};
  uint8_t constrained_parameter_flag{};
  uint8_t still_picture_flag{};
  uint8_t profile_and_level_indication{};
  uint8_t chroma_format{};
  uint8_t frame_rate_extension_flag{};

  VideoStreamDescriptor() = default;
  VideoStreamDescriptor(uint8_t length, uint8_t multiple_rates, uint8_t rate_code, uint8_t mpeg1_only,
                        uint8_t constrained, uint8_t still, uint8_t profile_and_level, uint8_t chroma,
                        uint8_t rate_extension)
      : DescriptorOf(length),
        multiple_frame_rate_flag(multiple_rates),
        frame_rate_code(rate_code),
        MPEG_1_only_flag(mpeg1_only),
        constrained_parameter_flag(constrained),
        still_picture_flag(still),
        profile_and_level_indication(profile_and_level),
        chroma_format(chroma),
        frame_rate_extension_flag(rate_extension) {}

  void Syntax(Pass& s) override;
  bool operator==(const VideoStreamDescriptor&) const = default;
};

/// The coding parameters of an MPEG-1 or MPEG-2 audio stream.
struct AudioStreamDescriptor : DescriptorOf<AudioStreamDescriptor, TAG_audio_stream_descriptor> {
  uint8_t free_format_flag{};
  uint8_t ID{};
  uint8_t layer{};
  uint8_t variable_rate_audio_indicator{};

  AudioStreamDescriptor() = default;
  AudioStreamDescriptor(uint8_t length, uint8_t free_format, uint8_t id, uint8_t audio_layer, uint8_t variable_rate)
      : DescriptorOf(length),
        free_format_flag(free_format),
        ID(id),
        layer(audio_layer),
        variable_rate_audio_indicator(variable_rate) {}

  void Syntax(Pass& s) override;
  bool operator==(const AudioStreamDescriptor&) const = default;
};

/// The place of a stream among the layers of a scalable program.
struct HierarchyDescriptor : DescriptorOf<HierarchyDescriptor, TAG_hierarchy_descriptor> {
  uint8_t no_view_scalability_flag{};
  uint8_t no_temporal_scalability_flag{};
  uint8_t no_spatial_scalability_flag{};
  uint8_t no_quality_scalability_flag{};
  uint8_t hierarchy_type{};
  uint8_t hierarchy_layer_index{};
  uint8_t tref_present_flag{};
  uint8_t hierarchy_embedded_layer_index{};
  uint8_t hierarchy_channel{};

  HierarchyDescriptor() = default;
  HierarchyDescriptor(uint8_t length, uint8_t type, uint8_t layer_index, uint8_t embedded_layer_index, uint8_t channel)
      : DescriptorOf(length),
        hierarchy_type(type),
        hierarchy_layer_index(layer_index),
        hierarchy_embedded_layer_index(embedded_layer_index),
        hierarchy_channel(channel) {}

  void Syntax(Pass& s) override;
  bool operator==(const HierarchyDescriptor&) const = default;
};

/// Names a private format by its four registered characters.
struct RegistrationDescriptor : DescriptorOf<RegistrationDescriptor, TAG_registration_descriptor> {
  uint32_t format_identifier{};
  std::vector<uint8_t> additional_identification_info;

  RegistrationDescriptor() = default;
  RegistrationDescriptor(uint8_t length, uint32_t format, std::vector<uint8_t> info)
      : DescriptorOf(length), format_identifier(format), additional_identification_info(std::move(info)) {}

  void Syntax(Pass& s) override;
  bool operator==(const RegistrationDescriptor&) const = default;
};

/// What a PES packet starts with when its data_alignment_indicator is set.
struct DataStreamAlignmentDescriptor
    : DescriptorOf<DataStreamAlignmentDescriptor, TAG_data_stream_alignment_descriptor> {
  uint8_t alignment_type{};

  DataStreamAlignmentDescriptor() = default;
  DataStreamAlignmentDescriptor(uint8_t length, uint8_t type) : DescriptorOf(length), alignment_type(type) {}

  void Syntax(Pass& s) override;
  bool operator==(const DataStreamAlignmentDescriptor&) const = default;
};

/// The grid on which video windows are placed.
struct TargetBackgroundGridDescriptor
    : DescriptorOf<TargetBackgroundGridDescriptor, TAG_target_background_grid_descriptor> {
  uint16_t horizontal_size{};
  uint16_t vertical_size{};
  uint8_t aspect_ratio_information{};

  void Syntax(Pass& s) override;
  bool operator==(const TargetBackgroundGridDescriptor&) const = default;
};

/// Where a video stream lies on the background grid.
struct VideoWindowDescriptor : DescriptorOf<VideoWindowDescriptor, TAG_video_window_descriptor> {
  uint16_t horizontal_offset{};
  uint16_t vertical_offset{};
  uint8_t window_priority{};

  void Syntax(Pass& s) override;
  bool operator==(const VideoWindowDescriptor&) const = default;
};

/// A conditional access system and the PID of its ECMs or EMMs.
struct CaDescriptor : DescriptorOf<CaDescriptor, TAG_CA_descriptor> {
  uint16_t CA_system_ID{};
  uint16_t CA_PID{};
  std::vector<uint8_t> private_data_byte;

  CaDescriptor() = default;
  CaDescriptor(uint8_t length, uint16_t system, uint16_t pid, std::vector<uint8_t> data)
      : DescriptorOf(length), CA_system_ID(system), CA_PID(pid), private_data_byte(std::move(data)) {}

  void Syntax(Pass& s) override;
  bool operator==(const CaDescriptor&) const = default;
};

/// The languages of a stream.
struct Iso639LanguageDescriptor : DescriptorOf<Iso639LanguageDescriptor, TAG_ISO_639_language_descriptor> {
  struct Entry {
    uint32_t ISO_639_language_code{};  ///< Three characters, the first one highest.
    uint8_t audio_type{};
    bool operator==(const Entry&) const = default;
  };

  std::vector<Entry> entries;

  Iso639LanguageDescriptor() = default;
  Iso639LanguageDescriptor(uint8_t length, std::vector<Entry> languages)
      : DescriptorOf(length), entries(std::move(languages)) {}

  void Syntax(Pass& s) override;
  bool operator==(const Iso639LanguageDescriptor&) const = default;
};

/// The accuracy of the clock behind the time stamps.
struct SystemClockDescriptor : DescriptorOf<SystemClockDescriptor, TAG_system_clock_descriptor> {
  uint8_t external_clock_reference_indicator{};
  uint8_t clock_accuracy_integer{};
  uint8_t clock_accuracy_exponent{};

  void Syntax(Pass& s) override;
  bool operator==(const SystemClockDescriptor&) const = default;
};

/// The bounds of the legal time window offsets, for remultiplexers.
struct MultiplexBufferUtilizationDescriptor
    : DescriptorOf<MultiplexBufferUtilizationDescriptor, TAG_multiplex_buffer_utilization_descriptor> {
  uint8_t bound_valid_flag{};
  uint16_t LTW_offset_lower_bound{};
  uint16_t LTW_offset_upper_bound{};

  void Syntax(Pass& s) override;
  bool operator==(const MultiplexBufferUtilizationDescriptor&) const = default;
};

/// Identifies a work.
struct CopyrightDescriptor : DescriptorOf<CopyrightDescriptor, TAG_copyright_descriptor> {
  uint32_t copyright_identifier{};
  std::vector<uint8_t> additional_copyright_info;

  void Syntax(Pass& s) override;
  bool operator==(const CopyrightDescriptor&) const = default;
};

/// The rate is in units of 50 bytes a second.
struct MaximumBitrateDescriptor : DescriptorOf<MaximumBitrateDescriptor, TAG_maximum_bitrate_descriptor> {
  uint32_t maximum_bitrate{};

  MaximumBitrateDescriptor() = default;
  MaximumBitrateDescriptor(uint8_t length, uint32_t rate) : DescriptorOf(length), maximum_bitrate(rate) {}

  void Syntax(Pass& s) override;
  bool operator==(const MaximumBitrateDescriptor&) const = default;
};

/// Carries a number whose meaning is private.
struct PrivateDataIndicatorDescriptor
    : DescriptorOf<PrivateDataIndicatorDescriptor, TAG_private_data_indicator_descriptor> {
  uint32_t private_data_indicator{};

  void Syntax(Pass& s) override;
  bool operator==(const PrivateDataIndicatorDescriptor&) const = default;
};

/// The leak rate is in units of 400 bits a second, the size in bytes.
struct SmoothingBufferDescriptor : DescriptorOf<SmoothingBufferDescriptor, TAG_smoothing_buffer_descriptor> {
  uint32_t sb_leak_rate{};
  uint32_t sb_size{};

  void Syntax(Pass& s) override;
  bool operator==(const SmoothingBufferDescriptor&) const = default;
};

/// How video leaves the multiplex buffer of the system target decoder.
struct StdDescriptor : DescriptorOf<StdDescriptor, TAG_STD_descriptor> {
  uint8_t leak_valid_flag{};

  void Syntax(Pass& s) override;
  bool operator==(const StdDescriptor&) const = default;
};

/// The structure of the groups of pictures.
struct IbpDescriptor : DescriptorOf<IbpDescriptor, TAG_IBP_descriptor> {
  uint8_t closed_gop_flag{};
  uint8_t identical_gop_flag{};
  uint16_t max_gop_length{};

  void Syntax(Pass& s) override;
  bool operator==(const IbpDescriptor&) const = default;
};

/// The profile of the transport stream, such as adaptive streaming.
struct TransportProfileDescriptor : DescriptorOf<TransportProfileDescriptor, TAG_Transport_profile_descriptor> {
  uint8_t transport_profile{};
  std::vector<uint8_t> private_data;

  void Syntax(Pass& s) override;
  bool operator==(const TransportProfileDescriptor&) const = default;
};

/// Says that adaptation fields of the stream may carry af_descriptors.
struct AfExtensionsDescriptor
    : DescriptorOf<AfExtensionsDescriptor, TAG_af_extensions_descriptor, ExtensionDescriptor> {
  void Syntax(Pass&) override {}
  bool operator==(const AfExtensionsDescriptor&) const = default;
};

}  // namespace bitstream
