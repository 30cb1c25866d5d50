/*
 * Checks the groundwork of our COM objects: identity and reference counts, aggregation, parts
 * inside a host, pooled samples, and the helpers for exceptions, variants and enumerators. The
 * lifetime tests compare `CUnknown::ObjectsActive()` with its value at their start, so an object
 * left alive or destroyed early shows up as a wrong difference. The enumerator tests share one
 * list of three letters and vary its version or its rule for skipping.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dshow/allocator.h"
#include "dshow/automation.h"
#include "dshow/enumerator.h"
#include "dshow/guide_data.h"
#include "dshow/media_sample.h"

namespace dshow {
namespace {

struct Persistent : Implements<IPersist> {
  using Extends::Extends;
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
};

// Adds a second interface to a class that already has one, so that queries have to cross between
// base and derived class.
struct Registrar : Extends<Persistent, IAMovieSetup> {
  using Extends::Extends;
  STDMETHODIMP Register() override { return S_OK; }
  STDMETHODIMP Unregister() override { return S_OK; }
};

TEST(Unknown, AllInterfacesShareOneIdentityAndCount) {
  const int objects = CUnknown::ObjectsActive();
  // The pointer returned by `MakeCom` dies with this statement, so `persist` holds the only
  // reference and its reset must destroy the object.
  auto persist = MakeCom<Registrar>().As<IPersist>();
  EXPECT_EQ(persist.As<IAMovieSetup>().As<IUnknown>(), persist.As<IUnknown>());
  // Starts as something other than null, to show that a failed query clears it.
  void* out = &persist;
  EXPECT_EQ(persist->QueryInterface(IID_IGuideData, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(persist->QueryInterface(IID_IPersist, nullptr), E_POINTER);
  EXPECT_EQ(CUnknown::ObjectsActive(), objects + 1);
  persist.Reset();
  EXPECT_EQ(CUnknown::ObjectsActive(), objects);
}

TEST(Unknown, AggregatedObjectTakesOnTheOuterIdentity) {
  const auto outer = MakeCom<Registrar>();
  Persistent inner(outer->GetOwner());
  // Asking `outer` would yield its own `IPersist`. Only the non-delegating unknown leads to the
  // inner object's.
  const auto persist = Query<IPersist>(inner.NonDelegatingUnknown());
  EXPECT_EQ(persist, &inner);
  EXPECT_EQ(persist.As<IUnknown>(), outer.As<IUnknown>());
  EXPECT_TRUE(persist.As<IAMovieSetup>());
}

TEST(Unknown, ReferenceToAPartKeepsItAndItsHostAlive) {
  struct Host : Persistent {
    // Lends the part out once more while the host is already being destroyed. Dropping that
    // reference must not destroy the host a second time.
    ~Host() override { ComPtr<Persistent> lent(part.get()); }
    PartPtr<Persistent> part = MakePart<Persistent>(PartOf{GetOwner()});
  };
  const int objects = CUnknown::ObjectsActive();
  // The host either still owns the part when its last client leaves or has given it up before.
  for (const bool given_up : {false, true}) {
    auto host = MakeCom<Host>();
    ComPtr<IPersist> client(host->part.get());
    EXPECT_NE(client.As<IUnknown>(), host.As<IUnknown>());
    if (given_up) host->part.reset();
    host.Reset();
    // The client refers to the part alone, yet both objects live on: the part keeps its host.
    EXPECT_EQ(CUnknown::ObjectsActive(), objects + 2);
    client.Reset();
    EXPECT_EQ(CUnknown::ObjectsActive(), objects);
  }
}

TEST(Unknown, LastReferenceGoesOnceOnWhicheverThreadDropsIt) {
  struct Counting final : CBaseAllocator {
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    // Runs on the thread that drops the last reference, hence the atomic counter.
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override {
      ++returned;
      return S_OK;
    }
    std::atomic<int> returned = 0;
  };
  const auto allocator = MakeCom<Counting>();
  // One sample serves all rounds, so each round must have returned it before the next lends it
  // again.
  CMediaSample sample(*allocator);
  uint8_t byte = 0;
  for (const int holders : {0, 1, 2, 7}) {
    for (int round = 0; round < 200; ++round) {
      ComPtr<CMediaSample> owner = sample.Lend({&byte, 1});
      std::atomic<bool> go = false;
      std::vector<std::thread> threads;
      for (int i = 0; i < holders; ++i) {
        // Each thread owns one reference and spins until `go`, so that the releases collide with
        // each other and with the owner's.
        threads.emplace_back([&go, held = ComPtr<IMediaSample>(owner.get())]() mutable {
          while (!go) std::this_thread::yield();
          held.Reset();
        });
      }
      // Read while `owner` still holds the sample, so no return can slip in before the count is
      // taken.
      const int before = allocator->returned;
      go = true;
      owner.Reset();
      for (std::thread& thread : threads) thread.join();
      ASSERT_EQ(allocator->returned, before + 1) << holders << " other holders, round " << round;
    }
  }
}

TEST(Guard, TurnsExceptionsIntoResults) {
  EXPECT_EQ(Guard([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(Guard([]() -> HRESULT { throw std::logic_error("broken"); }), E_UNEXPECTED);
}

TEST(Variant, CopiesAndConvertsWithoutTouchingTheSource) {
  const Variant text(L"42");
  Variant copy = text;
  // Two separate strings, as each variant frees its own.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  ASSERT_EQ(copy.ConvertFrom(text, VT_I4), S_OK);
  EXPECT_EQ(copy.lVal, 42);
  EXPECT_EQ(Bstr::View(text.bstrVal), L"42");
}

EnumSource<VARIANT> Letters() {
  // `Detach` gives up the string, so the temporary does not free what the enumerator hands out.
  return ListSource<VARIANT>(std::vector<std::wstring>{L"a", L"b", L"c"},
                             [](const std::wstring& text) { return Variant(text).Detach(); });
}

TEST(Enumerator, WalksClonesAndFallsOutOfSync) {
  uint32_t version = 1;
  auto source = Letters();
  // Captures the local by reference: raising `version` later is what makes the enumerators stale.
  source.version = [&] { return version; };
  ComPtr<IEnumVARIANT> letters, clone;
  ASSERT_EQ(Enumerate(source, letters.Put()), S_OK);

  Variant first, rest[3];
  ULONG fetched = 0;
  EXPECT_EQ(letters->Next(1, nullptr, &fetched), E_POINTER);
  // Asking for more than one item without a count is refused, since the caller could not tell how
  // many arrived.
  EXPECT_EQ(letters->Next(2, rest, nullptr), E_INVALIDARG);
  EXPECT_EQ(letters->Next(1, &first, nullptr), S_OK);
  ASSERT_EQ(letters->Clone(clone.Put()), S_OK);
  // The clone starts where the original stands, after "a". Of the three it asks for, only "b" and
  // "c" are left.
  EXPECT_EQ(clone->Next(3, rest, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(Bstr::View(rest[0].bstrVal), L"b");

  ++version;
  EXPECT_EQ(letters->Next(1, first.Put(), nullptr), VFW_E_ENUM_OUT_OF_SYNC);
  EXPECT_EQ(letters->Skip(1), VFW_E_ENUM_OUT_OF_SYNC);
  EXPECT_EQ(letters->Clone(clone.Put()), VFW_E_ENUM_OUT_OF_SYNC);
  // `Reset` takes up the current version as well as the first position, so the walk works again.
  EXPECT_EQ(letters->Reset(), S_OK);
  EXPECT_EQ(letters->Next(1, first.Put(), nullptr), S_OK);
  EXPECT_EQ(Bstr::View(first.bstrVal), L"a");
}

TEST(Enumerator, SkipReportsTheEndByItsRule) {
  const struct {
    SkipFails rule;
    ULONG count;
    HRESULT result;
  } kCases[] = {{SkipFails::kPastEnd, 3, S_OK}, {SkipFails::kPastEnd, 0xFFFFFFFF, S_FALSE},
                {SkipFails::kAtEnd, 2, S_OK},   {SkipFails::kAtEnd, 3, S_FALSE},
                {SkipFails::kAlways, 0, S_OK},  {SkipFails::kAlways, 1, S_FALSE}};
  for (const auto& c : kCases) {
    auto source = Letters();
    source.skip_fails = c.rule;
    ComPtr<IEnumVARIANT> letters;
    ASSERT_EQ(Enumerate(source, letters.Put()), S_OK);
    EXPECT_EQ(letters->Skip(c.count), c.result);
    Variant next;
    // What comes next depends on the count and not on what `Skip` answered: after 2 there is still
    // "c", after 3 nothing.
    EXPECT_EQ(letters->Next(1, &next, nullptr), c.count < 3 ? S_OK : S_FALSE);
  }
}

}  // namespace
}  // namespace dshow
