// Turns the next descriptor of a loop into an object of its class.
//
// Each function reads the descriptor at the cursor inside its declared length, reports the outcome, and leaves
// the cursor behind it whatever happens. It gives null for a descriptor that fails or has no class. In JSON read
// it gives the object at its defaults, for the loop to fill.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// `scope` is the table_id of the section that holds the loop, or 0 outside a section.
std::shared_ptr<Descriptor> ReadDescriptor(BitstreamContext& context, uint8_t scope);

/// The main table with its extension tables. A tag from 0x40 on without a class gives a `UserPrivateDescriptor`.
std::shared_ptr<Descriptor> CreateDescriptor(BitstreamContext& context, uint8_t tag);
std::shared_ptr<Descriptor> CreateAitDescriptor(BitstreamContext& context, uint8_t tag);
std::shared_ptr<Descriptor> CreateSpliceDescriptor(BitstreamContext& context, uint8_t tag);

/// For the loops of carousel modules and objects. Reports nothing.
std::shared_ptr<Descriptor> CreateDsmccDescriptor(BitstreamContext& context);

/// For loops whose tags have no classes: always a `UserPrivateDescriptor`. Reports nothing.
std::shared_ptr<Descriptor> CreateRawDescriptor(BitstreamContext& context);

}  // namespace bitstream
