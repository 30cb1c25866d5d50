// A list view of parameters, names on the left and values on the right, in which values are edited in place.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "modconfig/grid_editors.h"

namespace PROP {

/// F2 or a double click opens an editor. Enter, Tab or leaving it stores the value in the row data; Escape does not.
class PropPageView final : public SubclassedWindow {
 public:
  /// `on_edit` is called whenever an editor has stored its value.
  explicit PropPageView(std::function<void()> on_edit) : on_edit_(std::move(on_edit)) {}
  /// An open edit is dropped.
  ~PropPageView() override { DestroyControl(); }

  bool Create(HWND parent, const RECT& area, int control_id);
  /// An open edit is stored.
  void Destroy();

  /// Half the list wide, and to the left of those added before.
  void AddColumn(const wchar_t* text);
  /// A hidden parameter gets no row.
  HRESULT AddRow(std::unique_ptr<PropPageDataBase> data);
  /// Moves the divider to the right as far as the longest name needs.
  void FitNames();

  void RefreshRow(const GUID& id);
  void RefreshAll();

  /// Opens an editor on the focused row, unless its parameter is read-only.
  void BeginEdit();
  void EndEdit();

 private:
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void ShowValue(int row);
  int ClientWidth() const;

  const std::function<void()> on_edit_;
  std::vector<std::unique_ptr<PropPageDataBase>> rows_;  // In the order of the list's items.
  std::unique_ptr<PropPageViewBaseControl> editor_;
};

}  // namespace PROP
