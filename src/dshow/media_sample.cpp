#include "dshow/media_sample.h"

#include <algorithm>
#include <cstring>

#include "dshow/guard.h"

namespace dshow {

void CMediaSample::ClearExtras() {
  type_specific_flags_ = 0;
  stream_id_ = AM_STREAM_MEDIA;
  type_.reset();
  has_extras_ = false;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length) {
  if (length < 0 || length > GetSize()) return VFW_E_BUFFER_OVERFLOW;
  length_ = length;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!start || !stop) return E_POINTER;
  if (!(flags_ & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
  const bool has_stop = flags_ & AM_SAMPLE_STOPVALID;
  *start = start_;
  *stop = has_stop ? stop_ : start_ + 1;
  return has_stop ? S_OK : VFW_S_NO_STOP_TIME;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop) {
  if (!start || !stop) return E_POINTER;
  if (!has_media_time_) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = media_start_;
  *stop = media_stop_;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  return type_ ? Guard([&] { return SetOut(type, CreateMediaType(*type_)); }) : S_FALSE;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  return Guard([&] {
    type_ = type ? std::make_unique<CMediaType>(*type) : nullptr;
    has_extras_ = true;
    return SetFlag(AM_SAMPLE_TYPECHANGED, type);
  });
}

AM_SAMPLE2_PROPERTIES CMediaSample::Properties() const {
  return {.cbData = sizeof(AM_SAMPLE2_PROPERTIES),
          .dwTypeSpecificFlags = type_specific_flags_,
          .dwSampleFlags = flags_,
          .lActual = length_,
          .tStart = start_,
          .tStop = stop_,
          .dwStreamId = stream_id_,
          .pMediaType = type_.get(),
          .pbBuffer = buffer_.data(),
          .cbBuffer = static_cast<LONG>(buffer_.size())};
}

// In both directions a caller may pass just the first fields of the structure.
STDMETHODIMP CMediaSample::GetProperties(DWORD size, BYTE* properties) {
  if (size == 0) return S_OK;
  if (!properties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES all = Properties();
  all.cbData = std::min(size, all.cbData);
  std::memcpy(properties, &all, all.cbData);
  return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
  if (size == 0) return S_OK;
  if (!properties) return E_POINTER;
  AM_SAMPLE2_PROPERTIES wanted = Properties();
  std::memcpy(&wanted, properties, std::min(size, wanted.cbData));

  const bool moves_buffer =
      (wanted.pbBuffer && wanted.pbBuffer != buffer_.data()) || (wanted.cbBuffer && wanted.cbBuffer != GetSize());
  if (moves_buffer || wanted.lActual < 0 || wanted.lActual > GetSize()) return E_INVALIDARG;
  const HRESULT result = SetMediaType(wanted.dwSampleFlags & AM_SAMPLE_TYPECHANGED ? wanted.pMediaType : nullptr);
  if (FAILED(result)) return result;

  flags_ = wanted.dwSampleFlags;
  type_specific_flags_ = wanted.dwTypeSpecificFlags;
  stream_id_ = wanted.dwStreamId;
  has_extras_ = true;
  length_ = wanted.lActual;
  start_ = wanted.tStart;
  stop_ = wanted.tStop;
  return SetFlag(AM_SAMPLE_TYPECHANGED, type_ != nullptr);
}

}  // namespace dshow
