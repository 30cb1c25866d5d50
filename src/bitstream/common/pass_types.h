// The small value types in the signatures of `Pass`.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitstream {

/// Refers to an integer member of any type, so that the primitives need not be templates.
class IntegerRef {
 public:
  IntegerRef() = default;
  template <std::integral T>
  explicit IntegerRef(T& value) : address_(&value), size_(sizeof(T)), signed_(std::is_signed_v<T>) {}

  explicit operator bool() const { return address_ != nullptr; }
  bool is_signed() const { return signed_; }
  bool is_wide() const { return size_ == sizeof(uint64_t); }

  /// Sign-extended.
  uint64_t Get() const;
  /// Stores the low `bits` bits of `value`, sign-extended.
  void Set(uint64_t value, unsigned bits = 64) const;

 private:
  void* address_ = nullptr;
  uint8_t size_ = 0;
  bool signed_ = false;
};

/// How many elements of a list are on the wire: what `Pass::Count` returned, `kToEnd`, `Fitting(n)`, or a number
/// that other fields imply. Measure fails a list that does not hold that number.
class Extent {
 public:
  /// A negative count wraps to one that no data can satisfy.
  template <std::integral T>
  constexpr Extent(T count) : count_(static_cast<uint64_t>(count)) {}
  Extent(IntegerRef field, unsigned bias) : count_(field.Get() + bias), field_(field), bias_(bias) {}

  static constexpr Extent ToEnd(unsigned element_bytes) {
    Extent extent(0);
    extent.to_end_ = true;
    extent.element_bytes_ = element_bytes;
    return extent;
  }

  bool to_end() const { return to_end_; }
  /// With `to_end`: the size of an element, or 0 if it varies.
  unsigned element_bytes() const { return element_bytes_; }
  uint64_t count() const { return count_; }

  /// Brings the count field, if there is one, into line with a list that came from JSON.
  void Store(size_t size) const {
    if (field_) field_.Set(size < bias_ ? 0 : size - bias_);
  }

 private:
  uint64_t count_;
  IntegerRef field_;
  unsigned bias_ = 0;
  unsigned element_bytes_ = 0;
  bool to_end_ = false;
};

/// Elements up to the end of the region; one that crosses it fails.
inline constexpr Extent kToEnd = Extent::ToEnd(0);

/// As many elements of this size as fit in the region; a remainder is not read.
constexpr Extent Fitting(unsigned element_bytes) { return Extent::ToEnd(element_bytes); }

/// How a list looks in text and hex.
struct ListStyle {
  const char* heading = nullptr;  ///< A scope around the list.
  const char* item = nullptr;     ///< A scope around each element.
  bool flat = false;              ///< No braces in hex.
};

struct RegionRules {
  /// Bytes that the length counts outside the region, such as a header before it.
  int extra = 0;
  /// A length beyond the data left logs "bitstream_remaining_bytes(bs)(..) >= <length>(..)" and gives `kBadData`.
  /// Otherwise it is an overrun like any other.
  bool checked = false;
};

/// Whether a list element is an object in JSON.
template <class T>
inline constexpr bool kIsRecord = std::is_class_v<T>;
template <class T>
inline constexpr bool kIsRecord<std::vector<T>> = false;

/// Refers to a callable that takes an index.
class IndexCallback {
 public:
  template <class F>
  IndexCallback(const F& callable)
      : callable_(&callable), call_([](const void* f, size_t index) { (*static_cast<const F*>(f))(index); }) {}

  void operator()(size_t index) const { call_(callable_, index); }

 private:
  const void* callable_;
  void (*call_)(const void*, size_t);
};

}  // namespace bitstream
