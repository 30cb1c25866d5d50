// A counted pointer to a COM object.
#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

#include "dshow/interfaces.h"

namespace dshow {

/// Holds one reference. `T` is an interface, or a class that implements some.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  /// Adds a reference of its own.
  ComPtr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(other.Detach()) {}
  template <std::derived_from<T> Derived>
  ComPtr(ComPtr<Derived> other) : object_(other.Detach()) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  /// Takes over a reference that the caller holds.
  static ComPtr Adopt(T* object) {
    ComPtr adopted;
    adopted.object_ = object;
    return adopted;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const ComPtr&) const = default;
  bool operator==(const T* object) const { return object_ == object; }

  void Reset() {
    if (T* object = Detach()) object->Release();
  }

  /// Hands the reference to the caller.
  [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

  /// Empties the pointer and offers it as a call's out parameter.
  T** Put() {
    Reset();
    return &object_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  /// Becomes the interface `T` of `object`; empty on failure.
  HRESULT QueryFrom(IUnknown* object) {
    ComPtr found;
    const HRESULT result = object ? object->QueryInterface(IidOf<T>(), found.PutVoid()) : E_POINTER;
    *this = std::move(found);
    return result;
  }

  /// Becomes a new in-process object of a registered class; empty on failure.
  HRESULT Create(REFCLSID clsid) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IidOf<T>(), PutVoid());
  }

  /// Another interface of the same object; empty if it has none.
  template <class Interface>
  ComPtr<Interface> As() const {
    ComPtr<Interface> found;
    if (object_) object_->QueryInterface(IidOf<Interface>(), found.PutVoid());
    return found;
  }

  /// Fills a caller's out parameter, with a reference for the caller.
  template <class Interface>
  HRESULT CopyTo(Interface** out) const {
    if (!out) return E_POINTER;
    *out = ComPtr(*this).Detach();
    return S_OK;
  }

 private:
  T* object_ = nullptr;
};

/// An interface of `object`; empty if it has none or `object` is null.
template <class Interface, class T>
ComPtr<Interface> Query(T* object) {
  return ComPtr<T>(object).template As<Interface>();
}

/// Fills a caller's out parameter with a plain value.
template <class T, class Value>
HRESULT SetOut(T* out, const Value& value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace dshow
