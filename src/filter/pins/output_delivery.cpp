// The output pin's streaming: units, segments, flushes and the life of its queue.
#include "dshow/guard.h"
#include "filter/allocators/sub_allocator.h"
#include "filter/demuxer_filter.h"
#include "filter/log.h"
#include "filter/pins/output_pin.h"
#include "logging/time_text.h"
#include "platform/system.h"

namespace DMX {
namespace {

/// How many samples ahead of the one that it sends the direct delivery asks for their cache lines.
constexpr size_t kPrefetchAhead = 4;

/// Only the pin of a stopped filter is sure not to block in `Receive`.
bool IsStopped(IPin& pin) {
  PIN_INFO info{};
  pin.QueryPinInfo(&info);
  const auto filter = dshow::ComPtr<IBaseFilter>::Adopt(info.pFilter);
  FILTER_STATE state = State_Running;
  return filter && SUCCEEDED(filter->GetState(0, &state)) && state == State_Stopped;
}

}  // namespace

HRESULT DemuxerPinOutput::Active() {
  discontinuity_pending_ = true;
  const auto peer = GetConnected();
  if (!peer) return S_OK;
  if (const HRESULT result = CDynamicOutputPin::Active(); FAILED(result)) return result;
  pes_output_ = CurrentMediaType().majortype == MEDIATYPE_MPEG2_PES;
  return dshow::Guard([&] {
    std::scoped_lock lock(filter_.GetDeliveryLock());
    if (!sink_never_blocks_) {
      queue_ = std::make_unique<dshow::COutputQueue>(*peer, &queue_lists_,
                                                     [this](HRESULT refusal) { ReportRefusal(refusal); });
    }
    direct_ = sink_never_blocks_;
    delivering_ = true;
    direct_refusal_ = S_OK;
    return S_OK;
  });
}

HRESULT DemuxerPinOutput::Inactive() {
  StopDelivery();
  return CDynamicOutputPin::Inactive();
}

void DemuxerPinOutput::StopDelivery() {
  if (!delivering_) return;
  if (!IsStopped(*GetConnected())) DeliverBeginFlush();
  std::unique_ptr<dshow::COutputQueue> queue;
  {
    // Also waits for a direct call in progress.
    std::scoped_lock lock(filter_.GetDeliveryLock());
    queue = std::move(queue_);
    delivering_ = direct_ = false;
    collected_.clear();
  }
  queue.reset();
  {
    // What the queue dropped has come back; while the pin is stopped it keeps no more spares than while it runs.
    std::scoped_lock lock(filter_.GetDeliveryLock());
    static_cast<CSubAllocator&>(*allocator()).TrimSpares();
  }
  std::scoped_lock lock(flush_lock_);
  if (std::exchange(flushing_, false)) CBaseOutputPin::DeliverEndFlush();
}

HRESULT DemuxerPinOutput::CoreSide::OnData(const uint8_t* data, uint32_t size, const UnitInfo& unit) {
  return pin.OnData(data, size, unit);
}

inline void DemuxerPinOutput::Describe(dshow::CMediaSample& sample, const UnitInfo& unit) const {
  const bool wants_pts = settings_.m_eModeMediaTime == QConfigExt::EModeMediaTime::kRawPts;
  if (LONGLONG time = wants_pts ? unit.raw_pts : unit.position; time != SPL::kNoTime) sample.SetMediaTime(&time, &time);
  if (unit.sync_point) sample.SetSyncPoint(TRUE);
  if (unit.pts != SPL::kNoTime) [[unlikely]]
    StampTime(sample, unit.pts);
  if (unit.discontinuity) [[unlikely]]
    MarkDiscontinuity(sample);
}

HRESULT DemuxerPinOutput::OnData(const uint8_t* data, uint32_t size, const UnitInfo& unit) try {
  if (!delivering_) return S_FALSE;
  auto& samples = static_cast<CSubAllocator&>(*allocator());
  samples.SetParent(filter_.GetInputAllocator());
  dshow::ComPtr<dshow::CMediaSample> sample = samples.GetSample({data, size});
  if (!sample) return E_FAIL;
  Describe(*sample, unit);
  if (collected_.empty()) filter_.output_pins().AwaitSending(*this);
  collected_.push_back(std::move(sample));
  return S_OK;
} catch (...) {
  LOG_DSHOW_AT(kError, log_sources::kDemuxerPinOutput, "OnData", "exception Allocator()->GetSample");
  // No delivery may follow to end the shared hold of a unit lost here, and this thread would then wait for its buffer.
  static_cast<CSubAllocator&>(*allocator()).TrimSpares();
  return E_FAIL;
}

void DemuxerPinOutput::StampTime(dshow::CMediaSample& sample, REFERENCE_TIME pts) const {
  sample.SetSyncPoint(TRUE);
  REFERENCE_TIME start = pts;
  REFERENCE_TIME stop = start + 1;
  sample.SetTime(&start, &stop);
  LOG_DSHOW_AT(kVerbose, log_sources::kDemuxerPinOutput, "OnData", "%s, rtStart %s", platform::ToAnsi(Name()).c_str(),
               logging::TimeToString(start).c_str());
}

void DemuxerPinOutput::MarkDiscontinuity(dshow::CMediaSample& sample) const {
  if (settings_.m_bDiscontinuityGenerateDisable) return;
  sample.SetDiscontinuity(TRUE);
  LOG_DSHOW_AT(kDebug, log_sources::kDemuxerPinOutput, "OnData", "set discontinuity to TRUE");
}

void DemuxerPinOutput::SendAnyway() {
  if (collected_.empty()) return;
  // What a sink called here drops in its `Receive` is at hand again for the next block.
  const CSubAllocator::Delivery delivery(static_cast<CSubAllocator&>(*allocator()));
  try {
    if (discontinuity_pending_.exchange(false)) BeginSegment(*collected_.front());
    if (IsDirect()) {
      // By index, since the sink may end the connection from within its `Receive`. As the queue does, the pin
      // stops at a failure until the next flush.
      for (size_t i = 0; i < collected_.size() && direct_refusal_ == S_OK; ++i) {
        // Several hundred samples were described since the first: they have left the first level of the cache.
        if (i + kPrefetchAhead < collected_.size()) {
          static_cast<dshow::CMediaSample&>(*collected_[i + kPrefetchAhead]).Prefetch();
        }
        dshow::ComPtr<IMediaSample> sample = std::exchange(collected_[i], nullptr);
        const HRESULT result = Deliver(sample.get());
        // One of this pin's own samples: let go of as such, not through its interface.
        CSubAllocator::ReleaseDelivered(static_cast<dshow::CMediaSample&>(*sample.Detach()));
        if (SUCCEEDED(result)) continue;
        direct_refusal_ = result;
        ReportRefusal(result);
      }
    } else if (queue_) {
      queue_->ReceiveMultiple(collected_);
    }
  } catch (...) {
    LOG_DSHOW_AT(kError, log_sources::kDemuxerPinOutput, "OnData", "exception m_pOutputQueue->Receive");
  }
  collected_.clear();
}

void DemuxerPinOutput::ReportRefusal(HRESULT refusal) {
  LOG_DSHOW_AT(kError, log_sources::kDemuxerPinOutput, "OnData", "%s: the sink refused a sample, hr = 0x%X",
               platform::ToAnsi(Name()).c_str(), static_cast<unsigned>(refusal));
  // A sink says so when it has been stopped before this filter, as the graph manager stops the renderers first, or
  // when this filter is stopping; a running sink that says so has failed.
  if (refusal == VFW_E_WRONG_STATE) {
    const auto peer = GetConnected();
    if (filter_.IsStopped() || !peer || IsStopped(*peer)) return;
  }
  filter_.NotifyEvent(EC_ERRORABORT, refusal, 0);
}

void DemuxerPinOutput::BeginSegment(IMediaSample& first) {
  if (settings_.m_bDiscontinuityGenerateFlushData) {
    std::scoped_lock lock(flush_lock_);
    if (!flushing_ && queue_) {
      queue_->BeginFlush();
      queue_->EndFlush();
    } else if (!flushing_) {
      CBaseOutputPin::DeliverBeginFlush();
      CBaseOutputPin::DeliverEndFlush();
    }
  }
  first.SetDiscontinuity(TRUE);
  DeliverNewSegment(0, SPL::kNoTime, 1.0);
}

void DemuxerPinOutput::RequestDiscontinuity() {
  if (!settings_.m_bDiscontinuityGenerateDisable) discontinuity_pending_ = true;
}

HRESULT DemuxerPinOutput::DeliverBeginFlush() {
  if (!IsConnected() && !queue_) return S_FALSE;
  std::scoped_lock lock(flush_lock_);
  if (flushing_) return S_OK;
  // The queue calls the peer on this thread, so it serves a direct pin too.
  if (queue_) {
    queue_->BeginFlush();
  } else if (IsDirect()) {
    CBaseOutputPin::DeliverBeginFlush();
  }
  flushing_ = queue_ || IsDirect();
  return S_OK;
}

HRESULT DemuxerPinOutput::DeliverEndFlush() {
  std::scoped_lock lock(flush_lock_);
  const bool was_flushing = std::exchange(flushing_, false);
  if (!IsConnected()) return S_FALSE;
  discontinuity_pending_ = true;
  direct_refusal_ = S_OK;
  if (was_flushing && queue_) {
    queue_->EndFlush();
  } else if (was_flushing) {
    CBaseOutputPin::DeliverEndFlush();
  }
  return S_OK;
}

HRESULT DemuxerPinOutput::DeliverEndOfStream() {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  if (IsDirect()) {
    CBaseOutputPin::DeliverEndOfStream();
  } else if (queue_) {
    queue_->EOS();
  }
  return S_OK;
}

HRESULT DemuxerPinOutput::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (!IsConnected()) return S_FALSE;
  if (IsDirect()) {
    CBaseOutputPin::DeliverNewSegment(start, stop, rate);
  } else if (queue_) {
    queue_->NewSegment(start, stop, rate);
  }
  return S_OK;
}

}  // namespace DMX
