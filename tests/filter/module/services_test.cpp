// What the module offers beside its pins: property pages, the guide, and splice times for encoders.
#include <mutex>

#include "filter/demuxer_config.h"
#include "filter/guide/guide_data.h"
#include "filter/module/module_graph.h"
#include "filter/pages/page_site.h"
#include "filter/resource.h"
#include "support/spliced_clip.h"

namespace test {
namespace {

using Services = ModuleTest;

/// A filter that keeps the splice times it is given, and takes `delay` milliseconds over each.
struct Encoder : dshow::Extends<dshow::CBaseFilter, DMX::DemuxerConfig> {
  Encoder() : Extends(nullptr, GUID_NULL) {}
  int GetPinCount() override { return 0; }
  ComPtr<dshow::CBasePin> GetPin(int) override { return {}; }

  STDMETHODIMP SetValue(const GUID* id, const VARIANT* value) override {
    EXPECT_TRUE(*id == param::kEncoderSpliceTime);
    time = value->llVal;
    Sleep(delay);
    return S_OK;
  }
  STDMETHODIMP ApplyChanges(void*) override {
    ++applied;
    return S_OK;
  }

  std::atomic<int64_t> time = -1;
  std::atomic<int> applied = 0;
  DWORD delay = 0;
};

ComPtr<Encoder> AddEncoder(FilterGraph& host, const wchar_t* name) {
  const auto encoder = dshow::MakeCom<Encoder>();
  EXPECT_EQ(host.graph->AddFilter(encoder.get(), name), S_OK);
  return encoder;
}

/// Detects the clip, connects every pin and runs again.
void PrepareSplices(FilterGraph& host, const SplicedClip& clip, const wchar_t* encoders) {
  host.Play(clip.stream);
  for (const auto& pin : host.OutputPins()) host.AddSink(*pin);
  Set(*host.config, param::kEncodersNames, dshow::Variant(encoders));
  host.config->ApplyChanges(nullptr);
  host.Run();
}

TEST_F(Services, NamedEncodersReceiveTheSpliceTime) {
  const SplicedClip clip(900'000);
  FilterGraph host;
  const auto first = AddEncoder(host, L"First"), second = AddEncoder(host, L"Second"),
             other = AddEncoder(host, L"Other");
  PrepareSplices(host, clip, L"First,,Absent,Second");
  host.Push(clip.stream);
  EXPECT_TRUE(Eventually([&] { return second->applied == 1; }));
  EXPECT_EQ(first->time, SplicedClip::kSpliceFrame * SplicedClip::kFrameTicks);
  EXPECT_EQ(second->time, first->time);
  EXPECT_EQ(other->time, -1);
  host.Stop();
}

TEST_F(Services, GraphCanBeStoppedLeftAndReleasedWhileAnEncoderIsBusy) {
  const SplicedClip clip(900'000);
  for (int round = 0; round < 10; ++round) {
    FilterGraph host;
    const auto encoder = AddEncoder(host, L"Slow");
    encoder->delay = 5 * round;
    PrepareSplices(host, clip, L"Slow");
    for (int repeat = 0; repeat < 5; ++repeat) host.Push(clip.stream);
    EXPECT_TRUE(Eventually([&] { return encoder->time != -1; }));
    host.Stop();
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
  EXPECT_EQ(programmes->Next(1, &id, nullptr), S_FALSE);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(filter.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IGuideDataEvent, point.Put()), S_OK);
}

TEST_F(Services, PagesOpenAndTheStatisticsMoveWhileDataFlows) {
  constexpr int kLostRow = 6;
  FilterGraph host;
  CAUUID ids{};
  ASSERT_EQ(host.filter.As<ISpecifyPropertyPages>()->GetPages(&ids), S_OK);
  const std::vector<GUID> pages(ids.pElems, ids.pElems + ids.cElems);
  CoTaskMemFree(ids.pElems);
  ASSERT_EQ(pages.size(), 2u);

  const Bytes stream = ReadFile(TransportClip());
  host.MapPid(kVideoPid, MEDIA_TRANSPORT_PAYLOAD);
  host.Run();
  for (const GUID& id : pages) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(Export<LPFNGETCLASSOBJECT>("DllGetClassObject")(id, IID_PPV_ARGS(factory.Put())), S_OK);
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(page.Put())), S_OK);
    const auto site = dshow::MakeCom<PageSite>();
    if (const HWND list = GetDlgItem(site->Open(*page, host.filter.get()), IDC_GRID)) {
      EXPECT_EQ(CellText(list, kLostRow, 1), L"0");
      host.Push(ByteSpan(stream).first(10 * 188));
      host.Push(ByteSpan(stream).subspan(12 * 188));
      EXPECT_TRUE(Eventually([&] {
        site->Pump();
        return CellText(list, kLostRow, 1) != L"0";
      }));
    } else {
      EXPECT_TRUE(id == CLSID_VelundaAboutPage);
    }
    site->Close(*page);
  }
  host.Stop();
}

}  // namespace
}  // namespace test
