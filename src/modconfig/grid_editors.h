// The controls that edit a value in place, over its cell of the property grid.
#pragma once

#include <functional>
#include <string>

#include "modconfig/row_data.h"
#include "modconfig/subclassed_window.h"

namespace PROP {

class PropPageViewBaseControl : public SubclassedWindow {
 public:
  /// Tells the editor that the user has made a choice.
  static constexpr UINT kChosenMessage = WM_USER + 1;

  struct Site {
    HWND list;
    RECT cell;
    PropPageDataBase& row;
    std::function<void()> on_commit;
    std::function<void()> on_close;  ///< Has to delete the editor.
  };

  /// Ends the edit and asks for the editor to be closed. Only the first call counts.
  void Finish(bool commit);

 protected:
  static constexpr int kControlId = 3;

  explicit PropPageViewBaseControl(Site site) : site_(std::move(site)) {}

  /// Stores the edited value in the row data.
  virtual void Commit() = 0;

  std::wstring Text() const;
  PropPageDataBase& row() const { return site_.row; }
  const Site& site() const { return site_; }

 private:
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wparam, LPARAM lparam) final;
  bool OnKey(WPARAM key);

  const Site site_;
  bool finished_ = false;
};

/// A drop-down list of the parameter's value names.
class PropPageViewList final : public PropPageViewBaseControl {
 public:
  PropPageViewList(Site site, int count);

 private:
  void Commit() override;
};

/// An edit box.
class PropPageViewTEdit final : public PropPageViewBaseControl {
 public:
  explicit PropPageViewTEdit(Site site);

 private:
  void Commit() override;

  const std::wstring initial_text_;
};

}  // namespace PROP
