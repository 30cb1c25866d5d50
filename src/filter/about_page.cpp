/*
 * Fills in the page's three texts when it is activated and blends the logo over the background on
 * each WM_PAINT. The bitmap is loaded once, in the constructor, and selected into a temporary
 * device context for each paint.
 */
#include "filter/about_page.h"

#include "dshow/module.h"
#include "filter/resource.h"

namespace DMX {

// LR_CREATEDIBSECTION keeps the bitmap's own pixel format, so its alpha channel survives for
// AlphaBlend. If loading fails the handle is null, and DrawLogo gives up at GetObjectW.
PropPageAbout::PropPageAbout(IUnknown* outer)
    : CBasePropertyPage(outer, IDD_ABOUT, IDS_ABOUT_TITLE),
      logo_(static_cast<HBITMAP>(
          LoadImageW(dshow::ModuleInstance(), MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {}

HRESULT PropPageAbout::OnActivate() {
  if (!dshow::ModuleInstance()) return S_OK;
  SetDlgItemTextW(window(), IDC_VERSION, L"" VELUNDA_VERSION_TEXT);
  SetDlgItemTextW(window(), IDC_CAPTION, L"Velunda (x64)");
  SetDlgItemTextW(window(), IDC_NOTICE, L"DirectShow push demultiplexer for MPEG streams");
  return S_OK;
}

INT_PTR PropPageAbout::OnReceiveMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return CBasePropertyPage::OnReceiveMessage(window, message, wparam, lparam);
  // Only onto what has just been erased: the logo's soft edges would darken if blended over themselves.
  PAINTSTRUCT paint;
  if (const HDC page = BeginPaint(window, &paint)) DrawLogo(page);
  EndPaint(window, &paint);
  return TRUE;
}

void PropPageAbout::DrawLogo(HDC page) const {
  constexpr POINT kPlace{80, 50};
  constexpr BLENDFUNCTION kByPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  BITMAP logo{};
  if (!GetObjectW(logo_.get(), sizeof logo, &logo)) return;
  const HDC source = CreateCompatibleDC(page);
  if (!source) return;
  const HGDIOBJ previous = SelectObject(source, logo_.get());
  AlphaBlend(page, kPlace.x, kPlace.y, logo.bmWidth, logo.bmHeight, source, 0, 0, logo.bmWidth, logo.bmHeight,
             kByPixelAlpha);
  // A bitmap cannot be deleted while a device context has it selected, so the logo comes out
  // first.
  SelectObject(source, previous);
  DeleteDC(source);
}

}  // namespace DMX
