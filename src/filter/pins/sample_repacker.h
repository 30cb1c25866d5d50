// Another way into the input ring: whole blocks, filled from samples of any size and stripped of their stride.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "dshow/media_type.h"
#include "filter/allocators/allocator_blocked.h"

namespace DMX {

/// Belongs to one thread at a time.
class SampleRepacker {
 public:
  /// Takes a block that `ring` has handed out.
  using Receiver = std::function<HRESULT(IMediaSample& block)>;

  SampleRepacker(Receiver receiver, uint32_t log_context) : receiver_(std::move(receiver)), log_context_(log_context) {}

  /// What does not fill a block waits for the next sample. S_FALSE, and nothing copied, for a `type` whose
  /// MPEG2_TRANSPORT_STRIDE puts the packet outside the stride.
  HRESULT CopySample(IMediaSample& sample, const dshow::CMediaType& type, CAllocatorBlocked& ring);
  /// Sends what waits as a last, short block.
  HRESULT SendRemainder(CAllocatorBlocked& ring);
  /// Drops what waits, and frees the buffers.
  void Reset();

 private:
  bool Repack(std::span<const uint8_t> input, const dshow::CMediaType& type);
  HRESULT SendBlocks(IMediaSample& sample, CAllocatorBlocked& ring);
  /// The block holds what waits and then `bytes`; it takes the times of `timed`, unless that is null.
  HRESULT SendBlock(CAllocatorBlocked& ring, std::span<const uint8_t> bytes, IMediaSample* timed);

  const Receiver receiver_;
  const uint32_t log_context_;
  std::vector<uint8_t> repacked_;
  std::vector<uint8_t> pending_;
};

}  // namespace DMX
