// The whole adaptation field of a transport packet, with its private data and extension (ISO/IEC 13818-1, 2.4.3.4).
// Twin of spl/ts/adaptation_field.h: that one reads what the demultiplexer needs from every packet, this one the
// whole syntax to print and write.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/packets/private_data.h"

namespace bitstream {

/// Made to be read into again and again: Read resets the eight flags and the two lists, and every other member
/// means something only under its flag.
struct AdaptationField final : SyntaxObject {
  /// The size to stuff up to. Measure raises it if the content needs more, and never lowers it.
  uint8_t adaptation_field_length{};
  uint8_t discontinuity_indicator{};
  uint8_t random_access_indicator{};
  uint8_t elementary_stream_priority_indicator{};
  uint8_t PCR_flag{};
  uint8_t OPCR_flag{};
  uint8_t splicing_point_flag{};
  uint8_t transport_private_data_flag{};
  uint8_t adaptation_field_extension_flag{};
  uint64_t PCR{};   ///< 27 MHz.
  uint64_t OPCR{};  ///< 27 MHz.
  int8_t splice_countdown{};
  uint8_t transport_private_data_length{};
  std::vector<Shared<PrivateData>> private_data;

  uint8_t adaptation_field_extension_length{};
  uint8_t ltw_flag{};
  uint8_t piecewise_rate_flag{};
  uint8_t seamless_splice_flag{};
  uint8_t af_descriptor_not_present_flag{};
  uint8_t ltw_valid_flag{};
  uint16_t ltw_offset{};
  uint32_t piecewise_rate{};
  uint8_t splice_type{};
  uint64_t DTS_next_AU{};         ///< 90 kHz.
  DescriptorList af_descriptors;  ///< Raw, since their tags are a space of their own.

  void Syntax(Pass& s) override;
  bool operator==(const AdaptationField&) const = default;

  /// Read's shortcut for a valid field that has nothing but indicators, a PCR and stuffing. `body` is all that
  /// the length byte counts. Gives false, and changes nothing, for any other field.
  bool ReadOrdinary(std::span<const uint8_t> body);
  /// Sets the eight flags from the byte that carries them.
  void SetFlags(uint8_t byte);

 private:
  void Reset(uint8_t flags);
  bool HasFlags() const;
  void ContentSyntax(Pass& s);
  void ExtensionSyntax(Pass& s);
  void ExtensionTailSyntax(Pass& s);
};

}  // namespace bitstream
