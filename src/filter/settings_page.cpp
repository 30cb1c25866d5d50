/*
 * Shows the settings and statistics of a connected object in a grid and a progress bar, and writes
 * edits back on Apply. Two records carry the state: applied_ is the baseline from the last connect
 * or Apply, and edited_ is what the grid's rows point into. Connecting fills both, activation
 * builds the grid over edited_ and starts a timer, and timer ticks copy fresh statistics into
 * edited_. Comparing the two records decides whether the page counts as changed.
 */
#include "filter/settings_page.h"

#include <commctrl.h>

#include "filter/demuxer_config.h"
#include "filter/resource.h"
#include "filter/settings_rows.h"
#include "filter/settings_transfer.h"

namespace PROP {
namespace {

using namespace vpushflt::param;

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMilliseconds = 500;

}  // namespace

PropPageMain::PropPageMain(IUnknown* outer)
    : CBasePropertyPage(outer, IDD_SETTINGS, IDS_SETTINGS_TITLE), grid_([this] { UpdateDirtyState(); }) {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
}

HRESULT PropPageMain::OnConnect(IUnknown* object) {
  dshow::ComPtr<IModuleConfig> config;
  HRESULT result = config.QueryFrom(object);
  if (SUCCEEDED(result)) result = DMX::ReadSettings(config.get(), &applied_);
  if (FAILED(result)) return result;
  // Reached after a complete read, so an object whose settings cannot be read is never adopted.
  config_ = config;
  edited_ = applied_;
  // A frame may swap the object of a page that is showing.
  return window() ? OnActivate() : S_OK;
}

HRESULT PropPageMain::OnDisconnect() {
  // The rows hold references to the object too.
  OnDeactivate();
  config_.Reset();
  return S_OK;
}

HRESULT PropPageMain::OnActivate() {
  // The grid takes all the room above the progress bar.
  constexpr int kGap = 4;
  RECT area{}, bar{};
  GetClientRect(window(), &area);
  GetWindowRect(GetDlgItem(window(), IDC_BUFFER_LEVEL), &bar);
  // GetWindowRect gives screen coordinates; the RECT is converted as two points, to be comparable
  // with the client area.
  MapWindowPoints(HWND_DESKTOP, window(), reinterpret_cast<POINT*>(&bar), 2);
  area.bottom = bar.top - kGap;

  if (grid_.Create(window(), area, IDC_GRID)) {
    grid_.AddColumn(L"Value");
    grid_.AddColumn(L"Parameter");
    AddRows();
    grid_.FitNames();
  }
  SetTimer(window(), kRefreshTimer, kRefreshMilliseconds, nullptr);
  return S_OK;
}

HRESULT PropPageMain::OnDeactivate() {
  if (window()) KillTimer(window(), kRefreshTimer);
  grid_.Destroy();
  return S_OK;
}

HRESULT PropPageMain::OnApplyChanges() {
  grid_.EndEdit();
  if (const HRESULT result = DMX::WriteSettings(config_.get(), &edited_); FAILED(result)) return result;
  // A failed write returns before this, so applied_ keeps the old baseline and the edits still
  // count as changes.
  applied_ = edited_;
  // Comes after the write, so that the registry receives settings which the object has accepted.
  config_->SaveToRegistry(HKEY_CURRENT_USER, DMX::kSettingsKey, TRUE);
  grid_.RefreshAll();
  return S_OK;
}

INT_PTR PropPageMain::OnReceiveMessage(HWND, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
    case WM_HSCROLL:
      // Such messages may arrive while there is no grid, before activation or after deactivation.
      if (grid_.window()) {
        UpdateDirtyState();
        grid_.RefreshAll();
      }
      return TRUE;
    case WM_TIMER:
      Refresh();
      break;
  }
  return FALSE;
}

template <class Row, class T>
void PropPageMain::AddRow(const GUID& id, T& field) {
  dshow::ComPtr<IParamConfig> param;
  // A parameter that the object does not offer gets no row. The row keeps a reference to the
  // field, so the field must belong to edited_, which is declared before the grid and thus
  // outlives it.
  if (SUCCEEDED(config_->GetParamConfig(&id, param.Put()))) grid_.AddRow(std::make_unique<Row>(param, field));
}

void PropPageMain::AddRows() {
  AddRow<PropPageDataEnum<bool>>(kStreamDetectionCompleted, edited_.m_bInitialParsingDone);
  AddRow<PropPageDataEnum<E_STREAM_TYPE>>(kStreamType, edited_.m_eStreamType);
  AddRow<PropPageDataEnum<bool>>(kPlaybackSpeedAdjustment, edited_.m_bClockEnable);
  AddRow<PropPageDataEnum<QConfigExt::E_TIME_ADJUST_MODE>>(kTimeAdjustMode, edited_.m_eTimeAdjustMode);
  AddRow<PropPageDataLatency>(kLatency, edited_.m_dwLatency);
  AddRow<PropPageDataDelta>(kClockTimeDelta, edited_.m_llClockTimeDelta);
  AddRow<PropPageDataDelta>(kStreamTimeDelta, edited_.m_llStreamTimeDelta);
  AddRow<PropPageData<int64_t>>(kTsLostCount, edited_.m_llTsLostCount);
  AddRow<PropPageData<int64_t>>(kScrambledPacketsCount, edited_.m_llScrambledPacketsCount);
  AddRow<PropPageData<int64_t>>(kForwardedPid, edited_.m_llForwardedPid);
  AddRow<PropPageData<int64_t>>(kPmtChangesCount, edited_.m_llPmtChangesCount);
}

void PropPageMain::Refresh() {
  // Read into a local record, so that a read that fails halfway leaves edited_ untouched.
  QConfigExt now;
  if (FAILED(DMX::ReadSettings(config_.get(), &now))) return;
  const auto follow = [&](const GUID& id, auto field) {
    // The exchange stores the new value and yields the old one: a count going from 3 to 5 compares
    // 3 with 5, and the row is redrawn. Pass read-only parameters here; following a setting would
    // overwrite an edit not yet applied.
    if (std::exchange(edited_.*field, now.*field) != now.*field) grid_.RefreshRow(id);
  };
  follow(kStreamDetectionCompleted, &QConfigExt::m_bInitialParsingDone);
  follow(kStreamType, &QConfigExt::m_eStreamType);
  follow(kStreamTimeDelta, &QConfigExt::m_llStreamTimeDelta);
  follow(kClockTimeDelta, &QConfigExt::m_llClockTimeDelta);
  follow(kTsLostCount, &QConfigExt::m_llTsLostCount);
  follow(kScrambledPacketsCount, &QConfigExt::m_llScrambledPacketsCount);
  follow(kPmtChangesCount, &QConfigExt::m_llPmtChangesCount);

  // The product is taken in 64 bits because 100 times a large 32-bit count would overflow. 30 of
  // 120 gives 25, which fits the bar's default range of 0 to 100; a count of zero gives 0.
  const uint64_t percent = now.m_dwBuffersCount ? uint64_t{100} * now.m_dwBuffersUsed / now.m_dwBuffersCount : 0;
  SendDlgItemMessageW(window(), IDC_BUFFER_LEVEL, PBM_SETPOS, percent, 0);
  UpdateDirtyState();
}

void PropPageMain::UpdateDirtyState() {
  const bool differs = QConfigExt::Differs(applied_, edited_);
  if (differs) grid_.RefreshAll();
  // Skipped when nothing differs and the page is already unmarked. Undoing an edit by hand
  // therefore clears the mark.
  if (differs || dirty()) SetDirty(differs);
}

}  // namespace PROP
