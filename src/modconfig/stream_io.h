// Numbers, VARIANTs and media types in an IStream. Reader and writer keep their first failure and then do nothing.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "dshow/automation.h"

namespace ModuleConfig {

class StreamWriter {
 public:
  explicit StreamWriter(IStream& stream) : stream_(stream) {}

  /// S_OK, the stream's failure, or STG_E_MEDIUMFULL after a short write.
  HRESULT result() const { return result_; }

  void WriteBytes(std::span<const uint8_t> bytes);

  /// A number or a GUID as it lies in memory, which is little-endian.
  template <class T>
  requires std::has_unique_object_representations_v<T>
  void Write(const T& value) { WriteBytes({reinterpret_cast<const uint8_t*>(&value), sizeof value}); }

  /// The type, then the payload. A type that has no binary form is written as its text.
  void WriteVariant(const VARIANT& value);
  /// As a VT_BSTR value.
  void WriteString(std::wstring_view text) { WriteVariant(dshow::Variant(text)); }
  /// The fixed part, without its pointers, then the format block.
  void WriteMediaType(const AM_MEDIA_TYPE& type);

 private:
  void WriteText(BSTR text);

  IStream& stream_;
  HRESULT result_ = S_OK;
};

/// Trusts no count: memory grows only with the bytes that the stream delivers. A failed read gives zeros.
class StreamReader {
 public:
  explicit StreamReader(IStream& stream) : stream_(stream) {}

  /// Whether all that was read so far was there and well formed.
  bool ok() const { return ok_; }

  std::vector<uint8_t> ReadBytes(uint64_t size);

  template <class T>
  requires std::has_unique_object_representations_v<T> T Read() {
    T value;
    return Fill(&value, sizeof value) ? value : T{};
  }

  /// An object comes back null, an array without stored elements null, and a value written as text as VT_BSTR.
  dshow::Variant ReadVariant();
  dshow::Bstr ReadString();
  /// Fills the fixed part, with null pointers, and returns the format block.
  std::vector<uint8_t> ReadMediaType(AM_MEDIA_TYPE& type);

 private:
  bool Fill(void* destination, size_t size);
  dshow::Variant ReadText();

  IStream& stream_;
  bool ok_ = true;
};

}  // namespace ModuleConfig
