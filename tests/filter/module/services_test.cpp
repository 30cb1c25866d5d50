// What the module offers beside its pins: property pages, the guide, and splice times for encoders.
#include <mutex>

#include "filter/demuxer_config.h"
#include "filter/guide/guide_data.h"
#include "filter/module/module_graph.h"
#include "filter/pages/page_site.h"
#include "filter/resource.h"
#include "support/spliced_clip.h"

// Needs the COM declarations before it.
#include <olectl.h>

namespace test {
namespace {

using Services = ModuleTest;

/// A filter that keeps the splice times it is given, and takes `delay` milliseconds over each.
struct Encoder : dshow::Extends<dshow::CBaseFilter, DMX::DemuxerConfig> {
  // The test graph finds this filter by the name given to AddFilter, so it needs neither pins nor
  // a class id of its own.
  Encoder() : Extends(nullptr, GUID_NULL) {}
  int GetPinCount() override { return 0; }
  ComPtr<dshow::CBasePin> GetPin(int) override { return {}; }

  STDMETHODIMP SetValue(const GUID* id, const VARIANT* value) override {
    EXPECT_TRUE(*id == param::kEncoderSpliceTime);
    // The time is stored before the sleep, so a test that waits for it goes on while this call is
    // still busy. It is read from `llVal` without a look at `vt`, which holds only for a 64-bit
    // value.
    time = value->llVal;
    Sleep(delay);
    return S_OK;
  }
  STDMETHODIMP ApplyChanges(void*) override {
    ++applied;
    return S_OK;
  }

