// The filter's configuration object: its settings, and what the core reports for hosts to read.
#pragma once

#include <string>
#include <vector>

#include "filter/parameter_table.h"
#include "spl/frame/stream_identifier.h"

namespace DMX {

/// Under HKEY_CURRENT_USER. It holds one key for each host executable, and "Default".
inline constexpr wchar_t kSettingsKey[] = L"Software\\Varnel\\Velunda\\";

/// Commits pending values to the settings record, and then lets the filter act on them.
class ModuleConfigHelper : public ModuleConfigParam {
 public:
  STDMETHODIMP ApplyChanges(void* context) override;
  /// Commits the defaults at once.
  STDMETHODIMP ResetToDefaults() override;
  HRESULT ValidateChanges(int, const GUID*, void*) override { return S_OK; }

 protected:
  static constexpr uint32_t kVersion = 1;

  ModuleConfigHelper() : ModuleConfigParam(CLSID_Velunda, kVersion) {}

  /// Ends every `ApplyChanges`, whose result it gives. Called without the configuration lock; may throw.
  virtual HRESULT OnChangesApplied() { return S_OK; }
};

/// A base of the filter. Listed among the interfaces of `dshow::Extends`, it answers for IModuleConfigEx,
/// IModuleConfig, IPersistStream and IPersist. All its functions take the configuration lock themselves.
class DemuxerConfig : public ModuleConfigHelper {
 public:
  /// The last times reported for one elementary stream.
  struct StreamTimes {
    uint32_t key;  ///< PID or stream_id.
    uint32_t program;
    int64_t adjusted;
    int64_t received;

    bool operator==(const StreamTimes&) const = default;
  };

  /// The record, once a commit in progress is complete. Its numbers may be read without the lock.
  QConfigExt* GetConfig();
  std::wstring GetEncoderNames() const;

  void SetStreamDetected(bool detected, uint32_t stream_type);

  void SetPsiText(const char* json);
  std::string GetPsiText() const;

  void SetStreamTimes(const StreamIdentifier& id, int64_t adjusted, int64_t received);
  /// In the order in which the streams first reported.
  std::vector<StreamTimes> GetStreamTimes() const;
  void ClearStreamTimes();

  /// Loads and applies the host's own settings or, while it has none, those of "Default", which it completes.
  void LoadSettingsFromRegistry();
  /// Saves the settings as the host's own.
  HRESULT SaveSettingsToRegistry() noexcept;

 protected:
  HRESULT IsCompatibleVersion() override { return version() == kVersion ? S_OK : E_FAIL; }

 private:
  std::vector<StreamTimes> stream_times_;
  std::string psi_text_;
};

}  // namespace DMX

DSHOW_INTERFACE_ID(DMX::DemuxerConfig, IID_IModuleConfigEx)
DSHOW_INTERFACE_PARENT(DMX::DemuxerConfig, IModuleConfig);
