// The names that the standards give to descriptors. All are static strings.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The name of the descriptor's tag in the loops of the table `scope`.
const char* GetDescriptorName(const Descriptor& descriptor, uint8_t scope);

/// The name in the main table or, for 0x3F and 0x7F, in its extension tables.
const char* GetDescriptorTagName(const Descriptor& descriptor);

/// What stands for the name of a main-table tag that has none.
const char* GetUnlistedDescriptorName(uint8_t tag);

const char* GetAitDescriptorName(uint8_t tag);
const char* GetBiopDescriptorTagName(uint8_t tag);
inline const char* GetBiopDescriptorName(const Descriptor& descriptor) {
  return GetBiopDescriptorTagName(descriptor.descriptor_tag);
}

}  // namespace bitstream
