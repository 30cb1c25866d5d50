// The descriptor that says how a stream is cut into virtual segments.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct VirtualSegmentationDescriptor
    : DescriptorOf<VirtualSegmentationDescriptor, TAG_Virtual_segmentation_descriptor, ExtensionDescriptor> {
  // An entry carries either `maximum_duration`, when `explicit_boundary_flag` is set, or
  // `boundary_PID`, when it is clear.
  struct Partition {
    uint8_t explicit_boundary_flag{};
    uint8_t partition_id{};
    uint8_t SAP_type_max{};
    uint16_t boundary_PID{};
    // Needs 64 bits because the longest coded form has 37.
    uint64_t maximum_duration{};
    bool operator==(const Partition&) const = default;
  };

  uint8_t num_partitions{};
  uint8_t timescale_flag{};
  uint32_t ticks_per_second{};
  // Counts in bytes on top of 13 bits, so 2 gives 8 * 2 + 13 = 29. Used only with
  // `timescale_flag`.
  uint8_t maximum_duration_length_minus_1{};
  std::vector<Partition> partitions;

  void Syntax(Pass& s) override;
  bool operator==(const VirtualSegmentationDescriptor&) const = default;
};

}  // namespace bitstream
