/*
 * Feeds the samples pushed from upstream into a ring of equal blocks. `Receive` turns away what
 * may not come in now and passes the rest to the filter, while `CopySample` has the repacker fill
 * ring buffers, and the repacker's callback gives the blocks to the filter. A connection creates
 * two allocators, one for upstream and the ring itself. `Interrupt` and `OpenRing` are the two
 * halves of a restart: the first ends waits by decommitting the ring, the second clears the state
 * and commits it again. Streaming calls hold the receive lock, so a stop must interrupt before it
 * asks for that lock.
 */
#include "filter/pins/input_pin.h"

#include <algorithm>

#include "dshow/guard.h"
#include "filter/demuxer_filter.h"
#include "filter/log.h"
#include "filter/setup_data.h"

namespace DMX {
namespace {

constexpr LONG kOfferedBufferCount = 10;
constexpr LONG kOfferedBufferSize = 65'536;

constexpr uint32_t kRingBufferSize = 32'768;
constexpr uint32_t kFewestRingBuffers = 5;
constexpr uint32_t kRingSizeForZero = 20'000'000;
constexpr uint32_t kLargestRingSize = 100'000'000;

/// The input types that name a transport stream: PIDs mapped before the input are served whatever its first bytes
/// are, such as the damaged packets of a tuner at tune-in.
bool NamesTransportStream(const dshow::CMediaType& type) {
  constexpr const GUID* kSubtypes[] = {&MEDIASUBTYPE_MPEG2_TRANSPORT, &MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE,
                                       &media::kSubtypeBdaTransport};
  return type.majortype == MEDIATYPE_Stream &&
         std::ranges::any_of(kSubtypes, [&](const GUID* subtype) { return *subtype == type.subtype; });
}

// The allocator writes what it granted over the request, and that is dropped: callers learn only
// whether the call succeeded.
HRESULT SetBuffers(IMemAllocator& allocator, LONG count, LONG size) {
  ALLOCATOR_PROPERTIES properties{count, size, 1, 0};
  return allocator.SetProperties(&properties, &properties);
}

}  // namespace

DemuxerPinInput::DemuxerPinInput(DemuxerFilter& filter)
    : CBaseInputPin(filter, L"Input"),
      filter_(filter),
      log_context_(filter.GetConfig()->m_dwInstance),
      repacker_([&filter](IMediaSample& block) { return filter.Receive(block); }, log_context_) {}

// References held elsewhere can keep either allocator alive after the pin, so both are decommitted
// here and not just released.
DemuxerPinInput::~DemuxerPinInput() {
  if (allocator_) allocator_->Decommit();
  if (ring_) ring_->Decommit();
}

HRESULT DemuxerPinInput::CheckMediaType(const dshow::CMediaType& type) { return filter_.CheckInputType(type); }

HRESULT DemuxerPinInput::GetMediaType(int position, dshow::CMediaType& type) {
  if (position < 0) return E_INVALIDARG;
  if (position >= std::ssize(kInputTypes)) return VFW_S_NO_MORE_ITEMS;
  type = {*kInputTypes[position].clsMajorType, *kInputTypes[position].clsMinorType};
  return S_OK;
}

HRESULT DemuxerPinInput::CompleteConnect(IPin&) {
  filter_.core().SetValue(ValueId::kDeclaredTransport, NamesTransportStream(CurrentMediaType()));
  allocator_ = dshow::MakeCom<dshow::CMemAllocator>();
  if (const HRESULT result = SetBuffers(*allocator_, kOfferedBufferCount, kOfferedBufferSize); FAILED(result)) {
    return result;
  }
  std::scoped_lock lock(filter_.GetReceiveLock());
  SetRing(dshow::MakeCom<CAllocatorBlocked>(log_context_));
  // A new connection may bring a new stream, which is to be found before the graph runs.
  refusing_ = false;
  return OpenRing();
}

HRESULT DemuxerPinInput::BreakConnect() {
  filter_.core().SetValue(ValueId::kDeclaredTransport, false);
  Inactive();
  {
    std::scoped_lock lock(filter_.GetReceiveLock());
    filter_.OnInputDisconnect();
    SetRing(nullptr);
  }
  return CBaseInputPin::BreakConnect();
}

// The swap leaves the old ring in the parameter, which outlives both locks, so this reference is
// let go only after they are free. Both locks are needed because `ring` may be read under the
// delivery lock alone and `CurrentRing` takes only `ring_lock_`.
void DemuxerPinInput::SetRing(dshow::ComPtr<CAllocatorBlocked> ring) {
  std::scoped_lock delivery(filter_.GetDeliveryLock());
  std::scoped_lock lock(ring_lock_);
  std::swap(ring_, ring);
}

dshow::ComPtr<CAllocatorBlocked> DemuxerPinInput::CurrentRing() const {
  std::scoped_lock lock(ring_lock_);
  return ring_;
}

// The size is rounded down to whole buffers. A setting of 0 gives 20,000,000 / 32,768 = 610
// buffers; 100,000 would give 3 and is raised to 5, which is 163,840 bytes; anything above
// 100,000,000 is cut to that and gives 3,051.
void DemuxerPinInput::BufferAdjustSize() {
  const uint32_t wanted = filter_.GetConfig()->m_dwBufferSize;
  const uint32_t size = wanted == 0 ? kRingSizeForZero : std::min(wanted, kLargestRingSize);
  LOG_DSHOW(kVerbose, "new size %d", size);
  SetBuffers(*ring_, std::max(size / kRingBufferSize, kFewestRingBuffers), kRingBufferSize);
}

HRESULT DemuxerPinInput::OpenRing() {
  repacker_.Reset();
  filter_.RearmPacing();
  interrupted_ = false;
  ended_ = false;
  // Without a connection there is nothing to commit, and that counts as success, so an unconnected
  // pin does not keep the filter from starting.
  if (!ring_) return S_OK;
  BufferAdjustSize();
  return ring_->Commit();
}

void DemuxerPinInput::Interrupt() {
  interrupted_ = true;
  if (ring_) ring_->Decommit();
  filter_.AbortPacing();
}

HRESULT DemuxerPinInput::Active() {
  const HRESULT result = OpenRing();
  return SUCCEEDED(result) && allocator_ ? allocator_->Commit() : result;
}

HRESULT DemuxerPinInput::Inactive() {
  Interrupt();
  return CBaseInputPin::Inactive();
}

// The order of the tests decides the answer when several apply: a flush comes first, with S_FALSE,
// so that upstream sees no error for samples that were under way when it began.
STDMETHODIMP DemuxerPinInput::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  std::scoped_lock lock(filter_.GetReceiveLock());
  if (IsFlushing()) return S_FALSE;
  if (HasRunTimeError()) return VFW_E_RUNTIME_ERROR;
  if (refusing_) return VFW_E_WRONG_STATE;
  if (ended_) return VFW_E_SAMPLE_REJECTED_EOS;
  return ring_ ? dshow::Guard([&] { return filter_.ReceiveData(*sample); }) : S_OK;
}

