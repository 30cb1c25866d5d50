// Gives a variable a value for the length of a scope.
#pragma once

#include <type_traits>
#include <utility>

namespace bitstream::stream_reader::ts {

template <class T>
class [[nodiscard]] ScopedValue {
 public:
  ScopedValue(T& variable, std::type_identity_t<T> value)
      : variable_(variable), saved_(std::exchange(variable, value)) {}
  ScopedValue(const ScopedValue&) = delete;
  ~ScopedValue() { variable_ = saved_; }

 private:
  T& variable_;
  const T saved_;
};

}  // namespace bitstream::stream_reader::ts
