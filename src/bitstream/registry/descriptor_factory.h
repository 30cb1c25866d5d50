// Turns the next descriptor of a loop into an object of its class.
//
// Each function reads the descriptor at the cursor inside its declared length, reports the outcome, and leaves
// the cursor behind it whatever happens. It gives null for a descriptor that fails or has no class. In JSON read
// it gives the object at its defaults, for the loop to fill.
#pragma once

#include <span>

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// `scope.table_id` is the table_id of the section that holds the loop, or 0 outside a section.
std::shared_ptr<Descriptor> ReadDescriptor(BitstreamContext& context, DescriptorScope scope);

/// The main table with its extension tables. A descriptor that has no class, or that its class refuses, gives a
/// `UserPrivateDescriptor`; so does a tag from 0x80 to 0xFE that `private_tags` does not give to ATSC or SCTE.
std::shared_ptr<Descriptor> CreateDescriptor(BitstreamContext& context, uint8_t tag,
                                             PrivateTags private_tags = PrivateTags::kAtsc);
std::shared_ptr<Descriptor> CreateAitDescriptor(BitstreamContext& context, uint8_t tag);
std::shared_ptr<Descriptor> CreateSpliceDescriptor(BitstreamContext& context, uint8_t tag);

/// For the loops of carousel modules and objects. Reports nothing.
std::shared_ptr<Descriptor> CreateDsmccDescriptor(BitstreamContext& context);

/// For loops whose tags have no classes: always a `UserPrivateDescriptor`. Reports nothing.
std::shared_ptr<Descriptor> CreateRawDescriptor(BitstreamContext& context);

/// Whose private tags the descriptors after `descriptor` have: a private_data_specifier gives them to its owner
/// (EN 300 468, 6.2.31).
PrivateTags PrivateTagsAfter(DescriptorScope scope, const Descriptor& descriptor);

/// Whose they are from the start of the loop `loop` (its bytes): a registration anywhere in it (ISO/IEC 13818-1,
/// 2.6.8) gives the whole loop to ATSC and SCTE or to another, where registrations count; the first one holds.
PrivateTags PrivateTagsOfLoop(DescriptorScope scope, std::span<const uint8_t> loop);

/// Whose they are for the streams of a programme: those of its registration, if it has one.
PrivateTags PrivateTagsOfProgramme(DescriptorScope scope, const DescriptorList& programme_descriptors);

}  // namespace bitstream
