// The filter's one input pin, which owns the ring that all pushed bytes are copied into.
#pragma once

#include <atomic>

#include "dshow/input_pin.h"
#include "filter/allocators/allocator_blocked.h"
#include "filter/pins/sample_repacker.h"

namespace DMX {

class DemuxerFilter;

/// Takes samples in while the filter is stopped, so that the streams can be found before the graph first runs, but
/// not after a stop, when no pin would deliver what they bring. The locks named here are the filter's.
class DemuxerPinInput final : public dshow::CBaseInputPin {
 public:
  explicit DemuxerPinInput(DemuxerFilter& filter);
  ~DemuxerPinInput() override;

  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  HRESULT CheckMediaType(const dshow::CMediaType& type) override;
  HRESULT GetMediaType(int position, dshow::CMediaType& type) override;

  /// Takes a sample in through `SampleRepacker`, in place of `Receive`.
  HRESULT CopySample(IMediaSample& sample);

  // Under the filter lock.

  /// Gets the streaming thread out of its waits, so that the receive lock comes free. Drops the ring's bytes, and
  /// all that are pushed until `Active`.
  void Interrupt();
  /// `Interrupt`, which also decommits the upstream allocator.
  HRESULT Inactive() override;
  /// Commits both allocators, the ring at the size now set. Needs the receive lock too.
  HRESULT Active() override;

  bool IsInterrupted() const { return interrupted_; }
  /// Whether samples are refused for the stop of a running filter, until it runs again or the input is connected
  /// anew. Under the receive lock.
  void RefuseWhileStopped(bool refuse) { refusing_ = refuse; }
  /// Null while unconnected. For holders of the filter, the receive or the delivery lock.
  CAllocatorBlocked* ring() const { return ring_.get(); }
  /// The same, for any thread.
  dshow::ComPtr<CAllocatorBlocked> CurrentRing() const;

 private:
  HRESULT CompleteConnect(IPin& peer) override;
  HRESULT BreakConnect() override;
  /// Has no effect while samples point into the ring.
  void BufferAdjustSize();
  HRESULT OpenRing();
  void SetRing(dshow::ComPtr<CAllocatorBlocked> ring);

  DemuxerFilter& filter_;
  const uint32_t log_context_;
  SampleRepacker repacker_;  ///< Under the receive lock.
  std::atomic<bool> interrupted_ = false;
  // Under the receive lock.
  bool refusing_ = false;
  /// The stream has ended; a flush, a stop or a run starts it again.
  bool ended_ = false;
  mutable dshow::CCritSec ring_lock_;
  dshow::ComPtr<CAllocatorBlocked> ring_;
};

}  // namespace DMX
