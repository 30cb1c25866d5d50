// IUnknown, implemented once: reference counts, aggregation and interface tables.
//
//   class Page : public dshow::Implements<IPropertyPage, IPersistStream> { ... };
//   class Filter : public dshow::Extends<dshow::CBaseFilter, ISpecifyPropertyPages> { ... };
//   dshow::ComPtr<Page> page = dshow::MakeCom<Page>();
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

#include "dshow/com_ptr.h"

namespace dshow {

/// Marks an object as a part of `host`, as a pin is of its filter. A part has an identity of its own, but every
/// reference to it also keeps the host alive. The host holds it without such a reference, so there is no cycle:
/// as a plain member, or in a `PartPtr` if it may give the part up while clients still use it.
struct PartOf {
  IUnknown* host;
};

/// The root of every COM object. It is born with one reference, its creator's.
class CUnknown {
 public:
  /// With an `outer` object, this one is aggregated: its interfaces take on the outer identity and count.
  explicit CUnknown(IUnknown* outer = nullptr);
  explicit CUnknown(PartOf part);
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;
  virtual ~CUnknown();

  /// Override to answer for an interface only at times, or with another object. `out` is never null and `*out`
  /// starts as null; exceptions are caught.
  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out);
  ULONG NonDelegatingAddRef();
  ULONG NonDelegatingRelease();

  /// Where the interfaces' IUnknown calls go: the outer object if aggregated, else this one.
  IUnknown* GetOwner() const { return owner_; }
  /// This object's own IUnknown, even when it is aggregated.
  IUnknown* NonDelegatingUnknown() { return &identity_; }

  /// Gives up the creator's reference but lets the object live, for a client that expects to take the first one.
  void AwaitFirstReference() { --references_; }

  /// How many objects of the module are alive.
  static int ObjectsActive();

 protected:
  /// Runs when the last reference goes. Deletes the object; one that is pooled goes back to its pool instead.
  virtual void OnFinalRelease();
  /// Gives a pooled object the one reference of its next user.
  void Revive() { references_.store(1, std::memory_order_relaxed); }
  /// The counting alone, inline, for an object that is no part of another, and so has no host to count as well.
  ULONG AddReference() { return ++references_; }
  ULONG DropReference() {
    // A count of one is the caller's own reference, to which no other thread can add, since adding takes a reference
    // of one's own: the last reference goes without the locked instruction that a media sample would otherwise pay on
    // each return to its allocator. The load acquires what the other holders wrote before they let go.
    if (references_.load(std::memory_order_acquire) == 1) {
      references_.store(0, std::memory_order_relaxed);
      OnFinalRelease();
      return 0;
    }
    const ULONG left = --references_;
    if (left == 0) OnFinalRelease();
    return left;
  }
  /// The counting of `DropReference` alone, as it counts: whether the reference was the last, so that an object of a
  /// known type can do its `OnFinalRelease` without the call through its table.
  bool DropsLastReference() {
    if (references_.load(std::memory_order_acquire) == 1) {
      references_.store(0, std::memory_order_relaxed);
      return true;
    }
    return --references_ == 0;
  }
  ULONG references() const { return references_; }

 private:
  friend struct PartDeleter;

  struct Identity final : IUnknown {
    explicit Identity(CUnknown& owner) : object(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return object.NonDelegatingAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return object.NonDelegatingRelease(); }
    CUnknown& object;
  };

  Identity identity_{*this};
  IUnknown* const owner_;
  IUnknown* host_ = nullptr;
  std::atomic<ULONG> references_ = 1;
};

/// Answers a query with `object`, adding the caller's reference.
template <class Interface>
HRESULT GetInterface(Interface* object, void** out) {
  *out = ComPtr<Interface>(object).Detach();
  return S_OK;
}

/// Answers a query with `object` if `iid` names `Interface` or one that it extends.
template <class Interface>
bool Offer(std::type_identity_t<Interface>* object, REFIID iid, void** out) {
  if constexpr (std::is_same_v<Interface, IUnknown>) {
    return false;
  } else {
    if (iid == IidOf<Interface>()) return SUCCEEDED(GetInterface(object, out));
    return Offer<typename ParentInterface<Interface>::Type>(object, iid, out);
  }
}

/// Adds `Interfaces` to `Base`, a descendant of `CUnknown`, whose constructors it keeps.
template <class Base, class... Interfaces>
class Extends : public Base, public Interfaces... {
 public:
  using Base::Base;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return this->GetOwner()->QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return this->GetOwner()->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return this->GetOwner()->Release(); }

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if ((Offer<Interfaces>(this, iid, out) || ...)) return S_OK;
    return Base::NonDelegatingQueryInterface(iid, out);
  }
};

/// The base of an object with these interfaces. Its constructor is named `Extends`: `Extends(outer)`.
template <class... Interfaces>
using Implements = Extends<CUnknown, Interfaces...>;

/// Creates an object that is neither aggregated nor a part.
template <class T, class... Arguments>
ComPtr<T> MakeCom(Arguments&&... arguments) {
  return ComPtr<T>::Adopt(new T(std::forward<Arguments>(arguments)...));
}

struct PartDeleter {
  void operator()(CUnknown* part) const { part->DropReference(); }
};

/// A host's hold on a part. Once it is gone, the part lives for as long as clients refer to it.
template <class T>
using PartPtr = std::unique_ptr<T, PartDeleter>;

template <class T, class... Arguments>
PartPtr<T> MakePart(Arguments&&... arguments) {
  return PartPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

}  // namespace dshow
