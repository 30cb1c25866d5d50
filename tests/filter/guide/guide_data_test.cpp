/*
 * Feeds hand-made broadcast tables to the guide data provider and checks what it reports about
 * services, programs and schedule entries. The fixture builds a table body bit by bit, has the
 * table class parse it and passes it to OnNIT, OnSDT or OnEIT; the answers come back through COM
 * enumerators and are compared as text. Identifiers are decimal numbers joined by colons, network,
 * transport stream and service, then the event: 1:2:3:4 is event 4 of service 3. A new version of
 * a table replaces what the old one brought, which also affects enumerators already handed out.
 */
#include "filter/guide/guide_data.h"

#include <gtest/gtest.h>
#include <olectl.h>

#include "dshow/automation.h"
#include "platform/text.h"
#include "support/transport.h"

namespace DMX_IGD {
namespace {

using dshow::ComPtr;
using dshow::Variant;
using test::Ascii;
using test::BitPacker;
using Texts = std::vector<std::string>;

// Reads the string member without looking at the type, so the variant must hold a BSTR.
std::string TextOf(const VARIANT& value) { return platform::ToUtf8(dshow::Bstr::View(value.bstrVal)); }

// Writes down the notifications in the order of their arrival. Deletions are noted without an id,
// so an unexpected one still spoils the comparison.
class Sink final : public dshow::Implements<IGuideDataEvent> {
 public:
  STDMETHODIMP GuideDataAcquired() override { return Note("acquired"); }
  STDMETHODIMP ProgramChanged(VARIANT id) override { return Note("program " + TextOf(id)); }
  STDMETHODIMP ServiceChanged(VARIANT id) override { return Note("service " + TextOf(id)); }
  STDMETHODIMP ScheduleEntryChanged(VARIANT id) override { return Note("entry " + TextOf(id)); }
  STDMETHODIMP ProgramDeleted(VARIANT) override { return Note("deleted"); }
  STDMETHODIMP ServiceDeleted(VARIANT) override { return Note("deleted"); }
  STDMETHODIMP ScheduleDeleted(VARIANT) override { return Note("deleted"); }

  Texts calls;

 private:
  HRESULT Note(const std::string& call) {
    calls.push_back(call);
    return S_OK;
  }
};

/// Network 1, transport stream 2, service 3.
class Guide : public testing::Test {
 protected:
  // The test's local pointers are gone by now and the fixture's own is released here first, so an
  // object that is still counted has leaked a reference.
  void TearDown() override {
    guide_.Reset();
    EXPECT_EQ(dshow::CUnknown::ObjectsActive(), 0);
  }

  // A section that does not parse fails the test but still returns the table, so later failures
  // may just follow from that one.
  template <class Table>
  static Table Parsed(const test::SectionHeader& header, const BitPacker& body) {
    Table table;
    EXPECT_TRUE(table.SetSection(test::LongSection(header, body.bytes())));
    return table;
  }

  void FeedService(uint8_t version) { FeedService(*guide_, version); }
  static void FeedService(IGuideDataImpl& guide, uint8_t version) {
    // A service descriptor with a service type, the provider's name and the service's name, each
    // text preceded by its length in 8 bits.
    const auto names =
        test::Descriptor(0x48, BitPacker().Bits(8, 1).Sized(8, Ascii("Maker")).Sized(8, Ascii("One")).bytes());
    guide.OnSDT(Parsed<SPL_TS::TSTableSDT>({0x42, 2, version},
                                           BitPacker().Bits(16, 1).Ones(8).Bits(16, 3).Ones(12).Sized(12, names)));
  }

