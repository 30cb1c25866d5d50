// Descriptors that label content and signal its metadata, also green and quality metadata.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct ContentLabelingDescriptor : DescriptorOf<ContentLabelingDescriptor, TAG_content_labeling_descriptor> {
  uint16_t metadata_application_format{};
  uint32_t metadata_application_format_identifier{};
  uint8_t content_reference_id_record_flag{};
  uint8_t content_time_base_indicator{};
  uint8_t content_reference_id_record_length{};
  std::vector<uint8_t> content_reference_id_byte;
  uint64_t content_time_base_value{};
  uint64_t metadata_time_base_value{};
  uint8_t contentId{};
  uint8_t time_base_association_data_length{};
  std::vector<uint8_t> private_data_byte;

  void Syntax(Pass& s) override;
  bool operator==(const ContentLabelingDescriptor&) const = default;
};

struct MetadataPointerDescriptor : DescriptorOf<MetadataPointerDescriptor, TAG_metadata_pointer_descriptor> {
  uint16_t metadata_application_format{};
  uint32_t metadata_application_format_identifier{};
  uint8_t metadata_format{};
  uint32_t metadata_format_identifier{};
  uint8_t metadata_service_id{};
  uint8_t metadata_locator_record_flag{};
  uint8_t MPEG_carriage_flags{};
  uint8_t metadata_locator_record_length{};
  std::vector<uint8_t> metadata_locator_record_byte;
  uint16_t program_number{};
  uint16_t transport_stream_location{};
  uint16_t transport_stream_id{};
  std::vector<uint8_t> private_data_byte;

  void Syntax(Pass& s) override;
  bool operator==(const MetadataPointerDescriptor&) const = default;
};

struct MetadataDescriptor : DescriptorOf<MetadataDescriptor, TAG_metadata_descriptor> {
  uint16_t metadata_application_format{};
  uint32_t metadata_application_format_identifier{};
  uint8_t metadata_format{};
  uint32_t metadata_format_identifier{};
  uint8_t metadata_service_id{};
  uint8_t decoder_config_flags{};
  uint8_t DSMCC_flag{};
  uint8_t service_identification_length{};
  std::vector<uint8_t> service_identification_record_byte;
  uint8_t decoder_config_length{};
  std::vector<uint8_t> decoder_config_byte;
  uint8_t dec_config_identification_record_length{};
  std::vector<uint8_t> dec_config_identification_record_byte;
  uint8_t decoder_config_metadata_service_id{};
  uint8_t reserved_data_length{};
  std::vector<uint8_t> private_data_byte;

  void Syntax(Pass& s) override;
  bool operator==(const MetadataDescriptor&) const = default;
};

struct MetadataStdDescriptor : DescriptorOf<MetadataStdDescriptor, TAG_metadata_STD_descriptor> {
  uint32_t metadata_input_leak_rate{};
  uint32_t metadata_buffer_size{};
  uint32_t metadata_output_leak_rate{};

  void Syntax(Pass& s) override;
  bool operator==(const MetadataStdDescriptor&) const = default;
};

struct GreenExtensionDescriptor
    : DescriptorOf<GreenExtensionDescriptor, TAG_Green_extension_descriptor, ExtensionDescriptor> {
  uint8_t num_constant_backlight_voltage_time_intervals{};
  std::vector<uint16_t> constant_backlight_voltage_time_interval;
  uint8_t num_max_variations{};
  std::vector<uint16_t> max_variation;

  void Syntax(Pass& s) override;
  bool operator==(const GreenExtensionDescriptor&) const = default;
};

/// The codes run to the end of the descriptor, whatever `metric_count` says.
struct QualityExtensionDescriptor
    : DescriptorOf<QualityExtensionDescriptor, TAG_Quality_extension_descriptor, ExtensionDescriptor> {
  uint8_t field_size_bytes{};
  uint8_t metric_count{};
  std::vector<uint32_t> metric_code;

  void Syntax(Pass& s) override;
  bool operator==(const QualityExtensionDescriptor&) const = default;
};

}  // namespace bitstream
