// The descriptors of EN 300 468 for scrambling and protection, buffering, stuffing and news gathering.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// The body is one byte, a code that is kept as it comes.
struct ScramblingDescriptor : DescriptorOf<ScramblingDescriptor, TAG_scrambling_descriptor> {
  uint8_t scrambling_mode{};

  void Syntax(Pass& s) override;
  bool operator==(const ScramblingDescriptor&) const = default;
};

// Four fixed bytes come first and private data takes the rest, so a descriptor_length of 10 leaves
// 6 private bytes.
struct EcmRepetitionRateDescriptor : DescriptorOf<EcmRepetitionRateDescriptor, TAG_ECM_repetition_rate_descriptor> {
  uint16_t CA_system_id{};
  uint16_t ECM_repetition_rate{};
  std::vector<uint8_t> private_data_byte;

  void Syntax(Pass& s) override;
  bool operator==(const EcmRepetitionRateDescriptor&) const = default;
};

// All four fields share one byte, with three reserved bits after user_defined.
struct FtaContentManagementDescriptor
    : DescriptorOf<FtaContentManagementDescriptor, TAG_FTA_content_management_descriptor> {
  uint8_t user_defined{};
  uint8_t do_not_scramble{};
  uint8_t control_remote_access_over_internet{};
  uint8_t do_not_apply_revocation{};

  void Syntax(Pass& s) override;
  bool operator==(const FtaContentManagementDescriptor&) const = default;
};

struct ProtectionMessageDescriptor
    : DescriptorOf<ProtectionMessageDescriptor, TAG_protection_message_descriptor, DvbExtensionDescriptor> {
  // Has 4 bits in the stream, so at most 15 tags fit.
  uint8_t component_count{};
  std::vector<uint8_t> component_tag;

  void Syntax(Pass& s) override;
  bool operator==(const ProtectionMessageDescriptor&) const = default;
};

// One byte holds both codes. Whatever follows is treated as stuffing.
struct ShortSmoothingBufferDescriptor
    : DescriptorOf<ShortSmoothingBufferDescriptor, TAG_short_smoothing_buffer_descriptor> {
  uint8_t sb_size{};
  uint8_t sb_leak_rate{};
  // The vector's size takes part in equality, so descriptors with different amounts of stuffing
  // differ.
  std::vector<uint8_t> reserved_bytes;  ///< Only their number is kept.

  void Syntax(Pass& s) override;
  bool operator==(const ShortSmoothingBufferDescriptor&) const = default;
};

// The bytes are kept with their values, unlike the reserved bytes of
// ShortSmoothingBufferDescriptor.
struct StuffingDescriptor : DescriptorOf<StuffingDescriptor, TAG_stuffing_descriptor> {
  std::vector<uint8_t> stuffing_bytes;

  void Syntax(Pass& s) override;
  bool operator==(const StuffingDescriptor&) const = default;
};

// The content is not interpreted: the whole body goes into byte.
struct DsngDescriptor : DescriptorOf<DsngDescriptor, TAG_DSNG_descriptor> {
  std::vector<uint8_t> byte;

  void Syntax(Pass& s) override;
  bool operator==(const DsngDescriptor&) const = default;
};

}  // namespace bitstream
