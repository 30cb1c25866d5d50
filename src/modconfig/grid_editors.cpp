/*
 * Runs the edit of one grid cell, in a drop-down list or a text box. `OnMessage` turns keys, list
 * notifications and loss of focus into calls of `Finish`, of which the first one counts. That call
 * posts WM_CLOSE and, unless the edit is cancelled, has the derived class write to the row and
 * then calls `on_commit`. When WM_CLOSE arrives, `on_close` deletes the editor.
 */
#include "modconfig/grid_editors.h"

#include <vector>

#include "modconfig/number.h"

namespace PROP {
namespace {

std::vector<dshow::Bstr> ValueNames(IParamConfig& param, int count) {
  std::vector<BSTR> received(count);
  std::vector<dshow::Bstr> names(count);
  const HRESULT result = param.GetValidValues(&count, nullptr, received.data());
  // The strings are handed over before the result is looked at, so that those received ahead of a
  // failure have an owner too. Entries that were not filled stay null.
  for (size_t i = 0; i < names.size(); ++i) *names[i].Put() = received[i];
  if (FAILED(result)) names.clear();
  return names;
}

}  // namespace

void PropPageViewBaseControl::Finish(bool commit) {
  // The flag is set first because committing or closing can take the focus away, and WM_KILLFOCUS
  // leads back here. Without a window there is nothing to commit or close.
  if (std::exchange(finished_, true) || !window()) return;
  // Posted, since the control may be in the middle of its own message.
  PostMessageW(window(), WM_CLOSE, 0, 0);
  if (!commit) return;
  // The editor still exists here, because the posted WM_CLOSE waits until messages are next
  // dispatched.
  Commit();
  site_.on_commit();
}

std::wstring PropPageViewBaseControl::Text() const {
  wchar_t text[MAX_PATH] = {};
  GetWindowTextW(window(), text, MAX_PATH);
  return text;
}

std::optional<LRESULT> PropPageViewBaseControl::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KILLFOCUS:
      Finish(true);
      break;
    case WM_GETDLGCODE:
      // Claims the key, or the frame would take Enter for OK and Escape for Cancel.
      if (const auto* key = reinterpret_cast<const MSG*>(lparam); key && key->message == WM_KEYDOWN) {
        // The edit already ends at this query. The WM_KEYDOWN that follows calls `Finish` again,
        // to no effect.
        if (OnKey(key->wParam)) return DLGC_WANTMESSAGE;
      }
      break;
    case WM_KEYDOWN:
      if (OnKey(wparam)) return 0;
      break;
    case WM_COMMAND:
      if (HIWORD(wparam) != CBN_SELENDOK && HIWORD(wparam) != CBN_SELENDCANCEL) break;
      [[fallthrough]];
    case kChosenMessage:
      Finish(true);
      return 0;
    case WM_CLOSE: {
      // A copy, because the call deletes the editor and `site_` with it. No member may be used
      // after it.
      const auto close = site_.on_close;
      close();
      return 0;
    }
  }
  return std::nullopt;
}

bool PropPageViewBaseControl::OnKey(WPARAM key) {
  if (key != VK_RETURN && key != VK_TAB && key != VK_ESCAPE) return false;
  // Enter and Tab commit; Escape drops the edit.
  Finish(key != VK_ESCAPE);
  return true;
}

PropPageViewList::PropPageViewList(Site where, int count) : PropPageViewBaseControl(std::move(where)) {
  constexpr int kDroppedHeight = 280;
  const int edge = GetSystemMetrics(SM_CXEDGE);
  const RECT& cell = site().cell;
  const LONG top = cell.top - GetSystemMetrics(SM_CYBORDER) - edge;
  // The height of a combo box includes its open list. With an edge of 2 and a border of 1, a cell
  // with left 50, top 100 and right 200 gives left 48, top 97, right 196 and bottom 377.
  const RECT area{cell.left - edge, top, cell.right - 2 * edge, top + kDroppedHeight};
  if (!CreateControl(site().list, L"ComboBox", WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL, area, kControlId))
    return;

  const std::wstring current = row().GetValueName();
  for (const dshow::Bstr& name : ValueNames(row().param(), count)) {
    const LRESULT index = Send(CB_ADDSTRING, 0, name.view().data());
    // If no name equals the row's current one, nothing is selected.
    if (name.view() == current) Send(CB_SETCURSEL, index);
  }
  SetFocus(window());
  Send(CB_SHOWDROPDOWN, TRUE);
}

void PropPageViewList::Commit() {
  dshow::Variant value;
  // A text that names no valid value leaves the row as it was.
  if (FAILED(row().param().GetValueByName(Text().c_str(), &value))) return;
  row().SetValue(static_cast<uint32_t>(ModuleConfig::NumberOf(value)));
}

PropPageViewTEdit::PropPageViewTEdit(Site where)
    : PropPageViewBaseControl(std::move(where)), initial_text_(row().GetText()) {
  if (!CreateControl(site().list, L"Edit", 0, site().cell, kControlId)) return;
  SetFocus(window());
  SetWindowTextW(window(), initial_text_.c_str());
  // Selects the whole text, so that typing replaces it.
  Send(EM_SETSEL, 0, -1);
}

void PropPageViewTEdit::Commit() {
  // Parsing may round, so a text that was left alone is not parsed back.
  const std::wstring text = Text();
  // An emptied box changes nothing either.
  if (!text.empty() && text != initial_text_) row().SetText(text.c_str());
}

}  // namespace PROP
