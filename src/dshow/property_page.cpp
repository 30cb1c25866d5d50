#include "dshow/property_page.h"

#include "dshow/automation.h"
#include "dshow/guard.h"
#include "dshow/module.h"

namespace dshow {
namespace {

std::wstring_view ResourceString(UINT id) {
  // With no room given, the call returns a pointer into the resource itself.
  const wchar_t* text = L"";
  const int length = LoadStringW(ModuleInstance(), id, reinterpret_cast<wchar_t*>(&text), 0);
  return {text, static_cast<size_t>(length)};
}

}  // namespace

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  if (site && site_) return E_UNEXPECTED;
  site_ = site;
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count > 1) return E_UNEXPECTED;
  if (count == 1 && (!objects || !objects[0])) return E_POINTER;
  return Guard([&] {
    HRESULT result = std::exchange(connected_, false) ? OnDisconnect() : S_OK;
    if (count == 1) {
      result = OnConnect(objects[0]);
      connected_ = SUCCEEDED(result);
    }
    return result;
  });
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  return Guard([&] {
    *info = {.cb = sizeof *info, .pszTitle = TaskString(ResourceString(title_id_)).release(), .size = MeasurePage()};
    return S_OK;
  });
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, LPCRECT area, BOOL) {
  if (!area) return E_POINTER;
  if (!connected_ || window_) return E_UNEXPECTED;
  if (!CreatePageWindow(parent, &DialogProcedure)) return E_FAIL;
  // Lets the Tab key travel from the frame's controls into ours.
  SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  Move(area);
  active_ = true;
  const HRESULT result = Guard([&] { return OnActivate(); });
  if (SUCCEEDED(result)) return Show(SW_SHOWNORMAL);
  Deactivate();
  return result;
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
  if (!std::exchange(active_, false)) return E_UNEXPECTED;
  const HRESULT result = Guard([&] { return OnDeactivate(); });
  if (window_) DestroyWindow(window_);
  return result;
}

STDMETHODIMP CBasePropertyPage::Show(UINT command) {
  if (!window_) return E_UNEXPECTED;
  if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE) return E_INVALIDARG;
  ShowWindow(window_, static_cast<int>(command));
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT area) {
  if (!area) return E_POINTER;
  if (!window_) return E_UNEXPECTED;
  MoveWindow(window_, area->left, area->top, area->right - area->left, area->bottom - area->top, TRUE);
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply() {
  if (!connected_) return E_UNEXPECTED;
  if (!dirty_) return S_OK;
  const HRESULT result = Guard([&] { return OnApplyChanges(); });
  if (SUCCEEDED(result)) dirty_ = false;
  return result;
}

void CBasePropertyPage::SetDirty(bool dirty) {
  dirty_ = dirty;
  if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

void CBasePropertyPage::OnFinalRelease() {
  Revive();
  Deactivate();
  SetObjects(0, nullptr);
  Extends::OnFinalRelease();
}

HWND CBasePropertyPage::CreatePageWindow(HWND parent, DLGPROC procedure) {
  return CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(dialog_id_), parent, procedure,
                            reinterpret_cast<LPARAM>(this));
}

SIZE CBasePropertyPage::MeasurePage() {
  // Dialog units depend on the dialog's font, so only a real dialog knows its size in pixels.
  RECT bounds{};
  const auto ignore = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
  if (const HWND probe = CreatePageWindow(GetDesktopWindow(), ignore)) {
    GetWindowRect(probe, &bounds);
    DestroyWindow(probe);
  }
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

INT_PTR CALLBACK CBasePropertyPage::DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lparam);
  auto* const page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
  if (!page) return FALSE;
  if (message == WM_INITDIALOG) page->window_ = window;
  INT_PTR handled = FALSE;
  Guard([&] {
    handled = page->OnReceiveMessage(window, message, wparam, lparam);
    return S_OK;
  });
  // Also reached when the frame destroys its own window first, and ours with it.
  if (message == WM_NCDESTROY) page->window_ = nullptr;
  return handled;
}

}  // namespace dshow
