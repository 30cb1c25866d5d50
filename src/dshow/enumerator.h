// The one implementation of COM's IEnumXxx pattern.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "dshow/guard.h"
#include "dshow/unknown.h"

namespace dshow {

/// When a `Skip` of one item or more answers S_FALSE.
enum class SkipFails { kPastEnd, kAtEnd, kAlways };

/// The collection that an enumerator and its clones walk. The functions may throw.
template <class Item>
struct EnumSource {
  /// Kept alive by the enumerator, so the functions may refer to it. Optional.
  ComPtr<IUnknown> owner;
  std::function<size_t()> count;
  /// Writes the caller's own copy of an item (a new reference, string or block); false past the end.
  std::function<bool(size_t index, Item& item)> fetch;
  /// Optional. Once it changes, an enumerator answers VFW_E_ENUM_OUT_OF_SYNC until its `Reset`.
  std::function<uint32_t()> version;
  SkipFails skip_fails = SkipFails::kPastEnd;
};

/// A source over values that no longer change. `hand_out` turns one of them into the caller's item.
template <class Item, class Value, class HandOut>
EnumSource<Item> ListSource(std::vector<Value> values, HandOut hand_out) {
  auto list = std::make_shared<const std::vector<Value>>(std::move(values));
  const auto fetch = [list, hand_out](size_t index, Item& item) {
    if (index >= list->size()) return false;
    item = hand_out((*list)[index]);
    return true;
  };
  return {.count = [list] { return list->size(); }, .fetch = fetch};
}

template <class Interface, class Item>
class Enumerator final : public Implements<Interface> {
 public:
  explicit Enumerator(EnumSource<Item> source) : source_(std::move(source)), version_(CurrentVersion()) {}

  STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) override {
    if (!items) return E_POINTER;
    if (fetched) *fetched = 0;
    return WhileInSync([&] {
      if (!fetched && count > 1) return E_INVALIDARG;
      for (ULONG stored = 0; stored < count; ++stored, ++position_) {
        if (!source_.fetch(position_, items[stored])) return S_FALSE;
        if (fetched) ++*fetched;
      }
      return S_OK;
    });
  }

  STDMETHODIMP Skip(ULONG count) override {
    if (count == 0) return S_OK;
    return WhileInSync([&] {
      const size_t end = source_.count();
      const size_t target = position_ + count;
      position_ = std::min(target, end);
      if (source_.skip_fails == SkipFails::kAlways || target > end) return S_FALSE;
      return source_.skip_fails == SkipFails::kAtEnd && target == end ? S_FALSE : S_OK;
    });
  }

  STDMETHODIMP Reset() override {
    return Guard([&] {
      position_ = 0;
      version_ = CurrentVersion();
      return S_OK;
    });
  }

  STDMETHODIMP Clone(Interface** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return WhileInSync([&] {
      auto clone = MakeCom<Enumerator>(source_);
      clone->position_ = position_;
      clone->version_ = version_;
      return clone.CopyTo(out);
    });
  }

 private:
  uint32_t CurrentVersion() const { return source_.version ? source_.version() : 0; }

  HRESULT WhileInSync(auto body) {
    return Guard([&] { return version_ == CurrentVersion() ? body() : VFW_E_ENUM_OUT_OF_SYNC; });
  }

  const EnumSource<Item> source_;
  uint32_t version_;
  size_t position_ = 0;
};

/// Answers an `EnumXxx` call with a new enumerator over `source`.
template <class Interface, class Item>
HRESULT Enumerate(EnumSource<Item> source, Interface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return Guard([&] { return MakeCom<Enumerator<Interface, Item>>(std::move(source)).CopyTo(out); });
}

}  // namespace dshow
