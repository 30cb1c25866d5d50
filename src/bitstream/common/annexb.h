// Cuts an AVC, HEVC or MPEG-2 video byte stream into the units between its start codes.
#pragma once

#include <cstdint>
#include <memory>

#include "bitstream/common/result.h"

namespace bitstream {

class AnnexB;

/// Receives a unit without its start code, from inside the push that completes it. The bytes, of which there may be
/// none, last only for the call. Only the flush passes the result on.
using AnnexBCallback = Result (*)(void* user, AnnexB* splitter, const uint8_t* unit, uint64_t size, uint64_t tag,
                                  uint32_t prefix_length);

void AnnexBDestroy(AnnexB* splitter);

struct AnnexBDeleter {
  void operator()(AnnexB* splitter) const { AnnexBDestroy(splitter); }
};
using AnnexBPtr = std::unique_ptr<AnnexB, AnnexBDeleter>;

/// A splitter for start codes of 3 or 4 bytes; null when memory runs out. `initial_tag` stands for "no tag".
AnnexBPtr AnnexBCreate(AnnexBCallback callback, void* user, uint64_t initial_tag, bool remove_emulation_prevention);

/// The same for MPEG-2 video, where a zero before 00 00 01 stays with the previous unit.
AnnexBPtr AnnexBCreateMpeg2(AnnexBCallback callback, void* user, uint64_t initial_tag);

/// Drops what is gathered and looks for a first start code again. The stream position stays.
Result AnnexBReset(AnnexB* splitter);

/// `tag` goes to the first unit whose start code is completed by this or a later push. Null `data` with size 0
/// flushes: it delivers the last unit and resets. Gathering more than about 82 MiB resets and gives `kOutOfMemory`.
Result AnnexBPush(AnnexB* splitter, const uint8_t* data, uint64_t size, uint64_t tag);

/// Sets the stream position of the next byte pushed.
void AnnexBSetPosition(AnnexB* splitter, uint64_t position);

/// During a callback: the stream position of the unit's start code.
uint64_t AnnexBGetUnitPosition(const AnnexB* splitter);

bool AnnexBIsEmpty(const AnnexB* splitter);
bool AnnexBIsSynced(const AnnexB* splitter);
uint64_t AnnexBGetBufferedSize(const AnnexB* splitter);

}  // namespace bitstream
