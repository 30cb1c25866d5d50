// The road of a sample through the filter: into the ring, through the core, out of the pins.
#include <algorithm>

#include "dshow/guid_names.h"
#include "filter/demuxer_filter.h"
#include "filter/log.h"
#include "filter/setup_data.h"

#define LOG_RECEIVE(...) LOG_DSHOW_AT(kError, log_sources::kDemuxerFilter, "ReceiveData", __VA_ARGS__)

namespace DMX {
namespace {

/// Less than a transport packet is not worth parsing before the end of the stream.
constexpr size_t kShortestBlock = 188;

}  // namespace

HRESULT DemuxerFilter::CheckInputType(const dshow::CMediaType& type) {
  LOG_DSHOW_AT(kDebug, log_sources::kInputType, "CheckInputType", "Trying media type: major type: %s, subtype: %s",
               GUID_NAME(type.majortype), GUID_NAME(type.subtype));
  if (!GetConfig()->m_bEnableInputTypeCheck) return S_OK;
  const auto has_subtype = [&](const REGPINTYPES& known) { return *known.clsMinorType == type.subtype; };
  return type.majortype == MEDIATYPE_Stream && std::ranges::any_of(kInputTypes, has_subtype) ? S_OK : S_FALSE;
}

HRESULT DemuxerFilter::ReceiveData(IMediaSample& sample) {
  ++samples_received_;
  BYTE* data = nullptr;
  LONG size = 0;
  try {
    size = sample.GetActualDataLength();
    sample.GetPointer(&data);
  } catch (...) {
    LOG_RECEIVE("exception GetActualDataLength");
    return E_FAIL;
  }
  if (size < 0 || (size > 0 && !data)) return E_INVALIDARG;

  CAllocatorBlocked& ring = *GetInputAllocator();
  for (std::span<const uint8_t> rest(data, size); !rest.empty();) {
    size_t piece = 0;
    if (const HRESULT result = ring.AddPiece(rest, piece); FAILED(result)) {
      // Bytes that fill the ring without being parsed would block it for good.
      if (result == VFW_E_BUFFER_OVERFLOW) ring.Clear();
      return input_pin_.IsInterrupted() ? S_OK : result;
    }
    ProcessWindow(piece, kShortestBlock);
    rest = rest.subspan(piece);
  }
  Pace();
  return S_OK;
}

HRESULT DemuxerFilter::Receive(IMediaSample& block) {
  ++samples_received_;
  ProcessWindow(GetInputAllocator()->AddSample(block), 1);
  return S_OK;
}

void DemuxerFilter::ProcessWindow(size_t added, size_t minimum) {
  std::scoped_lock lock(delivery_lock_);
  CAllocatorBlocked& ring = *GetInputAllocator();
  const ValidBytes window = ring.GetValid();
  const int64_t end = bytes_received_ += added;
  if (window.bytes.size() < minimum) return;
  auto consumed = static_cast<uint32_t>(window.bytes.size());
  try {
    core_->ProcessData(end - consumed, window.bytes.data(), &consumed);
  } catch (...) {
    LOG_RECEIVE("exception ProcessData");
  }
  ring.Advance(consumed);
  output_pins_.SendAnyway();
}

void DemuxerFilter::ProcessRemainingData() {
  std::scoped_lock lock(delivery_lock_);
  CAllocatorBlocked* const ring = GetInputAllocator();
  if (!ring) return;
  const ValidBytes window = ring->GetValid();
  try {
    core_->ProcessRemainingData(window.bytes.data(), static_cast<uint32_t>(window.bytes.size()));
  } catch (...) {
    LOG_DSHOW(kError, "exception ProcessData");
  }
  ring->Advance(window.bytes.size());
  output_pins_.SendAnyway();
}

void DemuxerFilter::Pace() {
  CAllocatorBlocked& ring = *GetInputAllocator();
  const int64_t position = bytes_received_;
  // Recorded also without a depth to keep to, so that "buffer use" reads the play time held.
  const int64_t time = core_->GetValue(ValueId::kVideoTime);
  if (const int64_t depth = settings_.m_llBufferDepth; depth != QConfigExt::kUnset) {
    pacing_.Record(position, time);
    pacing_.Wait(ring, position, depth);
    pacing_.Prune(ring, position);
  } else {
    pacing_.RecordAndPrune(ring, position, time);
  }
}

void DemuxerFilter::EndOfStream() {
  std::scoped_lock lock(delivery_lock_);
  ProcessRemainingData();
  output_pins_.EndOfStream();
}

void DemuxerFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  std::scoped_lock lock(delivery_lock_);
  output_pins_.NewSegment(start, stop, rate);
  core_->Flush();
}

void DemuxerFilter::BeginFlush() {
  // Downstream first: the streaming thread may be blocked in a sink.
  output_pins_.BeginFlush();
  input_pin_.Interrupt();
  std::scoped_lock lock(receive_lock_);
  // A flush while running hands the core the stream time it came at; the core here has no use for it.
  REFERENCE_TIME now = 0;
  if (state() == State_Running && SUCCEEDED(StreamTime(now))) core_->OnHook12(now);
  ResetCounters();
}

void DemuxerFilter::ResetCounters() {
  std::scoped_lock lock(delivery_lock_);
  bytes_received_ = 0;
  samples_received_ = 0;
  core_->Flush();
  if (CAllocatorBlocked* const ring = GetInputAllocator()) ring->Clear();
  ClearStreamTimes();
  // What pacing has recorded goes by the old count.
  AbortPacing();
  RearmPacing();
}

}  // namespace DMX
