// The "About" property page: logo, name and version.
#pragma once

#include <memory>
#include <type_traits>

#include "dshow/property_page.h"

namespace DMX {

class PropPageAbout final : public dshow::CBasePropertyPage {
 public:
  explicit PropPageAbout(IUnknown* outer = nullptr);

 private:
  struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
  };

  HRESULT OnActivate() override;
  INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void DrawLogo(HDC page) const;

  // Owned for the page's whole life. HBITMAP is itself a pointer type, so the pointer is stripped
  // for unique_ptr to add it back; a null handle never reaches the deleter.
  const std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter> logo_;
};

}  // namespace DMX
