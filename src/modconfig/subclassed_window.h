// Owns a standard control and sees its messages first.
#pragma once

#include <windows.h>

#include <optional>

namespace PROP {

class SubclassedWindow {
 public:
  SubclassedWindow(const SubclassedWindow&) = delete;
  SubclassedWindow& operator=(const SubclassedWindow&) = delete;
  virtual ~SubclassedWindow() { DestroyControl(); }

  /// Null before creation and once the window is gone, whoever destroyed it.
  HWND window() const { return window_; }

 protected:
  SubclassedWindow() = default;

  /// A visible child that is a tab stop and has its parent's font.
  bool CreateControl(HWND parent, const wchar_t* window_class, DWORD style, const RECT& area, int id);
  /// `OnMessage` sees nothing of the destruction.
  void DestroyControl();

  /// Gives the message's result, or nothing to pass it on to the control. May throw, and may delete this object.
  virtual std::optional<LRESULT> OnMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;

  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const {
    return SendMessageW(window_, message, wparam, lparam);
  }
  LRESULT Send(UINT message, WPARAM wparam, const void* pointer) const {
    return Send(message, wparam, reinterpret_cast<LPARAM>(pointer));
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data);
  HWND Detach();

  HWND window_ = nullptr;
};

}  // namespace PROP
