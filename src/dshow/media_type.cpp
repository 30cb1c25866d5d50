/*
 * Gives AM_MEDIA_TYPE value semantics: a copy gets its own format block in COM task memory and its
 * own reference on pUnk. New blocks come from AllocFormatBuffer, which keeps pbFormat and cbFormat
 * in step. CreateMediaType and AdoptMediaType carry that ownership to and from bare structs.
 */
#include "dshow/media_type.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "dshow/automation.h"

namespace dshow {

CMediaType::CMediaType(REFGUID major, REFGUID sub, REFGUID format) : CMediaType() {
  majortype = major;
  subtype = sub;
  formattype = format;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE(other) {
  // The base copy shares the other's block, which SetFormat would free as the old one. AddRef
  // comes last: if SetFormat throws, no destructor runs to release the reference.
  pbFormat = nullptr;
  SetFormat({other.pbFormat, other.pbFormat ? other.cbFormat : 0});
  if (pUnk) pUnk->AddRef();
}

CMediaType::~CMediaType() {
  CoTaskMemFree(pbFormat);
  if (pUnk) pUnk->Release();
}

bool CMediaType::operator==(const CMediaType& other) const {
  return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
         std::ranges::equal(format(), other.format());
}

void CMediaType::SetSampleSize(ULONG size) {
  bFixedSizeSamples = size != 0;
  lSampleSize = size;
}

std::span<uint8_t> CMediaType::AllocFormatBuffer(size_t size) {
  auto* const block = size ? static_cast<uint8_t*>(CoTaskMemAlloc(size)) : nullptr;
  if (size && !block) throw std::bad_alloc();
  std::fill_n(block, size, 0);
  CoTaskMemFree(std::exchange(pbFormat, block));
  cbFormat = static_cast<ULONG>(size);
  return format();
}

void CMediaType::SetFormat(std::span<const uint8_t> block) {
  // Built apart, since `block` may lie in the present one.
  CMediaType fresh;
  std::ranges::copy(block, fresh.AllocFormatBuffer(block.size()).begin());
  std::swap(pbFormat, fresh.pbFormat);
  cbFormat = fresh.cbFormat;
}

bool CMediaType::MatchesPartial(const CMediaType& pattern) const {
  if (pattern.majortype != GUID_NULL && pattern.majortype != majortype) return false;
  if (pattern.subtype != GUID_NULL && pattern.subtype != subtype) return false;
  // The block counts only if the pattern names a format type; such a pattern with an empty block
  // matches only types without one.
  return pattern.formattype == GUID_NULL ||
         (pattern.formattype == formattype && std::ranges::equal(pattern.format(), format()));
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& type) {
  // Allocated before the content is detached, which would have no owner to free it if this failed.
  TaskPtr<AM_MEDIA_TYPE> copy(static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof type)));
  if (!copy) throw std::bad_alloc();
  *copy = CMediaType(type).Detach();
  return copy.release();
}

CMediaType AdoptMediaType(AM_MEDIA_TYPE* type) {
  const TaskPtr<AM_MEDIA_TYPE> shell(type);
  CMediaType adopted;
  static_cast<AM_MEDIA_TYPE&>(adopted) = *type;
  if (!adopted.pbFormat) adopted.cbFormat = 0;
  return adopted;
}

DWORD GetBitmapSize(const BITMAPINFOHEADER& header) {
  // Rounds rows up to 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
  // bytes. A height of -2 then gives 24.
  const uint64_t row_bytes = (uint64_t{static_cast<DWORD>(header.biWidth)} * header.biBitCount + 31) / 32 * 4;
  return static_cast<DWORD>(row_bytes * std::abs(int64_t{header.biHeight}));
}

}  // namespace dshow
