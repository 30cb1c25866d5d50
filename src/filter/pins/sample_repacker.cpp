/*
 * Turns samples of any size into blocks of the ring's buffer size and passes them to a receiver.
 * `CopySample` first copies the payload into `repacked_`, taking only the packets out of a strided
 * layout, then cuts it into blocks. Bytes that don't fill a block stay in `pending_` and lead the
 * next block, so samples must come in stream order. At the end of the stream `SendRemainder` has
 * to follow, or those bytes never leave; `Reset` discards them.
 */
#include "filter/pins/sample_repacker.h"

#include <algorithm>
#include <cstring>

#include "filter/log.h"

// Needs the DirectShow declarations before it.
#include <bdatypes.h>

#define LOG_COPY(level, ...) LOG_DSHOW_AT(level, log_sources::kDemuxerPinInput, "CopySample", __VA_ARGS__)

namespace DMX {

// The function's try block also covers `Repack`, whose vectors may throw when memory runs out. A
// failure is returned, never thrown at the caller.
HRESULT SampleRepacker::CopySample(IMediaSample& sample, const dshow::CMediaType& type, CAllocatorBlocked& ring) try {
  BYTE* data = nullptr;
  if (const HRESULT result = sample.GetPointer(&data); FAILED(result)) return result;
  if (!data) return E_POINTER;
  // A negative length counts as an empty sample; cast to size_t it would become a huge one.
  const size_t size = std::max<LONG>(sample.GetActualDataLength(), 0);
  return Repack({data, size}, type) ? SendBlocks(sample, ring) : S_FALSE;
} catch (HRESULT result) {
  LOG_COPY(kError, "throw in copy sample 0x%X", static_cast<uint32_t>(result));
  return result;
} catch (...) {
  LOG_COPY(kError, "exception in copy sample");
  return E_UNEXPECTED;
}

bool SampleRepacker::Repack(std::span<const uint8_t> input, const dshow::CMediaType& type) {
  // The output is never longer than the input, so one reservation of the input's size is enough
  // for the whole copy.
  if (repacked_.capacity() < input.size()) {
    LOG_COPY(kDebug, "New preprocessor buffer size %d", static_cast<int>(input.size()));
    repacked_.reserve(input.size());
  }
  MPEG2_TRANSPORT_STRIDE layout;
  // A format block shorter than the structure is treated as having no stride, and the input is
  // copied whole.
  if (type.majortype != MEDIATYPE_Stream || type.subtype != MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE ||
      type.cbFormat < sizeof layout) {
    repacked_.assign(input.begin(), input.end());
    return true;
  }
  // Copied out, because the format block is plain bytes with no promise of alignment.
  std::memcpy(&layout, type.pbFormat, sizeof layout);
  // The sum is taken in 64 bits, as a large offset would wrap in 32 and pass. Offset 4, length 188
  // and stride 192 just fit. A length above zero also forces a stride above zero, without which
  // the loop below would not advance.
  if (layout.dwPacketLength == 0 || uint64_t{layout.dwOffset} + layout.dwPacketLength > layout.dwStride) return false;
  // Only whole strides are taken: of 400 bytes with a stride of 192, two packets are copied and
  // the last 16 bytes are left out.
  for (repacked_.clear(); input.size() >= layout.dwStride; input = input.subspan(layout.dwStride)) {
    const auto packet = input.subspan(layout.dwOffset, layout.dwPacketLength);
    repacked_.insert(repacked_.end(), packet.begin(), packet.end());
  }
  return true;
}

HRESULT SampleRepacker::SendBlocks(IMediaSample& sample, CAllocatorBlocked& ring) {
  ALLOCATOR_PROPERTIES properties{};
  ring.GetProperties(&properties);
  const size_t block_size = properties.cbBuffer;
  // With blocks of 1000 bytes, 300 pending and 1500 new, the first pass takes 700 and sends a full
  // block; the second finds 800, too few, and moves them to `pending_`. Only the sample's first
  // block gets its time.
  for (size_t copied = 0; copied < repacked_.size();) {
    const auto rest = std::span<const uint8_t>(repacked_).subspan(copied);
    const size_t filled = std::min(pending_.size() + rest.size(), block_size);
    LOG_COPY(kVerbose, "lSrcSize %d, lCopied %d, lDstSize %d", static_cast<int>(repacked_.size()),
             static_cast<int>(copied), static_cast<int>(filled));
    if (filled < block_size) {
      LOG_COPY(kVerbose, "lDstSize < Props.cbBuffer, %d < %d", static_cast<int>(filled), static_cast<int>(block_size));
      pending_.insert(pending_.end(), rest.begin(), rest.end());
      break;
    }
    const auto taken = rest.first(block_size - pending_.size());
    if (const HRESULT result = SendBlock(ring, taken, copied == 0 ? &sample : nullptr); FAILED(result)) return result;
    copied += taken.size();
  }
  return S_OK;
}

// What is pending and `bytes` must fit the buffer together, as nothing here checks it.
// `SendBlocks` fills it exactly, and `SendRemainder` adds nothing to a rest that is shorter than a
// block.
HRESULT SampleRepacker::SendBlock(CAllocatorBlocked& ring, std::span<const uint8_t> bytes, IMediaSample* timed) {
  dshow::ComPtr<IMediaSample> block;
  if (const HRESULT result = ring.GetBuffer(block.Put(), nullptr, nullptr, 0); FAILED(result)) return result;
  BYTE* data = nullptr;
  block->GetPointer(&data);
  BYTE* const end = std::ranges::copy(bytes, std::ranges::copy(pending_, data).out).out;
  block->SetActualDataLength(static_cast<LONG>(end - data));
  // Cleared before the receiver runs, so a block that it refuses is not sent again with the next
  // one. If `GetBuffer` fails, the pending bytes stay.
  pending_.clear();
  if (REFERENCE_TIME start, stop; timed && SUCCEEDED(timed->GetTime(&start, &stop))) block->SetTime(&start, &stop);
  try {
    // Caught here because `SendRemainder` has no handler of its own.
    return receiver_(*block);
  } catch (...) {
    LOG_COPY(kError, "exception in Receive sample");
    return E_UNEXPECTED;
  }
}

HRESULT SampleRepacker::SendRemainder(CAllocatorBlocked& ring) {
  return pending_.empty() ? S_OK : SendBlock(ring, {}, nullptr);
}

void SampleRepacker::Reset() {
  // Assigning new vectors frees the memory, which `clear` would keep.
  repacked_ = std::vector<uint8_t>();
  pending_ = std::vector<uint8_t>();
}

}  // namespace DMX