HRESULT DemuxerPinInput::CopySample(IMediaSample& sample) {
  std::scoped_lock lock(filter_.GetReceiveLock());
  if (!ring_) return E_POINTER;
  const HRESULT result = repacker_.CopySample(sample, CurrentMediaType(), *ring_);
  // Pacing comes after the copy, and also when the copy failed.
  filter_.Pace();
  return result;
}

STDMETHODIMP DemuxerPinInput::EndOfStream() {
  std::scoped_lock lock(filter_.GetReceiveLock());
  // An end that comes during a flush belongs to the data that the flush drops.
  if (const HRESULT state = CheckStreamingState(); state != S_OK) return state;
  // Downstream learns of each end once.
  if (ended_) return S_OK;
  // The repacker's remainder goes first, since the last bytes must be delivered ahead of the end.
  // `ended_` is set last: if something throws before it, a repeated call is not taken for a
  // duplicate.
  const HRESULT result = dshow::Guard([&] {
    if (ring_) repacker_.SendRemainder(*ring_);
    filter_.EndOfStream();
    ended_ = true;
    return S_OK;
  });
  LOG_DSHOW(kDebug, "trace");
  return result;
}

STDMETHODIMP DemuxerPinInput::BeginFlush() {
  return dshow::Guard([&] {
    std::scoped_lock state(filter_lock());
    // The pin enters its flushing state before the receive lock is requested, so samples that
    // arrive in between are refused by `Receive`.
    CBaseInputPin::BeginFlush();
    filter_.BeginFlush();
    std::scoped_lock lock(filter_.GetReceiveLock());
    // Releases an upstream thread that waits for a buffer.
    if (allocator_) allocator_->Decommit();
    // Reopens within the flush, so that buffers are at hand once it ends. This also empties the
    // repacker and clears `ended_`, without which samples after a seek past the end would be
    // rejected.
    Active();
    return S_OK;
  });
}

STDMETHODIMP DemuxerPinInput::EndFlush() {
  return dshow::Guard([&] {
    std::scoped_lock state(filter_lock());
    // The filter leaves the flush before the pin does, so no new sample is let in while the filter
    // is still flushing.
    filter_.EndFlush();
    return CBaseInputPin::EndFlush();
  });
}

STDMETHODIMP DemuxerPinInput::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  return dshow::Guard([&] {
    filter_.NewSegment(start, stop, rate);
    return S_OK;
  });
}

}  // namespace DMX
