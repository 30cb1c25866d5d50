// The entry points of vpushflt.ax; vpushflt.def lists them.
#include "dshow/module.h"
#include "dshow/guard.h"
#include "dshow/guid_names.h"
#include "filter/about_page.h"
#include "filter/demuxer_filter.h"
#include "filter/settings_page.h"
#include "filter/setup_data.h"
#include "modconfig/registry_key.h"

namespace {

constexpr dshow::CFactoryTemplate kClasses[] = {
    {L"Velunda", &CLSID_Velunda, &DMX::DemuxerFilter::CreateInstance, &DMX::kFilterSetup},
    {L"Settings", &CLSID_VelundaSettingsPage, &dshow::CreateObject<PROP::PropPageMain>},
    {L"About", &CLSID_VelundaAboutPage, &dshow::CreateObject<DMX::PropPageAbout>},
};

/// Under HKEY_CLASSES_ROOT, where the first filter mapper kept its list. Some hosts still look there.
std::wstring FilterKey() { return L"Filter\\" + dshow::GuidText(CLSID_Velunda); }

/// The threads library that the module carries takes one of the process's thread-local storage slots each time the
/// module is loaded, and never gives it back. A host that frees its unused libraries and creates the filter again,
/// round after round, would use up the slots (after some seven hundred rounds under Wine), and the load after that
/// would abort the host. Once loaded, the module therefore stays until the process ends; `DllCanUnloadNow` answers as
/// ever.
void StayLoaded(HINSTANCE instance) {
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(instance), &pinned);
}

}  // namespace

// Runs after the static initialisers. The thread notifications need nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) StayLoaded(instance);
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) return dshow::DllEntryPoint(instance, reason);
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return dshow::GetClassObject(kClasses, clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return dshow::CanUnloadNow(); }

STDAPI DllRegisterServer() {
  if (FAILED(dshow::RegisterServer(kClasses))) return E_FAIL;
  dshow::Guard([] { return ModuleConfig::RegistryKey(HKEY_CLASSES_ROOT, FilterKey().c_str()).status(); });
  return S_OK;
}

STDAPI DllUnregisterServer() {
  if (const HRESULT result = dshow::UnregisterServer(kClasses); FAILED(result)) return result;
  dshow::Guard([] { return RegDeleteKeyW(HKEY_CLASSES_ROOT, FilterKey().c_str()) == ERROR_SUCCESS ? S_OK : S_FALSE; });
  return S_OK;
}

extern "C" IBaseFilter* WINAPI CreateVPUSHFLT() {
  std::unique_ptr<dshow::CUnknown> object;
  if (FAILED(dshow::Guard([&] { return DMX::DemuxerFilter::CreateInstance(nullptr, object); }))) return nullptr;
  object->AwaitFirstReference();
  return static_cast<DMX::DemuxerFilter*>(object.release());
}