  // The header is a copy, so the service id 3 can be put into its extension whatever the caller
  // passed.
  void FeedEvent(test::SectionHeader header, uint16_t event_id) {
    header.extension = 3;
    const auto texts =
        test::Descriptor(0x4D, BitPacker().Raw(Ascii("ger")).Sized(8, Ascii("News")).Sized(8, Ascii("Today")).bytes());
    // Transport stream 2 and network 1 come before the event. The start is a day number, 0xC079,
    // followed by the time 12:45:00 in decimal digits, and the duration 0x114530 reads 11:45:30.
    // The event therefore ends at 00:30:30 on the next day.
    BitPacker body;
    body.Bits(16, 2)
        .Bits(16, 1)
        .Bits(16, 0)
        .Bits(16, event_id)
        .Bits(40, 0xC079124500)
        .Bits(24, 0x114530)
        .Bits(4, 0)
        .Sized(12, texts);
    guide_->OnEIT(Parsed<SPL_TS::TSTableEIT>(header, body));
  }

  Texts EventIds() {
    ComPtr<IEnumVARIANT> ids;
    EXPECT_EQ(guide_->GetScheduleEntryIDs(ids.Put()), S_OK);
    Texts texts;
    for (Variant id; ids->Next(1, id.Put(), nullptr) == S_OK;) texts.push_back(TextOf(id));
    return texts;
  }

  // The query is a parameter because services are asked for by tune request and events by variant.
  // type_identity_t keeps the second argument out of deduction, so a Variant can convert to the
  // VARIANT that the query takes.
  template <class Key>
  Texts Properties(HRESULT (IGuideDataImpl::*query)(Key, IEnumGuideDataProperties**), std::type_identity_t<Key> key) {
    ComPtr<IEnumGuideDataProperties> properties;
    EXPECT_EQ((*guide_.*query)(key, properties.Put()), S_OK);
    Texts texts;
    for (ComPtr<IGuideDataProperty> property; properties && properties->Next(1, property.Put(), nullptr) == S_OK;) {
      dshow::Bstr name;
      Variant value;
      LONG language = 0;
      property->get_Name(name.Put());
      property->get_Value(value.Put());
      property->get_Language(&language);
      EXPECT_EQ(property->get_Value(nullptr), E_POINTER);
      texts.push_back(platform::ToUtf8(name.view()) + "=" + TextOf(value) + (language == LANG_GERMAN ? " (de)" : ""));
    }
    return texts;
  }

