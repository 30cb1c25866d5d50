// What kind of transport stream this is, and whose private descriptors it uses (EN 300 468, 6.2 and 7.2).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The system that the stream complies with, such as "DVB".
struct TransportStreamDescriptor : DescriptorOf<TransportStreamDescriptor, TAG_transport_stream_descriptor> {
  std::vector<uint8_t> byte;

  TransportStreamDescriptor() = default;
  TransportStreamDescriptor(uint8_t length, std::vector<uint8_t> system)
      : DescriptorOf(length), byte(std::move(system)) {}

  void Syntax(Pass& s) override;
  bool operator==(const TransportStreamDescriptor&) const = default;
};

/// What it takes to play or copy a partial transport stream.
struct PartialTransportStreamDescriptor
    : DescriptorOf<PartialTransportStreamDescriptor, TAG_partial_transport_stream_descriptor> {
  uint32_t peak_rate{};                         ///< In units of 400 bit/s.
  uint32_t minimum_overall_smoothing_rate{};    ///< In units of 400 bit/s.
  uint16_t maximum_overall_smoothing_buffer{};  ///< In bytes.

  void Syntax(Pass& s) override;
  bool operator==(const PartialTransportStreamDescriptor&) const = default;
};

/// Who defines the private descriptors that follow it in the loop.
struct PrivateDataSpecifierDescriptor
    : DescriptorOf<PrivateDataSpecifierDescriptor, TAG_private_data_specifier_descriptor> {
  uint32_t private_data_specifier{};

  PrivateDataSpecifierDescriptor() = default;
  PrivateDataSpecifierDescriptor(uint8_t length, uint32_t specifier)
      : DescriptorOf(length), private_data_specifier(specifier) {}

  void Syntax(Pass& s) override;
  bool operator==(const PrivateDataSpecifierDescriptor&) const = default;
};

}  // namespace bitstream
