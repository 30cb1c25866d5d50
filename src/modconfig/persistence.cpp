// How `CModuleConfig` saves and loads. A saved stream is the format GUID, the version and the number of records
// (32 bits each), then for each writable parameter its GUID, its value and its visible flag (32 bits).
#include <algorithm>

#include "dshow/guard.h"
#include "modconfig/module_config.h"
#include "modconfig/registry_key.h"
#include "modconfig/storage.h"
#include "modconfig/stream_io.h"

namespace ModuleConfig {
namespace {

constexpr GUID kStreamFormat = vpushflt::Guid("4303A293-A3D4-4007-BD8C-DD0E090E971B");
constexpr size_t kHeaderSize = sizeof(GUID) + 2 * sizeof(uint32_t);
constexpr wchar_t kStreamValueName[] = L"SaveToRegistry";

struct Record {
  GUID id;
  dshow::Variant value;
  bool visible;
};

bool IsKeptInRegistry(const CBaseParam& param) { return param.info().persistent && !param.info().read_only; }

}  // namespace

STDMETHODIMP CModuleConfig::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  std::scoped_lock lock(config_lock_);
  size->QuadPart = kHeaderSize;
  for (const auto& param : params_) {
    if (!param->info().read_only) size->QuadPart += param->GetPersistSize();
  }
  return S_OK;
}

STDMETHODIMP CModuleConfig::Save(IStream* stream, BOOL clear_dirty) {
  if (!stream) return E_POINTER;
  return dshow::Guard([&] {
    // The host's stream may be slow, so it is written without the lock.
    std::unique_lock lock(config_lock_);
    const uint32_t version = version_;
    std::vector<Record> records;
    for (const auto& param : params_) {
      if (!param->info().read_only) records.push_back({param->info().id, param->Committed(), param->info().visible});
    }
    // Taken with the values, so that a change made while they are written keeps the object dirty.
    const bool was_dirty = clear_dirty && dirty_.exchange(false);
    lock.unlock();

    StreamWriter writer(*stream);
    writer.Write(kStreamFormat);
    writer.Write(version);
    writer.Write(static_cast<uint32_t>(records.size()));
    for (const Record& record : records) {
      writer.Write(record.id);
      writer.WriteVariant(record.value);
      writer.Write<uint32_t>(record.visible);
    }
    if (FAILED(writer.result()) && was_dirty) dirty_ = true;
    return writer.result();
  });
}

STDMETHODIMP CModuleConfig::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  const HRESULT result = dshow::Guard([&] { return LoadRecords(*stream); });
  if (SUCCEEDED(result)) {
    ApplyChanges(nullptr);
    // The settings are now those of the stream.
    dirty_ = false;
  }
  return result;
}

HRESULT CModuleConfig::LoadRecords(IStream& stream) {
  StreamReader reader(stream);
  if (reader.Read<GUID>() != kStreamFormat) return E_FAIL;
  const auto version = reader.Read<uint32_t>();
  std::vector<Record> records;
  for (auto count = reader.Read<uint32_t>(); count > 0 && reader.ok(); --count) {
    Record record{reader.Read<GUID>(), reader.ReadVariant(), reader.Read<uint32_t>() != 0};
    if (Find(record.id)) records.push_back(std::move(record));
  }
  if (!reader.ok()) return E_FAIL;

  std::scoped_lock lock(config_lock_);
  const uint32_t previous_version = std::exchange(version_, version);
  if (FAILED(IsCompatibleVersion())) {
    version_ = previous_version;
    return E_FAIL;
  }
  for (const Record& record : records) {
    CBaseParam& param = *Find(record.id);
    if (param.info().persistent) param.SetValue(&record.value, FALSE);
    param.RestoreVisible(record.visible);
  }
  return S_OK;
}

STDMETHODIMP CModuleConfig::SaveToRegistry(HKEY root, const wchar_t* subkey, BOOL by_value) {
  if (!subkey) return E_POINTER;
  return by_value ? SaveValuesToRegistry(root, subkey) : SaveStreamToRegistry(root, subkey);
}

STDMETHODIMP CModuleConfig::LoadFromRegistry(HKEY root, const wchar_t* subkey, BOOL by_value) {
  if (!subkey) return E_POINTER;
  return by_value ? LoadValuesFromRegistry(root, subkey) : LoadStreamFromRegistry(root, subkey);
}

HRESULT CModuleConfig::SaveValuesToRegistry(HKEY root, const wchar_t* subkey) {
  return dshow::Guard([&] {
    RegistryKey key(root, subkey);
    HRESULT first_failure = key.status();
    for (const auto& param : params_) {
      if (!IsKeptInRegistry(*param)) continue;
      dshow::Variant value;
      HRESULT result = param->GetValue(&value, TRUE);
      if (SUCCEEDED(result)) result = key.WriteVariant(param->info().name, value);
      if (SUCCEEDED(first_failure)) first_failure = result;
    }
    return first_failure;
  });
}

HRESULT CModuleConfig::LoadValuesFromRegistry(HKEY root, const wchar_t* subkey) {
  return dshow::Guard([&] {
    const RegistryKey key(root, subkey);
    if (FAILED(key.status())) return key.status();
    for (const auto& param : params_) {
      dshow::Variant like;
      if (!IsKeptInRegistry(*param) || FAILED(param->GetDefault(&like))) continue;
      if (const auto value = key.ReadVariant(param->info().name, like)) param->SetValue(&*value, FALSE);
    }
    return S_OK;
  });
}

HRESULT CModuleConfig::SaveStreamToRegistry(HKEY root, const wchar_t* subkey) {
  return dshow::Guard([&] {
    const dshow::ComPtr<IStream> stream = MemoryStream();
    std::vector<uint8_t> bytes;
    HRESULT result = Save(stream.get(), FALSE);
    if (SUCCEEDED(result)) result = ReadWholeStream(*stream, bytes);
    if (FAILED(result)) return result;
    // The old values go only once the new one is safe.
    RegistryKey key(root, subkey);
    result = key.Write(kStreamValueName, REG_BINARY, bytes);
    return FAILED(result) ? result : key.DeleteValuesExcept(kStreamValueName);
  });
}

HRESULT CModuleConfig::LoadStreamFromRegistry(HKEY root, const wchar_t* subkey) {
  return dshow::Guard([&] {
    const RegistryKey key(root, subkey);
    if (FAILED(key.status())) return key.status();
    const auto value = key.Read(kStreamValueName);
    if (!value) return E_UNEXPECTED;
    return value->type == REG_BINARY ? Load(MemoryStream(value->data).get()) : E_FAIL;
  });
}

}  // namespace ModuleConfig
