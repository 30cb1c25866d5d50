// A frame for one property page, driven as a user would drive it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dshow/unknown.h"

// After the above, which bring <windows.h>.
#include <commctrl.h>

namespace test {

inline std::wstring WindowText(HWND window) {
  wchar_t text[MAX_PATH] = {};
  GetWindowTextW(window, text, MAX_PATH);
  return text;
}

inline std::wstring CellText(HWND list, int row, int column) {
  wchar_t text[MAX_PATH] = {};
  ListView_GetItemText(list, row, column, text, MAX_PATH);
  return text;
}

class PageSite : public dshow::Implements<IPropertyPageSite> {
 public:
  ~PageSite() override { DestroyWindow(frame); }

  STDMETHODIMP OnStatusChange(DWORD) override {
    ++status_changes;
    return S_OK;
  }
  STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

  /// Returns the page's window.
  HWND Open(IPropertyPage& page, IUnknown* object) {
    const RECT area{0, 0, 352, 208};
    EXPECT_EQ(page.SetPageSite(this), S_OK);
    EXPECT_EQ(page.SetObjects(1, &object), S_OK);
    EXPECT_EQ(page.Activate(frame, &area, FALSE), S_OK);
    Pump();
    return GetWindow(frame, GW_CHILD);
  }

  void Close(IPropertyPage& page) {
    EXPECT_EQ(page.Deactivate(), S_OK);
    page.SetObjects(0, nullptr);
    page.SetPageSite(nullptr);
  }

  /// Handles the waiting messages as a dialog's loop does.
  void Pump() {
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
      if (!IsDialogMessageW(frame, &message)) DispatchMessageW(&message);
    }
  }

  void Press(WPARAM key) {
    for (const UINT message : {WM_KEYDOWN, WM_KEYUP}) {
      PostMessageW(GetFocus(), message, key, 0);
      Pump();
    }
  }

  const HWND frame = MakeWindow(WS_CHILD, Backdrop());
  int status_changes = 0;

 private:
  static HWND MakeWindow(DWORD style, HWND parent) {
    return CreateWindowExW(0, L"Static", L"", style | WS_VISIBLE, 0, 0, 400, 300, parent, nullptr, nullptr, nullptr);
  }

  /// One for all tests: without a window manager, Wine takes two seconds to close a top-level window.
  static HWND Backdrop() {
    static const HWND backdrop = MakeWindow(WS_POPUP, nullptr);
    return backdrop;
  }
};

}  // namespace test
