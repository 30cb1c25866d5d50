// The "Settings" property page: timing settings, live statistics and the level of the input buffer.
#pragma once

#include "demux/config.h"
#include "dshow/property_page.h"
#include "modconfig/property_grid.h"

namespace PROP {

/// Works on any object that has the filter's parameters behind IModuleConfig.
class PropPageMain final : public dshow::CBasePropertyPage {
 public:
  explicit PropPageMain(IUnknown* outer = nullptr);

 private:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  void AddRows();
  template <class Row, class T>
  void AddRow(const GUID& id, T& field);
  /// Fetches the statistics.
  void Refresh();
  void UpdateDirtyState();

  dshow::ComPtr<IModuleConfig> config_;
  QConfigExt applied_;
  QConfigExt edited_;  // The grid's rows point into it.
  PropPageView grid_;
};

}  // namespace PROP
