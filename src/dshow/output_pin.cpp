/*
 * Connects an output pin to a peer's IMemInputPin, settles the allocator both will use, and passes
 * stream events to the connected pin. The dynamic pin adds flow control: streaming threads bracket
 * their deliveries with StartUsingOutputPin and StopUsingOutputPin, and Block keeps new uses out
 * and reports once the running ones have ended. That state lives under flow_lock_, and changes
 * that may end a wait wake the waiters through flow_changed_.
 */
#include "dshow/output_pin.h"

#include "dshow/allocator.h"
#include "dshow/output_queue.h"

namespace dshow {

HRESULT CBaseOutputPin::CheckConnect(IPin& peer) {
  const HRESULT result = CBasePin::CheckConnect(peer);
  return FAILED(result) || Query<IMemInputPin>(&peer) ? result : VFW_E_NO_TRANSPORT;
}

// On failure the base class calls BreakConnect, which clears whatever was set here.
HRESULT CBaseOutputPin::CompleteConnect(IPin& peer) {
  const HRESULT result = input_.QueryFrom(&peer);
  return FAILED(result) ? result : DecideAllocator(*input_, allocator_);
}

HRESULT CBaseOutputPin::BreakConnect() {
  input_.Reset();
  // Moved out first, so the pin has no allocator left even if Decommit fails. There is none when
  // the connection failed before one was settled.
  const auto allocator = std::move(allocator_);
  return allocator ? allocator->Decommit() : S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin& peer, ComPtr<IMemAllocator>& allocator) {
  ALLOCATOR_PROPERTIES wishes{};
  peer.GetAllocatorRequirements(&wishes);
  // The peer may state no wishes and leave the zeros, but an alignment must be at least 1.
  if (wishes.cbAlign == 0) wishes.cbAlign = 1;

  // Carries one candidate through sizing and the peer's consent. Each try starts from a fresh copy
  // of the wishes, since DecideBufferSize may change them, and a failed one leaves `allocator`
  // empty for the next.
  const auto settle = [&](HRESULT result) {
    ALLOCATOR_PROPERTIES properties = wishes;
    if (SUCCEEDED(result)) result = DecideBufferSize(*allocator, properties);
    if (SUCCEEDED(result)) result = peer.NotifyAllocator(allocator.get(), FALSE);
    if (FAILED(result)) allocator.Reset();
    return result;
  };
  // If the peer offers no allocator, or its own fails in either step, the same steps run with
  // ours, and that second result is what the caller sees.
  return SUCCEEDED(settle(peer.GetAllocator(allocator.Put()))) ? S_OK : settle(InitAllocator(allocator));
}

HRESULT CBaseOutputPin::InitAllocator(ComPtr<IMemAllocator>& allocator) {
  allocator = MakeCom<CMemAllocator>();
  return S_OK;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(ComPtr<IMediaSample>& sample) {
  return allocator_ ? allocator_->GetBuffer(sample.Put(), nullptr, nullptr, 0) : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  // A counted reference, which keeps the peer alive through the call even if the connection ends
  // meanwhile. The other deliveries do the same.
  const auto peer = GetConnected();
  return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  const auto peer = GetConnected();
  return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  const auto peer = GetConnected();
  return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  const auto peer = GetConnected();
  return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// Unlike the base version, this does not ask for a stopped filter.
STDMETHODIMP CDynamicOutputPin::Disconnect() {
  // Breaking the connection ends the pin's queue, and a stop holds the filter lock while it waits for the queues:
  // a sink that asked from a queue's thread would wait for itself.
  if (COutputQueue::IsQueueThread()) return VFW_E_WRONG_STATE;
  std::scoped_lock lock(filter_lock());
  return EndConnection();
}

HRESULT CDynamicOutputPin::Active() {
  SetInterrupted(false);
  return CBaseOutputPin::Active();
}

HRESULT CDynamicOutputPin::Inactive() {
  // Set before the allocator is decommitted, and it stays set until the next Active.
  SetInterrupted(true);
  return CBaseOutputPin::Inactive();
}

HRESULT CDynamicOutputPin::DeliverBeginFlush() {
  SetInterrupted(true);
  return CBaseOutputPin::DeliverBeginFlush();
}

HRESULT CDynamicOutputPin::DeliverEndFlush() {
  SetInterrupted(false);
  return CBaseOutputPin::DeliverEndFlush();
}

void CDynamicOutputPin::SetInterrupted(bool interrupted) {
  std::scoped_lock lock(flow_lock_);
  interrupted_ = interrupted;
  flow_changed_.WakeAll();
}

STDMETHODIMP CDynamicOutputPin::Block(DWORD flags, HANDLE event) {
  // No flags and no event means unblock; no flags with an event is an invalid argument.
  if (flags == 0 && !event) return Unblock();
  if (flags != AM_PIN_FLOW_CONTROL_BLOCK) return E_INVALIDARG;

  std::scoped_lock lock(flow_lock_);
  if (blocking_thread_ == GetCurrentThreadId()) return VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD;
  if (blocking_thread_ != 0) return VFW_E_PIN_ALREADY_BLOCKED;
  if (event) {
    // Our own handle, since the caller may close theirs before the block takes hold.
    HANDLE own = nullptr;
    // Done before blocking_thread_ is set, so a failure leaves the pin unblocked.
    if (!DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &own, EVENT_MODIFY_STATE, FALSE, 0)) {
      return HRESULT_FROM_WIN32(GetLastError());
    }
    blocked_event_.reset(own);
  }
  blocking_thread_ = GetCurrentThreadId();
  // An idle pin signals the event at once. Without an event the caller waits below until the uses
  // end or the block is lifted, so a thread inside a use of its own must pass one.
  ReportBlockIfIdle();
  while (!event && users_ > 0 && blocking_thread_ != 0) flow_changed_.Wait(flow_lock_);
  return S_OK;
}

HRESULT CDynamicOutputPin::Unblock() {
  std::scoped_lock lock(flow_lock_);
  if (std::exchange(blocking_thread_, 0) == 0) return S_FALSE;
  // An event still held here belongs to a block that never took hold; it is signalled so that
  // nobody waits on it forever.
  if (const auto event = std::move(blocked_event_)) SetEvent(event.get());
  flow_changed_.WakeAll();
  return S_OK;
}

// Call with flow_lock_ held. With two users, the first StopUsingOutputPin leaves 1 and nothing
// happens; the second leaves 0 and reports. Moving the event out makes it fire once per block.
void CDynamicOutputPin::ReportBlockIfIdle() {
  if (blocking_thread_ == 0 || users_ > 0) return;
  if (const auto event = std::move(blocked_event_)) SetEvent(event.get());
  flow_changed_.WakeAll();
}

HRESULT CDynamicOutputPin::StartUsingOutputPin() {
  std::scoped_lock lock(flow_lock_);
  for (; blocking_thread_ != 0; flow_changed_.Wait(flow_lock_)) {
    // Looked at only while the pin is blocked, and again after each wake-up.
    if (interrupted_) return VFW_E_STATE_CHANGED;
  }
  ++users_;
  return S_OK;
}

// Pairs with a StartUsingOutputPin that returned S_OK; after a failed one it would upset the
// count.
void CDynamicOutputPin::StopUsingOutputPin() {
  std::scoped_lock lock(flow_lock_);
  --users_;
  ReportBlockIfIdle();
}

bool CDynamicOutputPin::StreamingThreadUsingOutputPin() const {
  std::scoped_lock lock(flow_lock_);
  return users_ > 0;
}

}  // namespace dshow
