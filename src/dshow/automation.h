// Owners for the strings and values that COM passes around.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "dshow/interfaces.h"

namespace dshow {

/// Owns a BSTR. Like the rest of this file, it throws `std::bad_alloc` when memory runs out.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::wstring_view text);
  Bstr(const Bstr& other) : Bstr(other.text_ ? Bstr(other.view()) : Bstr()) {}
  Bstr(Bstr&& other) noexcept : text_(other.Detach()) {}
  ~Bstr() { SysFreeString(text_); }

  Bstr& operator=(Bstr other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }

  BSTR get() const { return text_; }
  std::wstring_view view() const { return View(text_); }
  [[nodiscard]] BSTR Detach() { return std::exchange(text_, nullptr); }

  /// Empties the string and offers it as a call's out parameter.
  BSTR* Put() {
    *this = {};
    return &text_;
  }

  /// The characters of any BSTR; null counts as empty.
  static std::wstring_view View(BSTR text) { return {text ? text : L"", SysStringLen(text)}; }

 private:
  BSTR text_ = nullptr;
};

/// A VARIANT that owns its content. Its address serves wherever a `VARIANT*` is asked for.
struct Variant : VARIANT {
  Variant() : VARIANT{} {}
  /// A deep copy; VT_ERROR with the reason if `other` is malformed.
  Variant(const VARIANT& other);
  Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}
  Variant(Variant&& other) noexcept : VARIANT(other.Detach()) {}
  /// VT_BSTR.
  explicit Variant(std::wstring_view text);
  ~Variant() { VariantClear(this); }

  Variant& operator=(Variant other) noexcept {
    std::swap<VARIANT>(*this, other);
    return *this;
  }

  /// Hands the content to the caller and becomes VT_EMPTY.
  [[nodiscard]] VARIANT Detach() { return std::exchange<VARIANT>(*this, {}); }

  /// Empties the value and offers it as a call's out parameter.
  VARIANT* Put() { return &(*this = {}); }

  /// Becomes `source` converted to `type`. `source` itself is left alone.
  HRESULT ConvertFrom(const VARIANT& source, VARTYPE type) {
    return VariantChangeType(this, const_cast<VARIANT*>(&source), 0, type);
  }
};

struct TaskMemoryDeleter {
  void operator()(void* memory) const { CoTaskMemFree(memory); }
};

/// Owns memory from COM's task allocator.
template <class T>
using TaskPtr = std::unique_ptr<T, TaskMemoryDeleter>;

/// A terminated copy of `text` in task memory, as out parameters of type LPOLESTR want it.
TaskPtr<wchar_t> TaskString(std::wstring_view text);

}  // namespace dshow
