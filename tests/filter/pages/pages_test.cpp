/*
 * Drives the module's property pages through real windows, with a bare config object in place of a
 * filter. `Pages` holds that object, the site that plays the frame, and the registry key the
 * settings go to; `SettingsPage` adds an open page with helpers that type into its grid. An edit
 * travels from the editor to the page's cell, and only Apply takes it on to the config and the
 * registry. Statistics go the other way: a test writes them into the settings and sends a timer
 * message to make the page read them. The last tests look for leaked resources and at the painted
 * about page.
 */
#include "filter/about_page.h"
#include "filter/demuxer_config.h"
#include "filter/resource.h"
#include "filter/settings_page.h"
#include "page_site.h"
#include "support/com_values_win32.h"

namespace test {
namespace {

/// Can refuse the latency, as a filter may refuse a value.
struct Config : dshow::Implements<DMX::DemuxerConfig> {
  STDMETHODIMP SetValue(const GUID* id, const VARIANT* value) override {
    // The id is checked for null before it is compared, so that a null id still reaches the base
    // class and gets its answer.
    if (refuse_latency && id && *id == vpushflt::param::kLatency) return E_ACCESSDENIED;
    return DemuxerConfig::SetValue(id, value);
  }
  bool refuse_latency = false;
};

// The order is that of the grid's rows, since the values are used as row numbers.
enum Row { kType, kAdjust, kMethod, kLatency, kClockDelta, kStreamDelta, kLost, kScrambled, kPid, kPmtChanges, kRows };

struct Pages : testing::Test {
  dshow::ComPtr<Config> config = dshow::MakeCom<Config>();
  // Refers into `config`, so it has to be declared after it and must not be used once the config
  // is released.
  QConfigExt& settings = *config->GetConfig();
  dshow::ComPtr<PageSite> site = dshow::MakeCom<PageSite>();
  ScratchKey key{L"Software\\Varnel\\Velunda"};
};

struct SettingsPage : Pages {
  // Each activation makes a new window, so both handles are fetched again; those from an earlier
  // visit are dead.
  void Open() {
    window = site->Open(*page, config->GetOwner());
    list = GetDlgItem(window, IDC_GRID);
  }
  void SetUp() override { Open(); }

  // The editor is a child of the list and exists only during an edit, so null means that no row is
  // being edited.
  HWND Editor() const { return GetDlgItem(list, 3); }
  // Keys go to whichever window has the focus, so the list needs it before F2 is pressed. Returns
  // null if the row cannot be edited.
  HWND Edit(Row row) {
    SetFocus(list);
    ListView_SetItemState(list, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    site->Press(VK_F2);
    return Editor();
  }
  // Whatever key ends the edit, the editor must be gone and the focus back on the list, or the
  // next edit would type into the wrong window.
  void Type(Row row, const wchar_t* text, WPARAM last_key = VK_RETURN) {
    SetWindowTextW(Edit(row), text);
    site->Press(last_key);
    EXPECT_FALSE(Editor());
    EXPECT_EQ(GetFocus(), list);
  }
  std::wstring Value(int row) const { return CellText(list, row, 1); }
  // Sends the page its timer message directly, so a test need not wait for the real timer.
  void Tick() { SendMessageW(window, WM_TIMER, 1, 0); }
  LRESULT Progress() { return SendDlgItemMessageW(window, IDC_BUFFER_LEVEL, PBM_GETPOS, 0, 0); }

  dshow::ComPtr<IPropertyPage> page = dshow::MakeCom<PROP::PropPageMain>();
  HWND window = nullptr;
  HWND list = nullptr;
};

TEST_F(SettingsPage, ShowsTenRowsAndFollowsTheStatistics) {
  Tick();
  EXPECT_EQ(Progress(), 0);
  config->SetStreamDetected(true, 8);
  // Times are in units of 100 ns: 36,000,000,000 is 3600 s, shown as one hour, and 900,000,000 is
  // 90 s, shown as 1 m 30. The lost count below is larger than 32 bits can hold.
  settings.m_llClockTimeDelta = 36'000'000'000;
  settings.m_llStreamTimeDelta = 900'000'000;
  settings.m_llTsLostCount = 5'000'000'000;
  settings.m_llScrambledPacketsCount = 2;
  settings.m_llPmtChangesCount = 3;
  settings.m_dwBuffersUsed = 2;
  settings.m_dwBuffersCount = 3;
  Tick();

  std::wstring shown;
  for (int row = 0; row < ListView_GetItemCount(list); ++row)
    shown += CellText(list, row, 0) + L"=" + Value(row) + L"\n";
  EXPECT_EQ(shown,
            L"Stream type=H264 Video only\n"
            L"Playback speed adjustment=Yes\n"
            L"Adjustment method of playback speed=Adjust generated clock\n"
            L"Latency value for time adjustment=1.500000 sec\n"
            L"Clock time delta=1h 00m 0.000 sec\n"
            L"Stream time delta=1 m 30.000 sec\n"
            L"TS lost count=5000000000\n"
            L"Scrambled packets count=2\n"
            L"Forwarded PID=0\n"
            L"PMT changes count=3\n");
  // Two of three buffers are 66.7 percent, cut down to 66.
  EXPECT_EQ(Progress(), 66);
  // Refreshing the cells must neither move the selection nor count as an edit.
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED | LVNI_FOCUSED), kType);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  // A row that shows a statistic opens no editor.
  EXPECT_FALSE(Edit(kLost));

