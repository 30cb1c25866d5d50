#include "modconfig/stream_io.h"

#include <algorithm>
#include <cstring>

#include "modconfig/variant_data.h"

namespace ModuleConfig {
namespace {

static_assert(sizeof(AM_MEDIA_TYPE) == 88, "the size of a stored media type");

bool HasNoPayload(VARTYPE type) { return type == VT_EMPTY || type == VT_DISPATCH || type == VT_UNKNOWN; }

}  // namespace

void StreamWriter::WriteBytes(std::span<const uint8_t> bytes) {
  if (FAILED(result_) || bytes.empty()) return;
  ULONG written = 0;
  const HRESULT result = stream_.Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(result)) {
    result_ = result;
  } else if (written != bytes.size()) {
    result_ = STG_E_MEDIUMFULL;
  }
}

void StreamWriter::WriteVariant(const VARIANT& value) {
  Write(value.vt);
  if (value.vt & VT_ARRAY) {
    Write(ElementCount(value));
    WriteBytes(DataOf(value));
  } else if (HasNoPayload(value.vt) || ScalarSize(value.vt) != 0) {
    WriteBytes(DataOf(value));
  } else if (value.vt == VT_BSTR) {
    WriteText(value.bstrVal);
  } else {
    dshow::Variant text;
    const HRESULT converted = VariantChangeType(&text, const_cast<VARIANT*>(&value), VARIANT_NOVALUEPROP, VT_BSTR);
    WriteText(SUCCEEDED(converted) ? text.bstrVal : nullptr);
  }
}

void StreamWriter::WriteText(BSTR text) {
  const auto bytes = text ? TerminatedBytes(dshow::Bstr::View(text)) : std::span<const uint8_t>();
  Write(static_cast<uint32_t>(bytes.size()));
  WriteBytes(bytes);
}

void StreamWriter::WriteMediaType(const AM_MEDIA_TYPE& type) {
  // Neither an address nor what the padding holds is stored.
  AM_MEDIA_TYPE fixed;
  std::memset(&fixed, 0, sizeof fixed);
  std::memcpy(&fixed, &type, offsetof(AM_MEDIA_TYPE, formattype) + sizeof(GUID));
  fixed.cbFormat = type.pbFormat ? type.cbFormat : 0;
  WriteBytes({reinterpret_cast<const uint8_t*>(&fixed), sizeof fixed});
  WriteBytes({type.pbFormat, fixed.cbFormat});
}

bool StreamReader::Fill(void* destination, size_t size) {
  ULONG read = 0;
  ok_ = ok_ && SUCCEEDED(stream_.Read(destination, static_cast<ULONG>(size), &read)) && read == size;
  return ok_;
}

std::vector<uint8_t> StreamReader::ReadBytes(uint64_t size) {
  constexpr uint64_t kStep = 64 * 1024;
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const size_t filled = bytes.size();
    bytes.resize(std::min(size, filled + kStep));
    if (!Fill(&bytes[filled], bytes.size() - filled)) return {};
  }
  return bytes;
}

dshow::Variant StreamReader::ReadVariant() {
  const auto type = Read<VARTYPE>();
  if (type & VT_ARRAY) return FromData(type, ReadBytes(Read<uint32_t>() * ElementSize(type)));
  if (HasNoPayload(type) || ScalarSize(type) != 0) return FromData(type, ReadBytes(ScalarSize(type)));
  return ReadText();
}

dshow::Variant StreamReader::ReadText() {
  const std::vector<uint8_t> bytes = ReadBytes(Read<uint32_t>());
  const std::wstring_view text = CharactersOf(bytes);
  if (bytes.size() % sizeof(wchar_t) == 0 && text.ends_with(L'\0')) {
    return dshow::Variant(text.substr(0, text.size() - 1));
  }
  if (!bytes.empty()) ok_ = false;
  return FromData(VT_BSTR, {});
}

dshow::Bstr StreamReader::ReadString() {
  const dshow::Variant value = ReadVariant();
  if (value.vt != VT_BSTR) ok_ = false;
  return ok_ && value.bstrVal ? dshow::Bstr(dshow::Bstr::View(value.bstrVal)) : dshow::Bstr();
}

std::vector<uint8_t> StreamReader::ReadMediaType(AM_MEDIA_TYPE& type) {
  if (!Fill(&type, sizeof type)) type = {};
  type.pUnk = nullptr;
  type.pbFormat = nullptr;
  std::vector<uint8_t> format = ReadBytes(type.cbFormat);
  if (!ok_) type = {};
  return format;
}

}  // namespace ModuleConfig
