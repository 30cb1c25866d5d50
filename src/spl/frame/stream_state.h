// How a stream tells its listeners about each header, payload and change that it meets.
#pragma once

#include <algorithm>
#include <vector>

#include "spl/frame/event.h"

namespace SPL {

class StreamStateHelper;

class StreamStateListener {
 public:
  /// Reads the state and the current item of `stream`; must not add or remove listeners.
  virtual void OnStateChanged(StreamStateHelper* stream) = 0;

 protected:
  ~StreamStateListener() = default;
};

class StreamStateHelper {
 public:
  virtual ~StreamStateHelper() = default;

  /// Listeners are not owned, and are called in the order in which they were added.
  virtual void AddListener(StreamStateListener* listener) {
    if (std::ranges::find(listeners_, listener) == listeners_.end()) listeners_.push_back(listener);
  }
  virtual void RemoveListener(StreamStateListener* listener) { std::erase(listeners_, listener); }

  /// Most streams have no listener, so that test is inlined where they announce.
  void NotifyListeners() {
    if (!listeners_.empty()) [[unlikely]] {
      NotifyEach();
    }
  }
  bool HasListeners() const { return !listeners_.empty(); }
  /// The event that the notification is about, or null; valid during the notification only.
  BaseEvent* GetCurrentItem() const { return current_item_; }

 protected:
  BaseEvent* current_item_ = nullptr;

 private:
  void NotifyEach();

  std::vector<StreamStateListener*> listeners_;
};

template <class State>
class StreamState : public StreamStateHelper {
 public:
  State GetState() const { return state_; }
  /// Tells no listener.
  void SetState(State state) { state_ = state; }

 protected:
  void Announce(State state, BaseEvent* item = nullptr) {
    state_ = state;
    current_item_ = item;
    NotifyListeners();
  }

 private:
  State state_{};
};

}  // namespace SPL
