// Tells the encoders in the graph of SCTE 35 splice times, from a thread of its own: the streaming thread must not
// call other filters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "dshow/interfaces.h"

namespace DMX {

/// Its lock is a leaf and is never held while the graph or an encoder is called.
class EncoderNotifier {
 public:
  /// `names` gives the encoders' filter names, separated by commas. It is called on the worker, until `Stop` returns.
  explicit EncoderNotifier(std::function<std::wstring()> names);
  ~EncoderNotifier() { Stop(); }

  /// For `JoinFilterGraph`. No reference is kept; without a graph, values are dropped.
  void SetGraph(IFilterGraph* graph);
  /// Never waits for an encoder. The first value starts the worker.
  void Post(int64_t value);
  /// Ends the worker for good and drops the values that still wait.
  void Stop();

 private:
  struct Shared;

  /// Shared with the worker, which outlives this object if it happens to release the graph's last reference.
  const std::shared_ptr<Shared> shared_;
  std::thread worker_;  ///< Under the shared lock.
};

}  // namespace DMX
