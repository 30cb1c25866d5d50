// A source and a sink on our base classes, and the small steps of building a graph around them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "dshow/apartment.h"
#include "dshow/input_pin.h"
#include "dshow/output_pin.h"
#include "support/bytes.h"

namespace test {

/// How long a test waits for what must happen, before it fails.
inline constexpr DWORD kPatienceMilliseconds = 20'000;

inline ByteSpan BytesOf(IMediaSample& sample) {
  BYTE* data = nullptr;
  sample.GetPointer(&data);
  return {data, static_cast<size_t>(sample.GetActualDataLength())};
}

inline void Fill(IMediaSample& sample, ByteSpan bytes) {
  ASSERT_EQ(sample.SetActualDataLength(static_cast<LONG>(bytes.size())), S_OK);
  std::ranges::copy(bytes, const_cast<uint8_t*>(BytesOf(sample).data()));
}

inline HRESULT CommitBuffers(IMemAllocator& allocator, LONG count, LONG size) {
  ALLOCATOR_PROPERTIES properties{count, size, 1, 0};
  ALLOCATOR_PROPERTIES actual;
  const HRESULT result = allocator.SetProperties(&properties, &actual);
  return FAILED(result) ? result : allocator.Commit();
}

/// The filter's first pin of that direction.
inline dshow::ComPtr<IPin> PinOf(IBaseFilter& filter, PIN_DIRECTION wanted) {
  dshow::ComPtr<IEnumPins> pins;
  filter.EnumPins(pins.Put());
  for (dshow::ComPtr<IPin> pin; pins->Next(1, pin.Put(), nullptr) == S_OK;) {
    if (PIN_DIRECTION direction; pin->QueryDirection(&direction) == S_OK && direction == wanted) return pin;
  }
  return nullptr;
}

template <class Pin>
struct OnePinFilter : dshow::CBaseFilter {
  explicit OnePinFilter(IUnknown* outer = nullptr) : CBaseFilter(outer, CLSID_NULL) {}
  int GetPinCount() override { return 1; }
  dshow::ComPtr<dshow::CBasePin> GetPin(int index) override { return index == 0 ? &pin : nullptr; }

  Pin pin{*this};
};

/// Has no thread: the test pushes.
struct SourcePin : dshow::CDynamicOutputPin {
  explicit SourcePin(dshow::CBaseFilter& filter) : CDynamicOutputPin(filter, L"Out") {}

  HRESULT CheckMediaType(const dshow::CMediaType& type) override {
    return std::ranges::count(types, type) ? S_OK : S_FALSE;
  }
  HRESULT GetMediaType(int position, dshow::CMediaType& type) override {
    return position < std::ssize(types) ? dshow::SetOut(&type, types[position]) : VFW_S_NO_MORE_ITEMS;
  }
  HRESULT DecideBufferSize(IMemAllocator& allocator, ALLOCATOR_PROPERTIES& properties) override {
    properties.cBuffers = 4;
    properties.cbBuffer = buffer_size;
    ALLOCATOR_PROPERTIES actual;
    return allocator.SetProperties(&properties, &actual);
  }

  dshow::ComPtr<IMediaSample> SampleOf(ByteSpan bytes) {
    dshow::ComPtr<IMediaSample> sample;
    if (SUCCEEDED(GetDeliveryBuffer(sample))) Fill(*sample, bytes);
    return sample;
  }

  std::vector<dshow::CMediaType> types{{MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT, FORMAT_None}};
  LONG buffer_size = 65536;
};

/// Records what arrives. Read the record once the stream has ended or the sender has stopped.
struct SinkPin : dshow::CBaseInputPin {
  explicit SinkPin(dshow::CBaseFilter& filter) : CBaseInputPin(filter, L"In") {}

  HRESULT CheckMediaType(const dshow::CMediaType& type) override {
    return subtype == GUID_NULL || type.subtype == subtype ? S_OK : S_FALSE;
  }
  STDMETHODIMP Receive(IMediaSample* sample) override {
    HRESULT result = on_sample ? on_sample(*sample) : S_OK;
    if (result == S_OK) result = CheckStreamingState();
    if (result == S_OK) Append(bytes, BytesOf(*sample));
    return result;
  }
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME, double) override {
    segments.emplace_back(bytes.size(), start);
    return S_OK;
  }
  STDMETHODIMP EndOfStream() override {
    std::scoped_lock lock(lock_);
    ended_ = true;
    changed_.WakeAll();
    return S_OK;
  }

  bool AwaitEnd() {
    std::scoped_lock lock(lock_);
    for (const ULONGLONG start = GetTickCount64(); !ended_ && GetTickCount64() - start < kPatienceMilliseconds;) {
      changed_.Wait(lock_, kPatienceMilliseconds);
    }
    return std::exchange(ended_, false);
  }

  GUID subtype{};                                   ///< The only one accepted, if set.
  std::function<HRESULT(IMediaSample&)> on_sample;  ///< Runs first; may block or refuse.
  Bytes bytes;
  std::vector<std::pair<size_t, REFERENCE_TIME>> segments;  ///< The bytes before each, and its start.

 private:
  dshow::CCritSec lock_;
  dshow::Condition changed_;
  bool ended_ = false;
};

using SourceFilter = OnePinFilter<SourcePin>;
using SinkFilter = OnePinFilter<SinkPin>;

/// Provides COM, and fails a test that leaves one of our objects alive.
class ComTest : public testing::Test {
 protected:
  ~ComTest() override { EXPECT_EQ(dshow::CUnknown::ObjectsActive(), objects_at_start_); }

 private:
  dshow::ComApartment apartment_;
  const int objects_at_start_ = dshow::CUnknown::ObjectsActive();
};

}  // namespace test
