// The digest by which the benchmarks tell two runs' outputs apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

/// 64-bit FNV-1a, which is enough to tell two runs apart.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    for (const auto* byte = static_cast<const uint8_t*>(data); size != 0; --size, ++byte) {
      value_ = (value_ ^ *byte) * 0x100000001B3;
    }
  }
  template <class T>
  void AddValue(T value) {
    Add(&value, sizeof value);
  }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 0xCBF29CE484222325;
};

}  // namespace bench
