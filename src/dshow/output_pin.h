// Pins that push samples into a downstream filter.
#pragma once

#include <memory>

#include "dshow/pin.h"

namespace dshow {

/// A subclass supplies `CheckMediaType`, `GetMediaType` and `DecideBufferSize`.
class CBaseOutputPin : public CBasePin {
 public:
  // These travel downstream only.
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

  /// Commit and decommit the allocator; VFW_E_NO_ALLOCATOR without one.
  HRESULT Active() override { return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR; }
  HRESULT Inactive() override { return allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR; }

  /// An empty sample from the connection's allocator; waits for one.
  HRESULT GetDeliveryBuffer(ComPtr<IMediaSample>& sample);

  // Each calls the connected pin on this thread; VFW_E_NOT_CONNECTED without one.
  virtual HRESULT Deliver(IMediaSample* sample) { return input_ ? input_->Receive(sample) : VFW_E_NOT_CONNECTED; }
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

 protected:
  CBaseOutputPin(CBaseFilter& filter, std::wstring_view name) : CBasePin(filter, PINDIR_OUTPUT, name) {}

  /// Settles the connection's allocator: the peer's if it will do, else our own.
  virtual HRESULT DecideAllocator(IMemInputPin& peer, ComPtr<IMemAllocator>& allocator);
  /// Creates our own allocator, a `CMemAllocator`.
  virtual HRESULT InitAllocator(ComPtr<IMemAllocator>& allocator);
  /// Sets the allocator's properties. `properties` arrives with the peer's wishes.
  virtual HRESULT DecideBufferSize(IMemAllocator& allocator, ALLOCATOR_PROPERTIES& properties) = 0;

  HRESULT CheckConnect(IPin& peer) override;
  HRESULT CompleteConnect(IPin& peer) override;
  HRESULT BreakConnect() override;

  IMemAllocator* allocator() const { return allocator_.get(); }

 private:
  // Both change under the filter lock, while no thread delivers.
  ComPtr<IMemInputPin> input_;
  ComPtr<IMemAllocator> allocator_;
};

/// An output pin that an application can block, and disconnect while the filter is active. A subclass's
/// `BreakConnect` must therefore first get its streaming thread out of the pin.
class CDynamicOutputPin : public Extends<CBaseOutputPin, IPinFlowControl> {
 public:
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP Block(DWORD flags, HANDLE event) override;

  // Stopping and flushing release a thread that waits in `StartUsingOutputPin`.
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT DeliverBeginFlush() override;
  HRESULT DeliverEndFlush() override;

  /// Brackets a delivery that is to honour `Block`. Waits while the pin is blocked; after VFW_E_STATE_CHANGED (a
  /// stop or flush ended the wait) the pin is not in use.
  HRESULT StartUsingOutputPin();
  void StopUsingOutputPin();
  /// Whether the two above bracket a use. Nothing here calls it: a derived pin may ask.
  bool StreamingThreadUsingOutputPin() const;

 protected:
  CDynamicOutputPin(CBaseFilter& filter, std::wstring_view name) : Extends(filter, name) {}

 private:
  struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
  };

  HRESULT Unblock();
  void SetInterrupted(bool interrupted);
  void ReportBlockIfIdle();

  mutable CCritSec flow_lock_;  ///< Guards the rest.
  Condition flow_changed_;
  int users_ = 0;
  DWORD blocking_thread_ = 0;  ///< Who asked for the block; 0 while data may flow.
  std::unique_ptr<void, HandleCloser> blocked_event_;
  bool interrupted_ = false;
};

}  // namespace dshow
