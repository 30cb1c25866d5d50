#include "dshow/output_queue.h"

#include <stdexcept>

#include "dshow/apartment.h"
#include "dshow/guard.h"

namespace dshow {
namespace {

thread_local bool t_queue_thread = false;

}  // namespace

COutputQueue::COutputQueue(IPin& peer) : peer_(&peer), input_(peer_.As<IMemInputPin>()) {
  if (!input_) throw std::invalid_argument("the pin has no IMemInputPin");
  thread_ = std::thread(&COutputQueue::ThreadMain, this);
}

COutputQueue::~COutputQueue() {
  DropWaiting();
  {
    std::scoped_lock lock(lock_);
    closing_ = true;
  }
  work_arrived_.WakeAll();
  thread_.join();
}

HRESULT COutputQueue::PushAll(auto items) {
  std::unique_lock lock(lock_);
  if (const HRESULT status = status_; status != S_OK) return status;
  for (auto& item : items) waiting_.emplace_back(std::move(item));
  const bool wake = std::exchange(asleep_, false);
  lock.unlock();
  if (wake) work_arrived_.WakeAll();
  return S_OK;
}

void COutputQueue::Push(Item item) { PushAll(std::span(&item, 1)); }

HRESULT COutputQueue::ReceiveMultiple(std::span<ComPtr<IMediaSample>> samples) { return PushAll(samples); }

void COutputQueue::DropWaiting() {
  std::vector<Item> dropped;  // Released after the lock.
  std::scoped_lock lock(lock_);
  status_ = S_FALSE;
  dropped.swap(waiting_);
}

void COutputQueue::BeginFlush() {
  DropWaiting();
  peer_->BeginFlush();
}

void COutputQueue::EndFlush() {
  {
    std::scoped_lock lock(lock_);
    while (sending_ && status_ != S_OK) batch_done_.Wait(lock_);
  }
  peer_->EndFlush();
  status_ = S_OK;
}

bool COutputQueue::IsQueueThread() { return t_queue_thread; }

void COutputQueue::ThreadMain() {
  t_queue_thread = true;
  const ComApartment apartment;
  // The two vectors trade places, so neither allocates once it has grown.
  for (std::vector<Item> batch; TakeWaiting(batch); batch.clear()) {
    for (Item& item : batch) Send(std::move(item));
  }
}

bool COutputQueue::TakeWaiting(std::vector<Item>& batch) {
  std::scoped_lock lock(lock_);
  sending_ = false;
  if (status_ != S_OK) batch_done_.WakeAll();
  while (waiting_.empty() && !closing_) {
    asleep_ = true;
    work_arrived_.Wait(lock_);
  }
  asleep_ = false;
  batch.swap(waiting_);
  sending_ = true;
  return !closing_;
}

void COutputQueue::Send(Item item) {
  if (status_ != S_OK) return;
  const HRESULT result = Guard([&] {
    if (const auto* sample = std::get_if<ComPtr<IMediaSample>>(&item)) return input_->Receive(sample->get());
    if (const auto* segment = std::get_if<Segment>(&item)) {
      peer_->NewSegment(segment->start, segment->stop, segment->rate);
    } else {
      peer_->EndOfStream();
    }
    return S_OK;
  });
  if (HRESULT expected = S_OK; result != S_OK) status_.compare_exchange_strong(expected, result);
}

}  // namespace dshow
