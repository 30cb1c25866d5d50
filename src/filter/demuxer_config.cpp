#include "filter/demuxer_config.h"

#include <algorithm>

#include "dshow/guard.h"
#include "modconfig/registry_key.h"

namespace DMX {
namespace {

/// The file name of the host's executable; empty if it is unknown or too long to name a registry key.
std::wstring HostName() {
  constexpr DWORD kMaxPath = 32'768;
  constexpr size_t kMaxKeyName = 255;
  std::wstring path(kMaxPath, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), kMaxPath));
  const std::wstring name = path.substr(path.rfind(L'\\') + 1);
  return name.size() <= kMaxKeyName ? name : L"";
}

/// Read-only parameters change behind the configuration's back, so they are reported every time.
bool CommitPending(ModuleConfig::CBaseParam& param) {
  if (!param.modified()) return param.info().read_only;
  const dshow::Variant pending = param.Pending();
  param.SetValue(&pending, TRUE);
  return true;
}

}  // namespace

STDMETHODIMP ModuleConfigHelper::ApplyChanges(void* context) {
  if (Change(&CommitPending, context) == E_OUTOFMEMORY) return E_OUTOFMEMORY;
  HRESULT result = E_FAIL;
  dshow::Guard([&] { return result = OnChangesApplied(); });
  return result;
}

STDMETHODIMP ModuleConfigHelper::ResetToDefaults() {
  for (const auto& param : params()) MakeDefaultPending(*param);
  return ApplyChanges(nullptr);
}

QConfigExt* DemuxerConfig::GetConfig() {
  std::scoped_lock lock(GetConfigLock());
  return &settings_;
}

std::wstring DemuxerConfig::GetEncoderNames() const {
  std::scoped_lock lock(GetConfigLock());
  return settings_.m_encoderNames.value_or(L"");
}

void DemuxerConfig::SetStreamDetected(bool detected, uint32_t stream_type) {
  std::scoped_lock lock(GetConfigLock());
  settings_.m_bInitialParsingDone = detected;
  settings_.m_eStreamType = static_cast<E_STREAM_TYPE>(stream_type);
}

void DemuxerConfig::SetPsiText(const char* json) {
  std::scoped_lock lock(GetConfigLock());
  psi_text_ = json ? json : "";
}

std::string DemuxerConfig::GetPsiText() const {
  std::scoped_lock lock(GetConfigLock());
  return psi_text_;
}

void DemuxerConfig::SetStreamTimes(const StreamIdentifier& id, int64_t adjusted, int64_t received) {
  const StreamTimes times{id.is_ts ? id.pid : id.stream_id, id.program_number, adjusted, received};
  std::scoped_lock lock(GetConfigLock());
  settings_.m_llLastAdjustedStreamTime = adjusted;
  settings_.m_llLastReceivedStreamTime = received;
  // A stream may report before its program is known.
  const auto entry = std::ranges::find_if(stream_times_, [&](const StreamTimes& known) {
    return known.key == times.key &&
           (known.program == times.program || known.program == StreamIdentifier::kUndefinedProgram);
  });
  if (entry == stream_times_.end()) {
    stream_times_.push_back(times);
  } else {
    *entry = times;
  }
}

std::vector<DemuxerConfig::StreamTimes> DemuxerConfig::GetStreamTimes() const {
  std::scoped_lock lock(GetConfigLock());
  return stream_times_;
}

void DemuxerConfig::ClearStreamTimes() {
  std::scoped_lock lock(GetConfigLock());
  stream_times_.clear();
}

void DemuxerConfig::LoadSettingsFromRegistry() {
  const std::wstring host = HostName();
  const std::wstring host_key = kSettingsKey + host;
  if (!host.empty() && ModuleConfig::RegistryKey::Exists(HKEY_CURRENT_USER, host_key.c_str())) {
    LoadValuesFromRegistry(HKEY_CURRENT_USER, host_key.c_str());
    ApplyChanges(nullptr);
    ClearDirty();
    return;
  }
  const std::wstring default_key = kSettingsKey + std::wstring(L"Default");
  LoadValuesFromRegistry(HKEY_CURRENT_USER, default_key.c_str());
  // Saving writes the committed values, so it has to come last, or it would wipe out those just loaded.
  ApplyChanges(nullptr);
  SaveValuesToRegistry(HKEY_CURRENT_USER, default_key.c_str());
  // What a filter starts with is no change a host has to save.
  ClearDirty();
}

HRESULT DemuxerConfig::SaveSettingsToRegistry() noexcept {
  return dshow::Guard([&] {
    const std::wstring host = HostName();
    return host.empty() ? S_FALSE : SaveValuesToRegistry(HKEY_CURRENT_USER, (kSettingsKey + host).c_str());
  });
}

}  // namespace DMX
