// The descriptors of the DTS family (EN 300 468, Annexes G and L).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct DtsDescriptor : DescriptorOf<DtsDescriptor, TAG_DTS_descriptor> {
  uint8_t sample_rate_code{};
  uint8_t bit_rate_code{};
  uint8_t nblks{};
  // Fourteen bits on the wire, so at most 16383.
  uint16_t fsize{};
  uint8_t surround_mode{};
  uint8_t lfe_flag{};
  uint8_t extended_surround_flag{};
  // Whatever follows the five fixed bytes; may be empty.
  std::vector<uint8_t> additional_info_byte;

  void Syntax(Pass& s) override;
  bool operator==(const DtsDescriptor&) const = default;
};

struct DtsHdDescriptor : DescriptorOf<DtsHdDescriptor, TAG_DTS_HD_descriptor, DvbExtensionDescriptor> {
  struct AssetInfo {
    uint8_t asset_construction{};
    uint8_t vbr_flag{};
    // At 1 the 13-bit rate field is bit_rate_scaled, otherwise bit_rate.
    uint8_t post_encode_br_scaling_flag{};
    // At 1 a component_type byte is present; language_code_flag does the same for the language
    // code.
    uint8_t component_type_flag{};
    uint8_t language_code_flag{};
    // At most 8191. The comparison covers both rate members, including the one that the flag
    // leaves unused.
    uint16_t bit_rate_scaled{};
    uint16_t bit_rate{};
    uint8_t component_type{};
    uint32_t ISO_639_language_code{};

    AssetInfo() = default;
    /// `rate` becomes `bit_rate_scaled` if `scaled` is 1, else `bit_rate`.
    AssetInfo(uint8_t construction, uint8_t vbr, uint8_t scaled, uint8_t has_type, uint8_t has_language, uint16_t rate,
              uint8_t type, uint32_t language);
    void Syntax(Pass& s);
    bool operator==(const AssetInfo&) const = default;
  };

  struct SubstreamInfo {
    // Bytes that follow this one in the record, assets included.
    uint8_t substream_length{};
    uint8_t num_assets{};  ///< One less than there are.
    uint8_t channel_count{};
    uint8_t lfe_flag{};
    uint8_t sampling_frequency{};
    uint8_t sample_resolution{};
    // One to eight entries, as the 3-bit count stores one less; an empty list has no coded form.
    std::vector<AssetInfo> asset_info;
    void Syntax(Pass& s);
    bool operator==(const SubstreamInfo&) const = default;
  };

  // Each flag must be exactly 1 for its record to be handled. A further substream would need a
  // flag, a record and a row in kSubstreams.
  uint8_t substream_core_flag{};
  uint8_t substream_0_flag{};
  uint8_t substream_1_flag{};
  uint8_t substream_2_flag{};
  uint8_t substream_3_flag{};
  // The content matters only while the matching flag is 1; Syntax and the comparison pass over it
  // otherwise.
  SubstreamInfo substream_info_core;
  SubstreamInfo substream_info_0;
  SubstreamInfo substream_info_1;
  SubstreamInfo substream_info_2;
  SubstreamInfo substream_info_3;
  std::vector<uint8_t> additional_info_byte;

  /// One record alone, as the descriptor's passes take those whose flag is 1. Measure sets its num_assets and
  /// substream_length.
  static Result ReadSubstreamInfo(BitstreamContext& context, SubstreamInfo& info);
  static Result WriteSubstreamInfo(BitstreamContext& context, SubstreamInfo& info);
  // The lengths inside a record depend on its assets, so measure again after changing asset_info.
  static Result MeasureSubstreamInfo(BitstreamContext& context, SubstreamInfo& info);
  static Result VisitSubstreamInfo(BitstreamContext& context, SubstreamInfo& info);

  void Syntax(Pass& s) override;
  // Not defaulted, because a default would also compare records whose flag is off.
  bool operator==(const DtsHdDescriptor&) const;
};

struct DtsNeuralDescriptor : DescriptorOf<DtsNeuralDescriptor, TAG_DTS_neural_descriptor, DvbExtensionDescriptor> {
  // The one fixed byte of the body; the rest is additional_info_byte.
  uint8_t config_id{};
  std::vector<uint8_t> additional_info_byte;

  void Syntax(Pass& s) override;
  bool operator==(const DtsNeuralDescriptor&) const = default;
};

struct DtsUhdDescriptor : DescriptorOf<DtsUhdDescriptor, TAG_DTS_UHD_descriptor, DvbExtensionDescriptor> {
  uint8_t decoder_profile_code{};
  uint8_t frame_duration_code{};
  uint8_t max_payload_code{};
  // Kept as a member and not skipped as reserved bits, so its value takes part in the comparison.
  uint8_t DTS_reserved{};
  uint8_t stream_index{};
  // Starts after the two bytes of packed fields and runs to the end.
  std::vector<uint8_t> codec_selector_byte;

  void Syntax(Pass& s) override;
  bool operator==(const DtsUhdDescriptor&) const = default;
};

}  // namespace bitstream
