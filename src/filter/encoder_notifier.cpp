#include "filter/encoder_notifier.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sstream>
#include <vector>

#include "dshow/automation.h"
#include "dshow/com_ptr.h"
#include "dshow/guard.h"
#include "filter/vpushflt.h"
#include "spl/frame/reference_time.h"

namespace DMX {
namespace {

using dshow::ComPtr;
using Encoders = std::vector<ComPtr<IModuleConfig>>;

/// Behind an encoder that hangs, the oldest values give way.
constexpr size_t kMaxWaitingValues = 4096;
constexpr std::chrono::seconds kLeavePatience{1};

Encoders FindEncoders(IFilterGraph& graph, const std::wstring& names) {
  Encoders encoders;
  std::wistringstream list(names);
  for (std::wstring name; std::getline(list, name, L',');) {
    ComPtr<IBaseFilter> filter;
    if (graph.FindFilterByName(name.c_str(), filter.Put()) != S_OK) continue;
    if (auto config = filter.As<IModuleConfig>()) encoders.push_back(std::move(config));
  }
  return encoders;
}

void NotifyEncoder(IModuleConfig& encoder, int64_t value) {
  dshow::Variant time;
  time.vt = VT_I8;
  time.llVal = value;
  encoder.SetValue(&vpushflt::param::kEncoderSpliceTime, &time);
  encoder.ApplyChanges(nullptr);
}

}  // namespace

struct EncoderNotifier::Shared {
  void Run();
  void Send(int64_t value);
  ComPtr<IFilterGraph> EnterGraph();

  std::function<std::wstring()> names;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<int64_t> queue;
  IFilterGraph* graph = nullptr;
  bool in_graph = false;  ///< The worker is looking up encoders.
  bool running = true;
};

void EncoderNotifier::Shared::Run() {
  for (;;) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !running || !queue.empty(); });
    if (!running) return;
    const int64_t value = queue.front();
    queue.pop_front();
    lock.unlock();
    Send(value);
  }
}

void EncoderNotifier::Shared::Send(int64_t value) {
  Encoders encoders;
  dshow::Guard([&] {
    const std::wstring list = names();
    if (const ComPtr<IFilterGraph> entered = EnterGraph()) encoders = FindEncoders(*entered, list);
    return S_OK;
  });
  {
    std::scoped_lock lock(mutex);
    in_graph = false;
  }
  changed.notify_all();
  for (const auto& encoder : encoders) NotifyEncoder(*encoder, value);
}

ComPtr<IFilterGraph> EncoderNotifier::Shared::EnterGraph() {
  std::scoped_lock lock(mutex);
  // A count of 1 means that the graph is being destroyed and has not told us yet; a release would start that again.
  in_graph = graph && graph->AddRef() > 1;
  return ComPtr<IFilterGraph>::Adopt(in_graph ? graph : nullptr);
}

EncoderNotifier::EncoderNotifier(std::function<std::wstring()> names) : shared_(std::make_shared<Shared>()) {
  shared_->names = std::move(names);
}

void EncoderNotifier::SetGraph(IFilterGraph* graph) {
  std::unique_lock lock(shared_->mutex);
  shared_->graph = graph;
  if (worker_.get_id() == std::this_thread::get_id()) return;
  // A graph that is being destroyed goes whatever references are taken meanwhile, so the worker should have left it
  // when we return. But a living graph may hold the lock that the worker waits for, so that cannot be insisted on.
  shared_->changed.wait_for(lock, kLeavePatience, [this] { return !shared_->in_graph; });
}

void EncoderNotifier::Post(int64_t value) {
  std::scoped_lock lock(shared_->mutex);
  if (value == SPL::kNoTime || !shared_->running || !shared_->graph) return;
  if (!worker_.joinable()) worker_ = std::thread(&Shared::Run, shared_);
  if (shared_->queue.size() == kMaxWaitingValues) shared_->queue.pop_front();
  shared_->queue.push_back(value);
  shared_->changed.notify_all();
}

void EncoderNotifier::Stop() {
  std::unique_lock lock(shared_->mutex);
  shared_->running = false;
  std::thread worker = std::move(worker_);
  lock.unlock();
  shared_->changed.notify_all();
  if (worker.get_id() == std::this_thread::get_id()) {
    worker.detach();
  } else if (worker.joinable()) {
    worker.join();
  }
}

}  // namespace DMX
