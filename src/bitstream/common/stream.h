// The interface of every bitstream object, and the bases that derive it from one syntax function.
#pragma once

#include <memory>
#include <typeinfo>
#include <vector>

#include "bitstream/common/context.h"

namespace bitstream {

class Pass;

struct IStream {
  IStream() = default;
  IStream(const IStream&) = default;
  IStream& operator=(const IStream&) = default;
  virtual ~IStream() = default;

  /// Parses the object at the cursor and leaves the cursor behind it.
  virtual Result Read(BitstreamContext& context) = 0;
  /// Appends the object, with its lengths and counts as they are held: measure first.
  virtual Result Write(BitstreamContext& context) = 0;
  /// Adds the object's size to the context's count and sets the object's lengths and counts from its content.
  virtual Result Measure(BitstreamContext& context) = 0;
  /// Renders the object, which stays unchanged, or fills it from JSON, as the context's mode says.
  virtual Result Visit(BitstreamContext& context) = 0;

  bool operator==(const IStream&) const = default;
};

/// Measures `object` and appends its bytes to `bytes`, which a failure leaves as they were.
Result AppendBytes(IStream& object, std::vector<uint8_t>& bytes);
/// The byte image of `object`: in place of what `bytes` held, or behind it with `append`. `kOutOfMemory` when the
/// bytes cannot grow to the measured size.
Result SerializeToBytes(IStream& object, std::vector<uint8_t>& bytes, bool append);

/// An object whose four operations are four passes over its `Syntax`.
struct SyntaxObject : IStream {
  Result Read(BitstreamContext& context) override;
  Result Write(BitstreamContext& context) override;
  Result Measure(BitstreamContext& context) override;
  Result Visit(BitstreamContext& context) override;

  /// The whole object; this is what an owner calls. A base with a header overrides it to frame `Syntax`.
  virtual void Walk(Pass& s) { Syntax(s); }
  /// The class's own fields, in the order of the standard's table.
  virtual void Syntax(Pass& s) = 0;

  bool operator==(const SyntaxObject&) const = default;
};

/// The root of a family whose classes are chosen by a tag and held through their base.
struct TaggedObject : SyntaxObject {
  /// Whether `other` is of the same class and equal by that class's `operator==`.
  virtual bool Equals(const TaggedObject& other) const = 0;

  bool operator==(const TaggedObject&) const = default;
};

/// Stands between a class and its `TaggedObject` base to supply `Equals`.
template <class Derived, class Base>
struct Concrete : Base {
  using Base::Base;

  bool Equals(const TaggedObject& other) const override {
    return typeid(*this) == typeid(other) && static_cast<const Derived&>(*this) == static_cast<const Derived&>(other);
  }

  bool operator==(const Concrete&) const = default;
};

/// Both empty, or both set and equal in content.
template <class T>
bool SharedPtrEqual(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  if (!a || !b) return !a && !b;
  if constexpr (std::is_base_of_v<TaggedObject, T>) {
    return a->Equals(*b);
  } else {
    return *a == *b;
  }
}

/// A shared pointer that compares by content, so that its owner can default `operator==`.
template <class T>
struct Shared : std::shared_ptr<T> {
  Shared() = default;
  Shared(std::nullptr_t) {}
  template <std::derived_from<T> U>
  Shared(std::shared_ptr<U> pointer) : std::shared_ptr<T>(std::move(pointer)) {}

  bool operator==(const Shared& other) const { return SharedPtrEqual<T>(*this, other); }
  bool operator==(std::nullptr_t) const { return !this->get(); }
};

/// Reads `object` from the next `size` bytes (fewer at the end of the data) and, whatever the result, goes on
/// behind them.
Result ReadWithin(BitstreamContext& context, size_t size, IStream& object);

}  // namespace bitstream