  settings.m_llClockTimeDelta = -15'000'000;
  Tick();
  EXPECT_EQ(Value(kClockDelta), L"-1.500 sec");
}

TEST_F(SettingsPage, ParsesWhatIsTypedAndIgnoresNonsense) {
  EXPECT_EQ(WindowText(Edit(kLatency)), L"1.500000");
  Type(kLatency, L"2");
  // The latency is kept in whole units of 0.03 s. Two seconds are 66.7 units, cut to 66, which
  // read back as 1.98 s.
  EXPECT_EQ(Value(kLatency), L"1.980000 sec");
  // The last entry, 128849019 s, would be 4,294,967,300 units, just past the largest 32-bit
  // number, and so is ignored like the rest.
  for (const wchar_t* text : {L"", L"soon", L"-1", L"1e30", L"nan", L"inf", L"128849019"}) {
    Type(kLatency, text);
    EXPECT_EQ(Value(kLatency), L"1.980000 sec") << text;
  }
  // 1.05 s is 35 units, but parses as 34.
  Type(kLatency, L"1.06");
  // 1.06 s gives 35 units, shown as 1.050000. Entering that same text has to leave the value as it
  // is; parsing it would give 34 units, or 1.02 s.
  Type(kLatency, L"1.050000");
  EXPECT_EQ(Value(kLatency), L"1.050000 sec");

  Type(kPid, L"3000000000");
  // A number too large for the row is held at 2^31 - 1 instead of being ignored.
  EXPECT_EQ(Value(kPid), L"2147483647");
  // Tab ends the edit and stores it, as Return does.
  Type(kPid, L"4096", VK_TAB);
  Type(kPid, L"video");
  EXPECT_EQ(Value(kPid), L"4096");
}

TEST_F(SettingsPage, EscapeDiscardsAndLeavingStores) {
  Type(kPid, L"1", VK_ESCAPE);
  EXPECT_EQ(Value(kPid), L"0");
  // A discarded edit must not tell the frame that anything has changed.
  EXPECT_EQ(site->status_changes, 0);

  // Focus moves once to the list and once out of the page. The text differs each time, so the
  // second round cannot pass on the value stored by the first.
  for (const HWND elsewhere : {list, site->frame}) {
    const wchar_t* const text = elsewhere == list ? L"2" : L"3";
    SetWindowTextW(Edit(kPid), text);
    SetFocus(elsewhere);
    site->Pump();
    EXPECT_FALSE(Editor());
    EXPECT_EQ(Value(kPid), text);
    EXPECT_EQ(GetFocus(), elsewhere);
  }
}

TEST_F(SettingsPage, OffersNamedValuesInAList) {
  EXPECT_EQ(WindowText(Edit(kAdjust)), L"Yes");
  // The list drops down with the editor, without a further key.
  EXPECT_TRUE(SendMessageW(Editor(), CB_GETDROPPEDSTATE, 0, 0));
  RECT editor_area{}, list_area{};
  GetWindowRect(Editor(), &editor_area);
  GetWindowRect(list, &list_area);
  EXPECT_LE(editor_area.right, list_area.right);
  site->Press(VK_DOWN);
  EXPECT_EQ(WindowText(Editor()), L"No");
  site->Press(VK_ESCAPE);
  EXPECT_FALSE(Editor());
  EXPECT_EQ(Value(kAdjust), L"Yes");

  // With no entry selected there is nothing to store, so Return has to keep the old value.
  SendMessageW(Edit(kAdjust), CB_SETCURSEL, -1, 0);
  site->Press(VK_RETURN);
  EXPECT_EQ(Value(kAdjust), L"Yes");

  Edit(kAdjust);
  site->Press(VK_DOWN);
  site->Press(VK_RETURN);
  EXPECT_EQ(Value(kAdjust), L"No");

  // With the mouse: a double click on the row, then a click on the second entry.
  ListView_SetItemState(list, kMethod, LVIS_FOCUSED, LVIS_FOCUSED);
  SendMessageW(list, WM_LBUTTONDBLCLK, 0, 0);
  COMBOBOXINFO combo{.cbSize = sizeof combo};
  ASSERT_TRUE(GetComboBoxInfo(Editor(), &combo));
  // One and a half entry heights down is the middle of the second entry: with a height of 16, y is
  // 24.
  const LPARAM second = MAKELPARAM(10, SendMessageW(Editor(), CB_GETITEMHEIGHT, 0, 0) * 3 / 2);
  SendMessageW(combo.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, second);
  SendMessageW(combo.hwndList, WM_LBUTTONUP, 0, second);
  site->Pump();
  EXPECT_FALSE(Editor());
  EXPECT_EQ(Value(kMethod), L"Adjust time stamps");
}

TEST_F(SettingsPage, ApplyReachesTheSettingsAndTheRegistry) {
  Type(kLatency, L"3");
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  Type(kLatency, L"1.5");
  // 1.5 s is the 50 units that the settings still hold, so typing it back leaves nothing to apply.
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_GE(site->status_changes, 2);

  // Edits outlast a visit to another tab, even one that is still open.
  Type(kLatency, L"3");
  // The editor is left open on purpose: leaving the page has to take its text along.
  SetWindowTextW(Edit(kPid), L"256");
  const RECT area{0, 0, 352, 208};
  ASSERT_EQ(page->Deactivate(), S_OK);
  ASSERT_EQ(page->Activate(site->frame, &area, FALSE), S_OK);
  window = GetWindow(site->frame, GW_CHILD);
  // Deactivating keeps the edits in the page but commits none; the 100 units for 3 s arrive only
  // with Apply.
  EXPECT_EQ(settings.m_dwLatency, 50u);

  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(settings.m_dwLatency, 100u);
  EXPECT_EQ(settings.m_llForwardedPid, 256);
  EXPECT_EQ(key.Read(L"Latency value for time adjustment").second, Raw(100));
  Tick();
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
}

// The frame's Apply is the page's only way to commit: a refusal reaches the frame, and the edit waits in the page.
TEST_F(SettingsPage, ARefusedApplyCommitsAndSavesNothing) {
  config->refuse_latency = true;
  Type(kLatency, L"3");
  EXPECT_EQ(page->Apply(), E_ACCESSDENIED);
  EXPECT_EQ(settings.m_dwLatency, 50u);
  // A count of -1 stands for a key that does not exist, so the refused Apply must not have created
  // it.
  EXPECT_EQ(key.Count(), -1);
  // The refresh must not overwrite the waiting edit with the value that the config still holds.
  Tick();
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  EXPECT_EQ(Value(kLatency), L"3.000000 sec");

  config->refuse_latency = false;
  // The same edit goes through without being typed again.
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(settings.m_dwLatency, 100u);
  EXPECT_EQ(key.Read(L"Latency value for time adjustment").second, Raw(100));
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
}

TEST_F(SettingsPage, RefusesAnObjectWithoutParameters) {
  // The site is a COM object that offers no parameters, so the page has to turn it down, and its
  // grid must be gone afterwards.
  IUnknown* stranger = site->GetOwner();
  EXPECT_EQ(page->SetObjects(1, &stranger), E_NOINTERFACE);
  Tick();
  EXPECT_FALSE(IsWindow(list));
}

TEST_F(SettingsPage, OutlivesAFrameThatIsDestroyedDuringAnEdit) {
  Edit(kAdjust);
  // Takes the page's window and the open editor with it, so Close then has to work on a page whose
  // windows no longer exist.
  DestroyWindow(site->frame);
  site->Pump();
  site->Close(*page);
}

/// Grows by one with each live GDI object. Free slots are reused in any order, so this fills them all.
int HighestGdiSlot() {
  HBRUSH brushes[500];
  int highest = 0;
  for (HBRUSH& brush : brushes) {
    brush = CreateSolidBrush(0);
    highest = std::max<int>(highest, LOWORD(brush));
  }
  // Deleted only after all 500 exist, since a slot freed earlier would be used again and the
  // highest one never reached. This works while fewer than 500 lower slots are free.
  for (const HBRUSH brush : brushes) DeleteObject(brush);
  return highest;
}

// Returns the new count, which is never zero here, so the enumeration goes on to the next window.
BOOL CALLBACK CountWindow(HWND, LPARAM count) { return ++*reinterpret_cast<int*>(count); }

int TopLevelWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(SettingsPage, LeavesNothingBehind) {
  // Closes the page that SetUp opened, as each visit makes its own.
  site->Close(*page);
  const auto visit = [&] {
    page = dshow::MakeCom<PROP::PropPageMain>();
    Open();
    Edit(kAdjust);
    // Opens the text editor while the named values are still dropped down, so each visit also
    // covers the change from one editor to the other.
    Edit(kLatency);
    site->Close(*page);
    page = dshow::MakeCom<DMX::PropPageAbout>();
    // Forces the page to paint, so that whatever drawing creates is part of the count.
    UpdateWindow(site->Open(*page, config->GetOwner()));
    site->Close(*page);
  };
  // One visit comes before the measurement, so that things made once and kept do not look like a
  // leak.
  visit();
  const int gdi_slot = HighestGdiSlot();
  const int windows = TopLevelWindows();
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) visit();
  // One object lost per visit would raise the slot by 30. The limit of 15 finds that and still
  // allows for a few unrelated objects.
  EXPECT_LT(HighestGdiSlot(), gdi_slot + kRounds / 2);
  EXPECT_EQ(TopLevelWindows(), windows);
  EXPECT_FALSE(GetWindow(site->frame, GW_CHILD));
  // Detach gives up the pointer without releasing it, so this Release must drop the last
  // reference. Any other result means that a page kept one.
  EXPECT_EQ(config.Detach()->Release(), 0u);
}

TEST_F(Pages, AboutShowsTheVersionAndTheLogo) {
  const dshow::ComPtr<IPropertyPage> page = dshow::MakeCom<DMX::PropPageAbout>();
  const HWND window = site->Open(*page, config->GetOwner());
  EXPECT_EQ(WindowText(GetDlgItem(window, 1032)), L"2.5.0.251117");
  EXPECT_EQ(WindowText(GetDlgItem(window, 1009)), L"Velunda (x64)");
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  // The pixels are read from the window itself, so it has to be painted first.
  UpdateWindow(window);
  const HDC canvas = GetDC(window);
  EXPECT_EQ(GetPixel(canvas, 80, 50), GetPixel(canvas, 1, 1));
  EXPECT_EQ(GetPixel(canvas, 94, 72), RGB(0x17, 0x50, 0x7E));
  ReleaseDC(window, canvas);
}

}  // namespace
}  // namespace test
