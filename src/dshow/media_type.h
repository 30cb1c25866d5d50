// A media type that owns its format block.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "dshow/interfaces.h"

namespace dshow {

/// The subtype that stands for a FOURCC or a wave format tag.
constexpr GUID FourCcSubtype(uint32_t code) {
  return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

/// Its fields are set directly, but for the format block. Throws `std::bad_alloc` when memory runs out.
struct CMediaType : AM_MEDIA_TYPE {
  /// No types, no format block, and samples of the fixed size 1.
  CMediaType() : AM_MEDIA_TYPE{.bFixedSizeSamples = TRUE, .lSampleSize = 1} {}
  CMediaType(REFGUID major, REFGUID sub, REFGUID format = GUID_NULL);
  CMediaType(const AM_MEDIA_TYPE& other);
  CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}
  CMediaType(CMediaType&& other) noexcept : AM_MEDIA_TYPE(other.Detach()) {}
  ~CMediaType();

  CMediaType& operator=(CMediaType other) noexcept {
    std::swap<AM_MEDIA_TYPE>(*this, other);
    return *this;
  }

  /// Compares the three types and the format block.
  bool operator==(const CMediaType& other) const;

  /// A size of 0 means variable.
  void SetSampleSize(ULONG size);

  std::span<uint8_t> format() { return {pbFormat, cbFormat}; }
  std::span<const uint8_t> format() const { return {pbFormat, cbFormat}; }
  /// Replaces the format block with `size` zero bytes.
  std::span<uint8_t> AllocFormatBuffer(size_t size);
  void SetFormat(std::span<const uint8_t> block);

  /// Whether this is a pattern, which leaves the major or the format type open.
  bool IsPartiallySpecified() const { return majortype == GUID_NULL || formattype == GUID_NULL; }
  /// Whether this type agrees with all that `pattern` does not leave as GUID_NULL.
  bool MatchesPartial(const CMediaType& pattern) const;

  /// Hands the content to the caller, who must free it.
  [[nodiscard]] AM_MEDIA_TYPE Detach() { return std::exchange<AM_MEDIA_TYPE>(*this, {}); }
  /// Empties the type and offers it as a call's out parameter.
  AM_MEDIA_TYPE* Put() { return &(*this = {}); }
};

/// A copy in task memory, as enumerators and samples hand types out.
[[nodiscard]] AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& type);
/// Takes over such a copy.
CMediaType AdoptMediaType(AM_MEDIA_TYPE* type);

/// The bytes of an uncompressed picture, whose rows are padded to 32 bits.
DWORD GetBitmapSize(const BITMAPINFOHEADER& header);

}  // namespace dshow
