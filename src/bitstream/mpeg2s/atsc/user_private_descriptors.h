// Descriptors that ATSC, SCTE, SMPTE and CableLabs define in the user-private range of tags.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The closed captions in a video stream (ATSC A/65, 6.9.2).
struct CaptionServiceDescriptor : DescriptorOf<CaptionServiceDescriptor, TAG_caption_service_descriptor> {
  struct Entry {
    uint32_t language{};
    uint8_t digital_cc{};
    uint8_t line21_field{};            ///< If `digital_cc` is 0.
    uint8_t caption_service_number{};  ///< Otherwise.
    uint8_t easy_reader{};
    uint8_t wide_aspect_ratio{};

    Entry() = default;
    /// `service` becomes `caption_service_number` if `digital` is not 0, else `line21_field`.
    Entry(uint32_t language_code, uint8_t digital, uint8_t service, uint8_t easy, uint8_t wide)
        : language(language_code),
          digital_cc(digital),
          line21_field(digital ? 0 : service),
          caption_service_number(digital ? service : 0),
          easy_reader(easy),
          wide_aspect_ratio(wide) {}

    void Syntax(Pass& s);
    bool operator==(const Entry& other) const;
  };

  uint8_t number_of_services{};
  std::vector<Entry> entries;

  CaptionServiceDescriptor() = default;
  CaptionServiceDescriptor(uint8_t length, uint8_t count, std::vector<Entry> services)
      : DescriptorOf(length), number_of_services(count), entries(std::move(services)) {}

  void Syntax(Pass& s) override;
  bool operator==(const CaptionServiceDescriptor&) const = default;
};

/// The splice commands that a PID may carry (SCTE 35, 8.2).
struct CueIdentifierDescriptor : DescriptorOf<CueIdentifierDescriptor, TAG_cue_identifier_descriptor> {
  uint8_t cue_stream_type{};

  void Syntax(Pass& s) override;
  bool operator==(const CueIdentifierDescriptor&) const = default;
};

/// Says that the private data of a stream's adaptation fields are tagged (SCTE 128).
struct ScteAdaptationFieldDataDescriptor
    : DescriptorOf<ScteAdaptationFieldDataDescriptor, TAG_SCTE_adaptation_field_data_descriptor> {
  void Syntax(Pass&) override {}
  bool operator==(const ScteAdaptationFieldDataDescriptor&) const = default;
};

/// Marks a stream of ancillary data packets (SMPTE ST 2038).
struct AncDataDescriptor : DescriptorOf<AncDataDescriptor, TAG_anc_data_descriptor> {
  std::vector<uint8_t> descriptor;

  AncDataDescriptor() = default;
  AncDataDescriptor(uint8_t length, std::vector<uint8_t> bytes) : DescriptorOf(length), descriptor(std::move(bytes)) {}

  void Syntax(Pass& s) override;
  bool operator==(const AncDataDescriptor&) const = default;
};

/// The spacing of a stream's encoder boundary points (CableLabs OC-SP-EBP). While descriptor_length is 0 it has no
/// body in any pass, Measure included.
struct EbpDescriptor : DescriptorOf<EbpDescriptor, TAG_EBP_descriptor> {
  struct Partition {
    uint8_t EBP_data_explicit_flag{};
    uint8_t representation_id_flag{};
    uint8_t partition_id{};
    uint8_t boundary_flag{};
    uint64_t EBP_distance{};
    uint8_t SAP_type_max = 2;
    uint8_t acquisition_time_flag{};
    uint16_t EBP_PID{};
    uint64_t representation_id{};

    void Syntax(Pass& s, unsigned distance_bits);
    bool operator==(const Partition&) const = default;
  };

  uint8_t num_partitions{};
  uint8_t timescale_flag{};
  uint32_t ticks_per_second{};
  uint8_t EBP_distance_width_minus_1{};  ///< Bytes.
  std::vector<Partition> partitions;

  EbpDescriptor() = default;
  EbpDescriptor(uint8_t length, uint8_t count, uint8_t timescale, std::vector<Partition> entries);
  EbpDescriptor(uint8_t length, uint8_t count, uint8_t timescale, uint32_t ticks, uint8_t width_minus_1,
                std::vector<Partition> entries);

  void Syntax(Pass& s) override;
  bool operator==(const EbpDescriptor&) const = default;
};

}  // namespace bitstream
