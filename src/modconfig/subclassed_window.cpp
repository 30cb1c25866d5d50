#include "modconfig/subclassed_window.h"

#include <commctrl.h>

#include <utility>

#include "dshow/guard.h"
#include "dshow/module.h"

namespace PROP {

bool SubclassedWindow::CreateControl(HWND parent, const wchar_t* window_class, DWORD style, const RECT& area, int id) {
  window_ = CreateWindowExW(0, window_class, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, area.left, area.top,
                            area.right - area.left, area.bottom - area.top, parent,
                            reinterpret_cast<HMENU>(INT_PTR{id}), dshow::ModuleInstance(), nullptr);
  if (!window_) return false;
  Send(WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), TRUE);
  if (!SetWindowSubclass(window_, &Procedure, 0, reinterpret_cast<DWORD_PTR>(this))) DestroyControl();
  return window_ != nullptr;
}

void SubclassedWindow::DestroyControl() {
  if (window_) DestroyWindow(Detach());
}

HWND SubclassedWindow::Detach() {
  RemoveWindowSubclass(window_, &Procedure, 0);
  return std::exchange(window_, nullptr);
}

LRESULT CALLBACK SubclassedWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                             DWORD_PTR data) {
  auto* const self = reinterpret_cast<SubclassedWindow*>(data);
  std::optional<LRESULT> result;
  if (message == WM_NCDESTROY) {
    self->Detach();
  } else {
    dshow::Guard([&] {
      result = self->OnMessage(message, wparam, lparam);
      return S_OK;
    });
  }
  return result ? *result : DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace PROP