  // Atomic, since the calls can come from the filter's notifier thread while the test reads. A
  // time of -1 means that none has arrived.
  std::atomic<int64_t> time = -1;
  std::atomic<int> applied = 0;
  DWORD delay = 0;
};

// The name given here is what an entry of the encoder names setting has to match.
ComPtr<Encoder> AddEncoder(FilterGraph& host, const wchar_t* name) {
  const auto encoder = dshow::MakeCom<Encoder>();
  EXPECT_EQ(host.graph->AddFilter(encoder.get(), name), S_OK);
  return encoder;
}

/// Detects the clip, connects every pin and runs again.
void PrepareSplices(FilterGraph& host, const SplicedClip& clip, const wchar_t* encoders) {
  // Playing the clip comes first, because the output pins to connect exist only once its streams
  // are detected. The graph is left running, so the caller pushes the clip again and stops the
  // host itself.
  host.Play(clip.stream);
  for (const auto& pin : host.OutputPins()) host.AddSink(*pin);
  Set(*host.config, param::kEncodersNames, dshow::Variant(encoders));
  host.config->ApplyChanges(nullptr);
  host.Run();
}

// The list holds an empty entry and a name that no filter in the graph bears; neither may keep the
// names after it from being served.
TEST_F(Services, NamedEncodersReceiveTheSpliceTime) {
  const SplicedClip clip(900'000);
  FilterGraph host;
  const auto first = AddEncoder(host, L"First"), second = AddEncoder(host, L"Second"),
             other = AddEncoder(host, L"Other");
  PrepareSplices(host, clip, L"First,,Absent,Second");
  host.Push(clip.stream);
  // Second is the last name in the list, so once it has been applied, First is expected to have
  // its time as well and is read without waiting.
  EXPECT_TRUE(Eventually([&] { return second->applied == 1; }));
  EXPECT_EQ(first->time, SplicedClip::kSpliceFrame * SplicedClip::kFrameTicks);
  EXPECT_EQ(second->time, first->time);
  // Other is in the graph but not in the list, so it must keep its initial -1.
  EXPECT_EQ(other->time, -1);
  host.Stop();
}

TEST_F(Services, GraphCanBeStoppedLeftAndReleasedWhileAnEncoderIsBusy) {
  const SplicedClip clip(900'000);
  for (int round = 0; round < 10; ++round) {
    FilterGraph host;
    const auto encoder = AddEncoder(host, L"Slow");
    // The delay grows from 0 to 45 ms over the ten rounds, so that Stop falls at different points
    // of the encoder's call.
    encoder->delay = 5 * round;
    PrepareSplices(host, clip, L"Slow");
    for (int repeat = 0; repeat < 5; ++repeat) host.Push(clip.stream);
    // This returns as soon as the first time is stored, with the encoder possibly still asleep;
    // Stop then has to cope with a notification under way.
    EXPECT_TRUE(Eventually([&] { return encoder->time != -1; }));
    host.Stop();
    // Odd rounds take the filter out of the graph before both are released; even rounds release
    // the graph with the filter still in it.
    if (round % 2) host.graph->RemoveFilter(host.filter.get());
  }
  // The notifier's thread may have been the graph's last owner.
  EXPECT_TRUE(Eventually([] { return CanUnload() == S_OK; }));
}

TEST_F(Services, GuideIsOfferedAndEmpty) {
  const auto filter = CreateFilter();
  ComPtr<IEnumVARIANT> programmes;
  ASSERT_EQ(filter.As<IGuideData>()->GetGuideProgramIDs(programmes.Put()), S_OK);
  dshow::Variant id;
  // One item is asked for and S_FALSE says that fewer came, which for an empty list means none.
  EXPECT_EQ(programmes->Next(1, &id, nullptr), S_FALSE);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(filter.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IGuideDataEvent, point.Put()), S_OK);
}

// Rows count from zero in the settings grid, so these are its seventh and ninth rows.
constexpr int kLostRow = 6;
constexpr int kPidRow = 8;

// Asks the module's own export for the factory, so the class need not be registered on the
// machine.
ComPtr<IClassFactory> FactoryOf(REFCLSID clsid) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(Export<LPFNGETCLASSOBJECT>("DllGetClassObject")(clsid, IID_PPV_ARGS(factory.Put())), S_OK);
  return factory;
}

// Must run on the thread that owns the list, as GetFocus sees only that thread's windows. F2 is
// sent, so the editor is open and focused when the text is set. Return is only posted, so the edit
// ends when the caller next handles messages.
void TypeIntoRow(HWND list, int row, const wchar_t* text) {
  ListView_SetItemState(list, row, LVIS_FOCUSED, LVIS_FOCUSED);
  SendMessageW(list, WM_KEYUP, VK_F2, 0);
  SetWindowTextW(GetFocus(), text);
  PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(Services, SettingsPageFollowsAndChangesARunningFilter) {
  const Bytes stream = ReadFile(TransportClip());
  FilterGraph host;
  host.MapPid(kVideoPid, MEDIA_TRANSPORT_PAYLOAD);
  host.Run();
  ComPtr<IPropertyPage> page;
  ASSERT_EQ(FactoryOf(CLSID_VelundaSettingsPage)->CreateInstance(nullptr, IID_PPV_ARGS(page.Put())), S_OK);
  const auto site = dshow::MakeCom<PageSite>();
  const HWND list = GetDlgItem(site->Open(*page, host.filter.get()), IDC_GRID);
  EXPECT_EQ(CellText(list, kLostRow, 1), L"0");
  host.Push(ByteSpan(stream).first(10 * 188));
  // Packets 10 and 11 are left out, a gap that the filter has to count as lost.
  host.Push(ByteSpan(stream).subspan(12 * 188));
  // The page refreshes on its window timer, so the wait has to pump messages or the cell would
  // never change.
  EXPECT_TRUE(Eventually([&] {
    site->Pump();
    return CellText(list, kLostRow, 1) != L"0";
  }));

  TypeIntoRow(list, kPidRow, L"256");
  site->Pump();
  EXPECT_EQ(page->Apply(), S_OK);
  // Apply has to reach both places: the running filter, read here, and the registry, read below.
  EXPECT_EQ(host.Value(param::kForwardedPid), 256);
  int64_t saved = 0;
  DWORD size = sizeof saved;
  RegGetValueW(HKEY_CURRENT_USER, DMX::kSettingsKey, L"Forwarded PID", RRF_RT_REG_QWORD, nullptr, &saved, &size);
  EXPECT_EQ(saved, 256);
  site->Close(*page);
  host.Stop();
}

std::wstring g_pid_shown_in_frame;

/// Acts in the platform's frame, whose own loop runs meanwhile: waits for the page's timer, edits, and presses OK.
void CALLBACK ActInFrame(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND frame = FindWindowW(L"#32770", nullptr);
  const HWND sheet = PropSheet_GetCurrentPageHwnd(frame);
  const HWND list = GetDlgItem(GetWindow(sheet, GW_CHILD), IDC_GRID);
  if (!list) {
    // No grid means that another page is in front. This selects the second one and leaves the rest
    // to a later tick.
    PropSheet_SetCurSel(frame, nullptr, 1);
  } else if (SendDlgItemMessageW(GetParent(list), IDC_BUFFER_LEVEL, PBM_GETPOS, 0, 0) == 0) {
    return;
  } else if (CellText(list, kPidRow, 1) == L"0") {
    // The Return is only posted, so the cell still shows the old text here; a later tick finds it
    // changed and goes on to the last branch.
    TypeIntoRow(list, kPidRow, L"4096");
  } else {
    g_pid_shown_in_frame = CellText(list, kPidRow, 1);
    // Stopped before OK is pressed, so that no further tick acts on a frame that is closing.
    KillTimer(nullptr, timer);
    PropSheet_PressButton(frame, PSBTN_OK);
  }
}

TEST_F(Services, PagesWorkInThePlatformsFrame) {
  FilterGraph host;
  host.Play(ReadFile(TransportClip()));
  CAUUID pages{};
  ASSERT_EQ(host.filter.As<ISpecifyPropertyPages>()->GetPages(&pages), S_OK);
  // GetPages hands the array to its caller, and this owner frees it when the test ends, after the
  // frame has used it.
  const dshow::TaskPtr<GUID> ids(pages.pElems);
  std::vector<DWORD> cookies;
  for (const GUID& id : std::span(pages.pElems, pages.cElems)) {
    // The frame creates its pages by class id through COM, so each factory is registered in this
    // process for as long as the frame is open.
    ASSERT_EQ(CoRegisterClassObject(id, FactoryOf(id).get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookies.emplace_back()),
              S_OK);
  }
  IUnknown* object = host.filter.get();
  // Has to start before the frame opens, since that call returns only when the frame closes.
  // Without a window SetTimer picks the id itself, so the returned one is needed to stop it.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &ActInFrame);
  EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, L"Velunda", 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr),
            S_OK);
  // Covers the case that the frame fails to open and the callback never stops its timer.
  KillTimer(nullptr, timer);
  for (const DWORD cookie : cookies) CoRevokeClassObject(cookie);
  // Wine's frame never calls Apply, so the edit gets no further than the page.
  EXPECT_EQ(g_pid_shown_in_frame, L"4096");
}

}  // namespace
}  // namespace test
