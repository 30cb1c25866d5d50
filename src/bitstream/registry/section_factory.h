// Turns the next section into an object of its class.
#pragma once

#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

/// Reads the section at the cursor and goes on behind it and any stuffing. Gives null for a section that fails,
/// which is reported and skipped; for stuffing, which is skipped; and for a section that is not all there, where
/// the cursor stays. In JSON read it fills the section from the current JSON value.
std::shared_ptr<Section> CreateSection(BitstreamContext& context);

/// Steps over a run of 0xFF.
void SkipStuffingBytes(BitstreamContext& context);

}  // namespace bitstream
