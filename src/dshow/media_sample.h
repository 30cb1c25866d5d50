// A media sample: a stretch of an allocator's memory with its times and flags.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "dshow/media_type.h"
#include "dshow/unknown.h"

namespace dshow {

/// Owned by its allocator, which lends it out; the last reference gives it back through `ReleaseBuffer`.
///
/// A pool may lend a sample for each packet, and then its samples pass through the cache several hundred at a time:
/// what every use touches lies on two cache lines, the first, with the counts and the interface, and the one that
/// `buffer_` opens. A derived pool's own fields follow on the latter, in what would be its padding.
class CMediaSample : public Implements<IMediaSample2> {
 public:
  static constexpr size_t kCacheLineSize = 64;

  explicit CMediaSample(IMemAllocator& allocator) : allocator_(allocator) {}

  /// Starts a new use over all of `buffer`, without times or flags. The result is the only reference; through it the
  /// owner sets the sample up without a call through the interface.
  ComPtr<CMediaSample> Lend(std::span<uint8_t> buffer) {
    buffer_ = buffer;
    length_ = GetSize();
    flags_ = 0;
    has_media_time_ = false;
    if (has_extras_) [[unlikely]]
      ClearExtras();
    Revive();
    return ComPtr<CMediaSample>::Adopt(this);
  }
  using CUnknown::references;
  IMemAllocator& allocator() const { return allocator_; }
  /// Asks for the two cache lines that a use touches, for one that comes soon.
  void Prefetch() const {
    __builtin_prefetch(this, 1);
    __builtin_prefetch(&buffer_, 1);
  }

  // Never aggregated nor a part of another object, and counted several times for each packet: these skip the detour
  // through the owner, and count in place.
  STDMETHODIMP_(ULONG) AddRef() final { return AddReference(); }
  STDMETHODIMP_(ULONG) Release() final { return DropReference(); }

  STDMETHODIMP GetPointer(BYTE** buffer) final { return SetOut(buffer, buffer_.data()); }
  STDMETHODIMP_(LONG) GetSize() final { return static_cast<LONG>(buffer_.size()); }
  STDMETHODIMP_(LONG) GetActualDataLength() final { return length_; }
  STDMETHODIMP SetActualDataLength(LONG length) final;
  STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) final;
  // Here, so that an owner that sets up a sample for each packet does so without a call.
  STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) final {
    if (start) start_ = *start;
    if (stop) stop_ = *stop;
    SetFlag(AM_SAMPLE_TIMEVALID, start);
    return SetFlag(AM_SAMPLE_STOPVALID, start && stop);
  }
  STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* stop) final;
  STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* stop) final {
    if (start && !stop) return E_POINTER;
    has_media_time_ = start;
    if (start) {
      media_start_ = *start;
      media_stop_ = *stop;
    }
    return S_OK;
  }
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) final;
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) final;
  STDMETHODIMP IsSyncPoint() final { return TestFlag(AM_SAMPLE_SPLICEPOINT); }
  STDMETHODIMP SetSyncPoint(BOOL on) final { return SetFlag(AM_SAMPLE_SPLICEPOINT, on); }
  STDMETHODIMP IsPreroll() final { return TestFlag(AM_SAMPLE_PREROLL); }
  STDMETHODIMP SetPreroll(BOOL on) final { return SetFlag(AM_SAMPLE_PREROLL, on); }
  STDMETHODIMP IsDiscontinuity() final { return TestFlag(AM_SAMPLE_DATADISCONTINUITY); }
  STDMETHODIMP SetDiscontinuity(BOOL on) final { return SetFlag(AM_SAMPLE_DATADISCONTINUITY, on); }
  STDMETHODIMP GetProperties(DWORD size, BYTE* properties) final;
  STDMETHODIMP SetProperties(DWORD size, const BYTE* properties) final;

 private:
  void OnFinalRelease() override { allocator_.ReleaseBuffer(this); }

  /// Out of line: the fields that only `SetProperties` and `SetMediaType` set are seldom set at all.
  void ClearExtras();
  AM_SAMPLE2_PROPERTIES Properties() const;
  HRESULT TestFlag(DWORD flag) const { return flags_ & flag ? S_OK : S_FALSE; }
  HRESULT SetFlag(DWORD flag, bool on) {
    flags_ = on ? flags_ | flag : flags_ & ~flag;
    return S_OK;
  }

  IMemAllocator& allocator_;
  // Touched only for a sample that carries them.
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME stop_ = 0;
  LONGLONG media_start_ = 0;
  LONGLONG media_stop_ = 0;
  std::unique_ptr<CMediaType> type_;  ///< Set when the format changes with this sample.
  DWORD type_specific_flags_ = 0;
  DWORD stream_id_ = AM_STREAM_MEDIA;

  // Touched by every use.
  alignas(kCacheLineSize) std::span<uint8_t> buffer_;
  LONG length_ = 0;
  DWORD flags_ = 0;  ///< AM_SAMPLE_...
  bool has_media_time_ = false;
  /// Type-specific flags, stream or media type may differ from a new sample's.
  bool has_extras_ = false;
};

}  // namespace dshow
