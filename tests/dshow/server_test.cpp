/*
 * Registers a server of one filter class, looks it up again through the registry and the
 * platform's filter mapper, and checks when the server may unload. One static table ties the class
 * ID to its creating function and filter setup, and registration, removal and class objects all
 * work from it. Registration outlasts the process, so a run cut short before the removal leaves
 * its entries on the machine.
 */
#include "dshow/automation.h"
#include "dshow/registration.h"
#include "dshow/support/test_filters.h"

namespace dshow {
namespace {

constexpr CLSID kTestClass = {0x5D0F43A1, 0x77B2, 0x4C1E, {0x9A, 0x36, 0x1B, 0x60, 0xE4, 0x52, 0xC8, 0x0D}};
// `MappedFilterName` takes the first match, so this subtype must be one that no other registered
// filter names.
constexpr GUID kTestSubtype = FourCcSubtype(0x54534554);
const REGPINTYPES kTestTypes[] = {{&MEDIATYPE_Stream, &kTestSubtype}};
const AMOVIESETUP_PIN kTestPins[] = {{.name = L"In", .types = kTestTypes}};
const AMOVIESETUP_FILTER kTestSetup = {&kTestClass, L"Test sink", MERIT_UNLIKELY, kTestPins};
const CFactoryTemplate kClasses[] = {{L"Test sink", &kTestClass, &CreateObject<test::SinkFilter>, &kTestSetup}};

/// The name of the filter that the platform's mapper finds for the test's media type.
std::wstring MappedFilterName() {
  ComPtr<IFilterMapper2> mapper;
  mapper.Create(CLSID_FilterMapper2);
  const GUID type[] = {MEDIATYPE_Stream, kTestSubtype};
  ComPtr<IEnumMoniker> monikers;
  // Exact matching leaves out filters registered with wildcard types. The merit asked for equals
  // the test filter's own, so it just qualifies.
  mapper->EnumMatchingFilters(monikers.Put(), 0, TRUE, MERIT_UNLIKELY, TRUE, 1, type, nullptr, nullptr, FALSE, FALSE, 0,
                              nullptr, nullptr, nullptr);
  ComPtr<IMoniker> moniker;
  // No match gives an empty name, which is what the test expects after removal.
  if (!monikers || monikers->Next(1, moniker.Put(), nullptr) != S_OK) return {};
  ComPtr<IPropertyBag> properties;
  moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, properties.PutVoid());
  Variant name;
  properties->Read(L"FriendlyName", &name, nullptr);
  return name.bstrVal;
}

using Server = test::ComTest;

TEST_F(Server, RegistersWithComAndTheFilterMapperRepeatably) {
  const auto has_class_key = [] {
    // With null buffers this asks only whether the value exists as a string. The path spells out
    // `kTestClass` and must change with it.
    return RegGetValueW(HKEY_CLASSES_ROOT, L"CLSID\\{5D0F43A1-77B2-4C1E-9A36-1B60E452C80D}\\InprocServer32",
                        L"ThreadingModel", RRF_RT_REG_SZ, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  };
  for (int round = 0; round < 2; ++round) EXPECT_EQ(RegisterServer(kClasses), S_OK);
  EXPECT_EQ(MappedFilterName(), L"Test sink");
  EXPECT_TRUE(has_class_key());
  // The second round finds nothing left to remove and must succeed all the same.
  for (int round = 0; round < 2; ++round) EXPECT_EQ(UnregisterServer(kClasses), S_OK);
  EXPECT_EQ(MappedFilterName(), L"");
  EXPECT_FALSE(has_class_key());
}

TEST_F(Server, StaysLoadedForLocksAndForAPinThatOutlivesItsFiltersClients) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(GetClassObject(kClasses, CLSID_NULL, IID_IClassFactory, factory.PutVoid()), CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(GetClassObject(kClasses, kTestClass, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPin, filter.PutVoid()), E_NOINTERFACE);
  // An outer object is passed here. COM allows aggregation only when `IUnknown` is asked for.
  EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IBaseFilter, filter.PutVoid()), E_NOINTERFACE);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()), S_OK);
  auto pin = test::PinOf(*filter, PINDIR_INPUT);
  filter.Reset();
  factory.Reset();
  // Filter and factory have no clients left. The pin keeps its filter alive, and with it the
  // server.
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  pin.Reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);

  // The factory is gone before each check, so the lock alone decides. The second round undoes the
  // lock of the first.
  for (const BOOL lock : {TRUE, FALSE}) {
    GetClassObject(kClasses, kTestClass, IID_IClassFactory, factory.PutVoid());
    factory->LockServer(lock);
    factory.Reset();
    EXPECT_EQ(CanUnloadNow(), lock ? S_FALSE : S_OK);
  }
}

}  // namespace
}  // namespace dshow
