// The descriptors that say where the files of an application are found (ETSI TS 102 809, 5.3.6; TS 102 727, 10.8).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// How an application is delivered: the protocol, and selector bytes whose meaning depends on it.
struct TransportProtocolDescriptor
    : DescriptorOf<TransportProtocolDescriptor, TAG_transport_protocol_descriptor, AbstractApplicationDescriptor> {
  uint16_t protocol_id{};
  // `ApplicationDescriptor` lists these labels to say which transports carry the application.
  uint8_t transport_protocol_label{};
  std::vector<uint8_t> selector_byte;  ///< Not parsed, whatever the protocol.

  TransportProtocolDescriptor() = default;
  // Stores `length` as given, without checking it against the selector. The fixed fields take 3
  // bytes, so a selector of 5 belongs to a length of 8.
  TransportProtocolDescriptor(uint8_t length, uint16_t protocol, uint8_t label, std::vector<uint8_t> selector)
      : DescriptorOf(length),
        protocol_id(protocol),
        transport_protocol_label(label),
        selector_byte(std::move(selector)) {}

  void Syntax(Pass& s) override;
  bool operator==(const TransportProtocolDescriptor&) const = default;
};

// The path of the application's entry point, which makes up the whole body; its length is thus
// that of the descriptor.
struct SimpleApplicationLocationDescriptor
    : DescriptorOf<SimpleApplicationLocationDescriptor, TAG_simple_application_location_descriptor,
                   AbstractApplicationDescriptor> {
  std::vector<uint8_t> initial_path;

  SimpleApplicationLocationDescriptor() = default;
  SimpleApplicationLocationDescriptor(uint8_t length, std::vector<uint8_t> path)
      : DescriptorOf(length), initial_path(std::move(path)) {}

  void Syntax(Pass& s) override;
  bool operator==(const SimpleApplicationLocationDescriptor&) const = default;
};

// Names the IP platform on which the application is signalled.
struct IpSignallingDescriptor
    : DescriptorOf<IpSignallingDescriptor, TAG_IP_signalling_descriptor, AbstractApplicationDescriptor> {
  // Coded in 24 bits, so the top byte has to be 0 for the value to fit.
  uint32_t platform_id{};

  void Syntax(Pass& s) override;
  bool operator==(const IpSignallingDescriptor&) const = default;
};

/// The carousel modules that are worth fetching in advance.
struct PreFetchDescriptor : DescriptorOf<PreFetchDescriptor, TAG_pre_fetch_descriptor, AbstractApplicationDescriptor> {
  // One label of modules and its priority. The label is a counted string and differs from the
  // one-byte `transport_protocol_label`.
  struct Label {
    uint8_t label_length{};
    std::vector<uint8_t> label{};
    uint8_t prefetch_priority{};
    bool operator==(const Label&) const = default;
  };

  // Applies to the whole descriptor: the transport in which the labelled modules lie.
  uint8_t transport_protocol_label{};
  std::vector<Label> labels;

  void Syntax(Pass& s) override;
  bool operator==(const PreFetchDescriptor&) const = default;
};

/// The download info indications that list those modules.
struct DiiLocationDescriptor
    : DescriptorOf<DiiLocationDescriptor, TAG_DII_location_descriptor, AbstractApplicationDescriptor> {
  // One indication: its identification, and the stream that carries it.
  struct DiiEntry {
    // Coded in 15 bits behind a reserved one, so at most 0x7FFF.
    uint16_t dii_identification{};
    // Refers to an elementary stream by its association tag, not by its PID.
    uint16_t association_tag{};
    bool operator==(const DiiEntry&) const = default;
  };

  uint8_t transport_protocol_label{};
  std::vector<DiiEntry> dii_loop;

  void Syntax(Pass& s) override;
  bool operator==(const DiiLocationDescriptor&) const = default;
};

}  // namespace bitstream
