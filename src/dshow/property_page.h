// A property page that shows one of the module's dialog resources.
#pragma once

#include "dshow/unknown.h"

namespace dshow {

/// Runs on the property frame's thread only. The `On...` functions may throw.
class CBasePropertyPage : public Implements<IPropertyPage> {
 public:
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
  STDMETHODIMP Activate(HWND parent, LPCRECT area, BOOL modal) override;
  STDMETHODIMP Deactivate() override;
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
  STDMETHODIMP Show(UINT command) override;
  STDMETHODIMP Move(LPCRECT area) override;
  STDMETHODIMP IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHODIMP Apply() override;
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

 protected:
  /// `dialog_id` names a dialog resource with the style WS_CHILD, `title_id` the string for its tab.
  CBasePropertyPage(IUnknown* outer, UINT dialog_id, UINT title_id)
      : Extends(outer), dialog_id_(dialog_id), title_id_(title_id) {}

  /// The page is given the object that it edits, and later loses it.
  virtual HRESULT OnConnect(IUnknown*) { return S_OK; }
  virtual HRESULT OnDisconnect() { return S_OK; }
  /// The dialog has been created, or is about to be destroyed.
  virtual HRESULT OnActivate() { return S_OK; }
  virtual HRESULT OnDeactivate() { return S_OK; }
  /// Called only while the page is dirty; success makes it clean.
  virtual HRESULT OnApplyChanges() { return S_OK; }
  /// The dialog procedure, from WM_INITDIALOG on: nonzero if the message was handled.
  virtual INT_PTR OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

  /// Deactivates and disconnects a page whose frame did not.
  void OnFinalRelease() override;

  /// The dialog; null while the page is not active.
  HWND window() const { return window_; }
  bool dirty() const { return dirty_; }
  /// Sets the dirty flag and tells the frame, which enables its Apply button by it.
  void SetDirty(bool dirty);

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND CreatePageWindow(HWND parent, DLGPROC procedure);
  SIZE MeasurePage();

  const UINT dialog_id_;
  const UINT title_id_;
  ComPtr<IPropertyPageSite> site_;
  HWND window_ = nullptr;
  bool active_ = false;
  bool connected_ = false;
  bool dirty_ = false;
};

}  // namespace dshow
