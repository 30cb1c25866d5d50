#include "dshow/output_queue.h"

#include <stdexcept>
#include <utility>

#include "dshow/apartment.h"
#include "dshow/guard.h"
#include "dshow/sample_returns.h"

namespace dshow {
namespace {

thread_local bool t_queue_thread = false;

/// More room than a queue that keeps up ever needs; a list grown past it by a backlog gives back the room beyond. A
/// start hands a pin all that the first megabyte of input holds for it at once, which is up to some 5,600 payloads of
/// transport packets: kept for less, a list would grow past its room and give it back at every restart.
constexpr size_t kMostKeptItems = 8192;

/// For an empty list. One that a backlog has grown past the bound keeps room for the bound: emptied, it would grow
/// anew in doubling steps with the next backlog, and each step leave the heap a piece that the next no longer fits.
template <class List>
void KeepRoomWithinBound(List& list) {
  if (list.capacity() <= kMostKeptItems) return;
  List kept(list.get_allocator());
  kept.reserve(kMostKeptItems);
  kept.swap(list);
}

}  // namespace

COutputQueue::Lists::Lists() : heap_(HeapCreate(0, 0, 0)) {
  if (!heap_) heap_ = GetProcessHeap();
}

COutputQueue::Lists::~Lists() {
  // The lists give their room back first.
  List(waiting_.get_allocator()).swap(waiting_);
  List(batch_.get_allocator()).swap(batch_);
  if (heap_ != GetProcessHeap()) HeapDestroy(heap_);
}

COutputQueue::COutputQueue(IPin& peer, Lists* lists, RefusalHandler on_refusal)
    : peer_(&peer),
      input_(peer_.As<IMemInputPin>()),
      lists_(lists),
      on_refusal_(std::move(on_refusal)),
      waiting_(HeapAllocator<Item>(lists ? lists->heap_ : GetProcessHeap())),
      batch_(waiting_.get_allocator()) {
  if (!input_) throw std::invalid_argument("the pin has no IMemInputPin");
  if (lists_) {
    waiting_.swap(lists_->waiting_);
    batch_.swap(lists_->batch_);
  }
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
  if (!lists_) return;
  waiting_.clear();
  batch_.clear();
  KeepRoomWithinBound(waiting_);
  KeepRoomWithinBound(batch_);
  waiting_.swap(lists_->waiting_);
  batch_.swap(lists_->batch_);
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
  List dropped(waiting_.get_allocator());
  {
    std::scoped_lock lock(lock_);
    status_ = S_FALSE;
    dropped.swap(waiting_);
  }
  // The samples are released outside the lock, and the room goes back unless an `EndFlush` has let items in since.
  dropped.clear();
  KeepRoomWithinBound(dropped);
  std::scoped_lock lock(lock_);
  if (waiting_.empty() && waiting_.capacity() < dropped.capacity()) waiting_.swap(dropped);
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
  for (; TakeWaiting(); KeepRoomWithinBound(batch_)) {
    // The samples that the peer has dropped go back together.
    const SampleReturns returns;
    for (Item& item : batch_) Send(std::move(item));
    batch_.clear();
  }
}

bool COutputQueue::TakeWaiting() {
  std::scoped_lock lock(lock_);
  sending_ = false;
  if (status_ != S_OK) batch_done_.WakeAll();
  while (waiting_.empty() && !closing_) {
    asleep_ = true;
    work_arrived_.Wait(lock_);
  }
  asleep_ = false;
  batch_.swap(waiting_);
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
  if (HRESULT expected = S_OK; result != S_OK && status_.compare_exchange_strong(expected, result)) {
    // Told once: the refusal that stops the queue, unless a flush has stopped it first.
    if (FAILED(result) && on_refusal_) on_refusal_(result);
  }
}

}  // namespace dshow
