// The descriptors that start DVB-J and DVB-HTML applications (ETSI TS 102 727, 10.9 and 10.10). Their strings are
// plain bytes, not DVB text.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// The parameters handed to a DVB-J application, in order. They have no count and run to the end of
// the descriptor.
struct DvbJApplicationDescriptor
    : DescriptorOf<DvbJApplicationDescriptor, TAG_DVB_J_application_descriptor, AbstractApplicationDescriptor> {
  struct Parameter {
    // 0 stands for an empty parameter, which still takes up its length byte.
    uint8_t parameter_length{};
    std::vector<uint8_t> parameter_byte{};
    bool operator==(const Parameter&) const = default;
  };

  std::vector<Parameter> parameters;

  void Syntax(Pass& s) override;
  bool operator==(const DvbJApplicationDescriptor&) const = default;
};

// Where the classes of a DVB-J application are found and which one starts it.
struct DvbJApplicationLocationDescriptor
    : DescriptorOf<DvbJApplicationLocationDescriptor, TAG_DVB_J_application_location_descriptor,
                   AbstractApplicationDescriptor> {
  uint8_t base_directory_length{};
  std::vector<uint8_t> base_directory;
  uint8_t classpath_extension_length{};
  std::vector<uint8_t> classpath_extension;
  // Has no length of its own but is what the two counted strings leave over: in a body of 20 bytes
  // with strings of 4 and 6, that is 20 - 5 - 7 = 8.
  std::vector<uint8_t> initial_class;

  void Syntax(Pass& s) override;
  bool operator==(const DvbJApplicationLocationDescriptor&) const = default;
};

// The identifiers and the start parameter of a DVB-HTML application.
struct DvbHtmlApplicationDescriptor
    : DescriptorOf<DvbHtmlApplicationDescriptor, TAG_DVB_HTML_application_descriptor, AbstractApplicationDescriptor> {
  uint8_t appid_set_length{};  ///< In bytes.
  // Application ids alone, without the organization id that an `ApplicationIdentifier` has.
  std::vector<uint16_t> application_ids;
  std::vector<uint8_t> parameter;

  void Syntax(Pass& s) override;
  bool operator==(const DvbHtmlApplicationDescriptor&) const = default;
};

// Where a DVB-HTML application starts: a root, and the path of its first document.
struct DvbHtmlApplicationLocationDescriptor
    : DescriptorOf<DvbHtmlApplicationLocationDescriptor, TAG_DVB_HTML_application_location_descriptor,
                   AbstractApplicationDescriptor> {
  uint8_t physical_root_length{};
  std::vector<uint8_t> physical_root;
  std::vector<uint8_t> initial_path;

  void Syntax(Pass& s) override;
  bool operator==(const DvbHtmlApplicationLocationDescriptor&) const = default;
};

// Tells which documents belong to a DVB-HTML application, by a label and a regular expression. The
// expression is kept as bytes; nothing here compiles or checks it.
struct DvbHtmlApplicationBoundaryDescriptor
    : DescriptorOf<DvbHtmlApplicationBoundaryDescriptor, TAG_DVB_HTML_application_boundary_descriptor,
                   AbstractApplicationDescriptor> {
  uint8_t label_length{};
  std::vector<uint8_t> label;
  std::vector<uint8_t> regular_expression;

  void Syntax(Pass& s) override;
  bool operator==(const DvbHtmlApplicationBoundaryDescriptor&) const = default;
};

}  // namespace bitstream
