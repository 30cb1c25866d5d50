// Tells a bare audio stream from a transport stream where its frames are as long as a packet stride.
#pragma once

#include <cstdint>

namespace SPL_TS {

/// Whether the frames of one bare audio stream follow each other from near the start of the buffer to its end,
/// each confirmed beyond its sync word: AC-3 and E-AC-3 by their CRCs, MPEG audio and ADTS by headers of one format.
/// Frames of a packet stride may show 0x47 at the same place in each, which then looks like a sync byte per packet;
/// their own sync words and checks say more.
bool IsRunOfAudioFrames(const uint8_t* data, uint32_t size);

}  // namespace SPL_TS
