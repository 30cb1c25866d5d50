#include "modconfig/property_grid.h"

#include <commctrl.h>

#include <algorithm>

#include "dshow/automation.h"

namespace PROP {
namespace {

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;

}  // namespace

bool PropPageView::Create(HWND parent, const RECT& area, int control_id) {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&classes);
  constexpr DWORD kStyle = WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  if (!CreateControl(parent, WC_LISTVIEWW, kStyle, area, control_id)) return false;
  Send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  return true;
}

void PropPageView::Destroy() {
  EndEdit();
  DestroyControl();
  rows_.clear();
}

int PropPageView::ClientWidth() const {
  RECT client{};
  GetClientRect(window(), &client);
  return client.right;
}

void PropPageView::AddColumn(const wchar_t* text) {
  const LVCOLUMNW column{
      .mask = LVCF_TEXT | LVCF_WIDTH, .cx = ClientWidth() / 2, .pszText = const_cast<wchar_t*>(text)};
  Send(LVM_INSERTCOLUMNW, 0, &column);
}

HRESULT PropPageView::AddRow(std::unique_ptr<PropPageDataBase> data) {
  BOOL visible = FALSE;
  HRESULT result = data->param().IsVisible(&visible);
  if (FAILED(result) || !visible) return result;
  dshow::Bstr name;
  if (result = data->param().GetName(name.Put()); FAILED(result)) return result;

  const int row = static_cast<int>(rows_.size());
  const LVITEMW item{.mask = LVIF_TEXT, .iItem = row, .pszText = name.get()};
  rows_.reserve(rows_.size() + 1);
  if (!window() || Send(LVM_INSERTITEMW, 0, &item) != row) return E_FAIL;
  rows_.push_back(std::move(data));
  if (Send(LVM_GETSELECTIONMARK) < 0) {
    const LVITEMW chosen{.state = LVIS_SELECTED | LVIS_FOCUSED, .stateMask = LVIS_SELECTED | LVIS_FOCUSED};
    Send(LVM_SETITEMSTATE, Send(LVM_GETTOPINDEX), &chosen);
  }
  ShowValue(row);
  return S_OK;
}

void PropPageView::FitNames() {
  Send(LVM_SETCOLUMNWIDTH, kNameColumn, LVSCW_AUTOSIZE);
  const int width = std::max(ClientWidth() / 2, static_cast<int>(Send(LVM_GETCOLUMNWIDTH, kNameColumn)));
  Send(LVM_SETCOLUMNWIDTH, kNameColumn, width);
  Send(LVM_SETCOLUMNWIDTH, kValueColumn, ClientWidth() - width);
}

void PropPageView::ShowValue(int row) {
  std::wstring text = rows_[row]->GetValueText();
  const LVITEMW cell{.iSubItem = kValueColumn, .pszText = text.data()};
  Send(LVM_SETITEMTEXTW, row, &cell);
}

void PropPageView::RefreshRow(const GUID& id) {
  for (int row = 0; row < std::ssize(rows_); ++row) {
    GUID row_id{};
    if (SUCCEEDED(rows_[row]->param().GetId(&row_id)) && row_id == id) ShowValue(row);
  }
}

void PropPageView::RefreshAll() {
  for (int row = 0; row < std::ssize(rows_); ++row) ShowValue(row);
}

void PropPageView::BeginEdit() {
  const LRESULT row = window() ? Send(LVM_GETNEXTITEM, -1, LVNI_FOCUSED) : -1;
  RECT cell{.left = LVIR_LABEL, .top = kValueColumn};
  if (row < 0 || row >= std::ssize(rows_) || !Send(LVM_GETSUBITEMRECT, row, &cell)) return;
  cell.right = std::min<LONG>(cell.right, ClientWidth());
  PropPageDataBase& data = *rows_[row];
  BOOL read_only = TRUE;
  if (FAILED(data.param().IsReadOnly(&read_only)) || read_only) return;

  EndEdit();
  const auto on_commit = [this] {
    RefreshAll();
    on_edit_();
  };
  PropPageViewBaseControl::Site site{window(), cell, data, on_commit, [this] { EndEdit(); }};
  if (int names = 0; SUCCEEDED(data.param().GetValidValues(&names, nullptr, nullptr)) && names > 0) {
    editor_ = std::make_unique<PropPageViewList>(std::move(site), names);
  } else {
    editor_ = std::make_unique<PropPageViewTEdit>(std::move(site));
  }
}

void PropPageView::EndEdit() {
  const auto editor = std::move(editor_);
  if (!editor) return;
  editor->Finish(true);
  if (editor->window() && GetFocus() == editor->window()) SetFocus(window());
}

std::optional<LRESULT> PropPageView::OnMessage(UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_SETFOCUS:
      if (editor_ && reinterpret_cast<HWND>(wparam) == editor_->window()) EndEdit();
      break;
    case WM_KEYUP:
      if (wparam == VK_F2) BeginEdit();
      break;
    case WM_LBUTTONDBLCLK:
      BeginEdit();
      return 0;
    case WM_COMMAND:
      if (editor_ && HIWORD(wparam) == CBN_SELENDOK) {
        SendMessageW(editor_->window(), PropPageViewBaseControl::kChosenMessage, 0, 0);
      }
      break;
  }
  return std::nullopt;
}

}  // namespace PROP