  ComPtr<IGuideDataImpl> guide_ = dshow::MakeCom<IGuideDataImpl>();
};

TEST_F(Guide, IsEmptyUntilFedAndRefusesBadArguments) {
  EXPECT_EQ(EventIds(), Texts{});
  FeedEvent({0x4E}, 4);
  ComPtr<IEnumGuideDataProperties> out;
  // An empty variant, and a string variant whose pointer is null.
  for (const VARIANT& id : {VARIANT{}, VARIANT{{.vt = VT_BSTR}}})
    EXPECT_EQ(guide_->GetProgramProperties(id, out.Put()), E_INVALIDARG);
  // In turn: no event part, an unknown event, and an unknown service.
  for (const wchar_t* id : {L"1:2:3", L"1:2:3:5", L"1:2:4:4"})
    EXPECT_EQ(guide_->GetProgramProperties(Variant(id), out.Put()), E_INVALIDARG);
  EXPECT_EQ(guide_->GetProgramProperties(Variant(L"1:2:3:4"), nullptr), E_POINTER);
  EXPECT_EQ(guide_->GetGuideProgramIDs(nullptr), E_POINTER);
  EXPECT_EQ(guide_->GetServiceProperties(nullptr, out.Put()), E_FAIL);
}

TEST_F(Guide, DescribesServicesUntilTheLineUpChanges) {
  guide_->OnNIT(Parsed<SPL_TS::TSTableNIT>(
      {0x40}, BitPacker().Ones(4).Sized(12, test::Descriptor(0x40, Ascii("Net"))).Bits(16, 0xF000)));
  FeedService(0);
  // The same version again must not add a second service, which the S_FALSE below confirms.
  FeedService(0);
  FeedEvent({0x4E}, 4);
  ComPtr<IEnumTuneRequests> services;
  ComPtr<ITuneRequest> request, second;
  ASSERT_EQ(guide_->GetServices(services.Put()), S_OK);
  ASSERT_EQ(services->Next(1, request.Put(), nullptr), S_OK);
  EXPECT_EQ(services->Next(1, second.Put(), nullptr), S_FALSE);
  EXPECT_EQ(Properties(&IGuideDataImpl::GetServiceProperties, request.get()),
            (Texts{"Description.ID=1:2:3", "Description.Name=One", "Provider.Name=Maker", "Provider.NetworkName=Net"}));
  EXPECT_TRUE(request.As<ITuneRequest>() && !request.As<IDispatch>());

  // A request names a service of its own provider only, even where another has the same line-up.
  const auto other = dshow::MakeCom<IGuideDataImpl>();
  FeedService(*other, 0);
  ComPtr<IEnumTuneRequests> others_services;
  ComPtr<ITuneRequest> foreign;
  ASSERT_EQ(other->GetServices(others_services.Put()), S_OK);
  ASSERT_EQ(others_services->Next(1, foreign.Put(), nullptr), S_OK);
  ComPtr<IEnumGuideDataProperties> none;
  EXPECT_EQ(guide_->GetServiceProperties(foreign.get(), none.Put()), E_FAIL);

  // A new version of the service table drops the events as well, and the enumerator from before
  // refuses to go on until it is reset.
  FeedService(1);
  EXPECT_EQ(EventIds(), Texts{});
  EXPECT_EQ(services->Skip(1), VFW_E_ENUM_OUT_OF_SYNC);
  services->Reset();
  EXPECT_EQ(services->Skip(1), S_OK);
}

TEST_F(Guide, DescribesEventsAndReplacesThoseOfAnOldVersion) {
  FeedEvent({.table_id = 0x4E, .version = 5}, 4);
  FeedEvent({.table_id = 0x4E, .version = 5}, 5);
  FeedEvent({.table_id = 0x50}, 6);
  // The start is the example of EN 300 468, Annex C.
  EXPECT_EQ(Properties(&IGuideDataImpl::GetScheduleEntryProperties, Variant(L"00001:2:3:4")),
            (Texts{"Description.ID=1:2:3:4", "Time.Start=19931013124500", "Time.End=19931014003030",
                   "ScheduleEntry.ProgramID=1:2:3:4", "ScheduleEntry.ServiceID=1:2:3"}));
  EXPECT_EQ(Properties(&IGuideDataImpl::GetProgramProperties, Variant(L"1:2:3:5")),
            (Texts{"Description.ID=1:2:3:5", "Description.Title=News (de)", "Description.One Sentence=Today (de)"}));
  // Version 6 removes events 4 and 5, which came with version 5 of table 0x4E. Event 6 stays
  // because it came in table 0x50.
  FeedEvent({.table_id = 0x4E, .version = 6}, 7);
  EXPECT_EQ(EventIds(), (Texts{"1:2:3:6", "1:2:3:7"}));
}

TEST_F(Guide, TellsAnAdvisedSinkOfEachNoveltyOnce) {
  const auto container = guide_.As<IConnectionPointContainer>();
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IID_IUnknown, point.Put()), CONNECT_E_NOCONNECTION);
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Put()), S_OK);
  ASSERT_EQ(points->Next(1, point.Put(), nullptr), S_OK);

  const auto sink = dshow::MakeCom<Sink>();
  DWORD cookie = 9;
  // The container is a valid object but does not implement the event interface.
  EXPECT_EQ(point->Advise(container.get(), &cookie), E_NOINTERFACE);
  EXPECT_EQ(point->Advise(sink.get(), nullptr), E_POINTER);
  ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
  FeedService(0);
  // The number is both section number and event id. Section 1 arrives first, and section 0
  // completes the table and so triggers "acquired"; the two repeats of section 1 report nothing.
  for (const uint8_t number : {1, 0, 1, 1}) FeedEvent({.table_id = 0x4E, .number = number, .last_number = 1}, number);
  EXPECT_EQ(sink->calls, (Texts{"service 1:2:3", "program 1:2:3:1", "entry 1:2:3:1", "program 1:2:3:0", "entry 1:2:3:0",
                                "acquired"}));
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // The first call used up the cookie.
  EXPECT_EQ(point->Unadvise(cookie), E_FAIL);
}

}  // namespace
}  // namespace DMX_IGD
