// An object that is made on first use and lives until the module is unloaded.
#pragma once

#include <atomic>
#include <exception>

namespace logging {

/// Null if construction throws (the next call tries again), and from the moment of destruction on, since other
/// static objects may still log from their destructors.
template <typename T>
T* ModuleObject(T (*make)()) {
  static constinit std::atomic<bool> destroyed = false;
  struct Holder {
    T object;
    ~Holder() { destroyed = true; }
  };
  if (destroyed) return nullptr;
  try {
    static Holder holder{make()};
    return &holder.object;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace logging
