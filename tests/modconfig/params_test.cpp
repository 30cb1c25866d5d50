/*
 * Exercises a sample configuration and its single parameters through their COM interfaces. A value
 * that is set stays pending beside the current one until it is committed, applied or discarded,
 * and an apply depends on the verdict that the sample is told to give. Changes are reported to a
 * sink that writes down what it hears. Each test starts from a new configuration, but the checks
 * within a test build on one another, so their order matters.
 */
#include <algorithm>

#include "sample_config.h"

namespace test {
namespace {

using dshow::Bstr;
using dshow::Variant;

struct Parameters : testing::Test {
  dshow::ComPtr<SampleConfig> config = dshow::MakeCom<SampleConfig>();
};

/// Notes each report as the ids' first fields.
struct Sink : IModuleConfigSink {
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The sink lives on the test's stack, so the reference counts are constants and no Release may
  // delete it.
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // ApplyChanges is expected to return S_OK although the sink answers with a failure.
  STDMETHODIMP OnParamsChanged(int count, const GUID* ids) override {
    for (const GUID& id : std::span(ids, count)) heard += std::to_string(id.Data1);
    heard += ';';
    return E_FAIL;
  }
  std::string heard;
};

TEST_F(Parameters, ConvertACopyAndRefuseWhatDoesNotFit) {
  // The cases run in order on one configuration, so a refused value leaves what an earlier case
  // stored: 6 for the count is refused and 12 stays. S_OK stands for a value of the parameter's
  // own type, S_FALSE for one that was converted, such as VT_I4 2 to a flag of 1. A null BSTR is
  // accepted for the text and changes nothing.
  const SetCase cases[] = {
      {kFlag, Number(VT_I4, 2), S_FALSE, L"1"},
      {kFlag, Number(VT_BOOL, 0), S_OK, L"0"},
      {kFlag, Number(VT_BOOL, VARIANT_TRUE), S_OK, L"1"},
      {kCount, Variant(L"12"), S_FALSE, L"12"},
      {kCount, Number(VT_UI4, 6), E_INVALIDARG, L"12"},
      {kLong, Number(VT_I8, INT64_MIN + 1), S_OK, L"-9223372036854775807"},
      {kLong, Number(VT_I4, -3), S_FALSE, L"-3"},
      {kLong, Variant(L"many"), DISP_E_TYPEMISMATCH, L"-3"},
      {kState, Number(VT_BOOL, 0), E_ACCESSDENIED, L"1"},
      {kText, Number(VT_I4, 1), S_FALSE, L"1"},
      {kText, Number(VT_NULL, 0), DISP_E_TYPEMISMATCH, L"1"},
      {kText, Variant(L"one"), S_OK, L"one"},
      {kText, Number(VT_BSTR, 0), S_OK, L"one"},
      {kScratch, Variant(L"two"), S_OK, L"two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // A plain VARIANT copies bits only and owns nothing, so it can tell afterwards whether Commit
    // converted the caller's value in place.
    const VARIANT before = c.value;
    EXPECT_EQ(config->Commit(c.id, c.value), c.result);
    EXPECT_EQ(Get(*config, c.id), c.then);
    EXPECT_EQ(Raw(c.value.vt, c.value.llVal), Raw(before.vt, before.llVal));
  }
}

TEST_F(Parameters, NameTheirValues) {
  const auto state = config->Param(kState);
  Variant value;
  Bstr value_name, name;
  BOOL read_only = FALSE, visible = FALSE;
  EXPECT_EQ(state->GetInfo(&value, value_name.Put(), name.Put(), &read_only, &visible), E_NOTIMPL);
  // The outputs are filled although the result is E_NOTIMPL. The boolean comes out as 1, not as
  // VARIANT_TRUE, which is -1.
  EXPECT_EQ(Raw(value.vt, value.boolVal, read_only, visible), Raw(VARTYPE{VT_BOOL}, int16_t{1}, TRUE, TRUE));
  EXPECT_EQ(value_name.view(), L"Lit");
  EXPECT_EQ(name.view(), L"state");

  EXPECT_EQ(state->GetValueByName(L"on", &value), E_UNEXPECTED);
  EXPECT_EQ(state->GetValueByName(L"On", &value), S_OK);
  EXPECT_EQ(Raw(value.vt, value.intVal), Raw(VARTYPE{VT_INT}, 1));
  EXPECT_EQ(config->Param(kFlag)->GetValueName(&value, name.Put()), E_UNEXPECTED);

  int count = 0;
  EXPECT_EQ(state->GetValidValues(&count, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(count, 3);
  for (const int room : {2, 4}) {
    Variant values[4];
    // On entry count tells how much room there is, and it comes back unchanged, even when it is 4
    // and only three values exist. The filled entries are therefore counted by their type.
    EXPECT_EQ(state->GetValidValues(&(count = room), values, nullptr), S_OK);
    EXPECT_EQ(count, room);
    EXPECT_EQ(std::ranges::count(values, VT_INT, [](const Variant& v) { return v.vt; }), std::min(room, 3));
  }
  EXPECT_EQ(config->Param(kFlag)->GetValidValues(&count, nullptr, nullptr), E_UNEXPECTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(config->Param(kText)->GetValidValues(&count, nullptr, nullptr), E_NOTIMPL);
}

TEST_F(Parameters, RefuseNullPointersAndUnknownIds) {
  const auto param = config->Param(kCount);
  Variant value = Number(VT_I4, 1);
  // The whole list is evaluated before the first comparison, so a failure shows the wrong result
  // but not which call gave it.
  for (const HRESULT result : {param->SetValue(nullptr, TRUE),
                               param->GetValue(nullptr, TRUE),
                               param->IsVisible(nullptr),
                               param->GetId(nullptr),
                               param->GetName(nullptr),
                               param->IsReadOnly(nullptr),
                               param->GetDefault(nullptr),
                               param->GetInfo(&value, nullptr, nullptr, nullptr, nullptr),
                               param->GetValidValues(nullptr, nullptr, nullptr),
                               param->GetValueName(&value, nullptr),
                               param->GetValueByName(nullptr, &value),
                               param->QueryInterface(IID_IUnknown, nullptr),
                               config->GetClassID(nullptr),
                               config->Load(nullptr),
                               config->Save(nullptr, TRUE),
                               config->GetSizeMax(nullptr),
                               config->SetValue(nullptr, &value),
                               config->GetValue(&kCount, nullptr),
                               config->GetParamConfig(&kCount, nullptr),
                               config->HasParam(nullptr),
                               config->EnumParamIds(nullptr, nullptr),
                               config->AddNotifySink(nullptr),
                               config->SaveToRegistry(HKEY_CURRENT_USER, nullptr, FALSE)}) {
    EXPECT_EQ(result, E_POINTER);
  }
  EXPECT_EQ(Set(*config, kUnknown, value), E_INVALIDARG);
  EXPECT_EQ(config->GetValue(&kUnknown, &value), E_INVALIDARG);
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(config->HasParam(&kUnknown), S_FALSE);
  // Starts out non-null, to show that the failed call clears it.
  IParamConfig* none = param.get();
  EXPECT_EQ(config->GetParamConfig(&kUnknown, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Parameters, KeepTheirOwnerAndTheirObjectAlive) {
  // The count already includes the fixture's configuration. Later it is one higher, for the object
  // stored last, as the first round's object must be gone. Once the parameter is released,
  // configuration and object go too, which leaves one less than at the start.
  const int objects = dshow::CUnknown::ObjectsActive();
  auto param = config->Param(kObject);
  config.Reset();
  EXPECT_EQ(param.As<IUnknown>().get(), param.get());
  EXPECT_FALSE(param.As<IModuleConfig>());

  for (int round = 0; round < 2; ++round) {
    Variant object = Number(VT_UNKNOWN, 0), stored;
    // The temporary pointer is gone at the end of this statement, so the reference that CopyTo
    // puts into the variant keeps the object alive.
    dshow::MakeCom<SampleConfig>().As<IUnknown>().CopyTo(&object.punkVal);
    EXPECT_EQ(param->SetValue(&object, FALSE), S_OK);
    EXPECT_EQ(param->GetValue(&stored, TRUE), S_OK);
    EXPECT_EQ(stored.punkVal, object.punkVal);
  }
  EXPECT_EQ(dshow::CUnknown::ObjectsActive(), objects + 1);
  param.Reset();
  EXPECT_EQ(dshow::CUnknown::ObjectsActive(), objects - 1);
}

TEST_F(Parameters, ArePendingUntilDiscardedOrReset) {
  Set(*config, kCount, Number(VT_UI4, 12));
  Set(*config, kText, Variant(L"draft"));
  // Two texts joined: 12 is pending while the current value is still 5.
  EXPECT_EQ(config->Pending(kCount) + Get(*config, kCount), L"125");
  EXPECT_EQ(config->Pending(kState), L"1");
  EXPECT_EQ(config->DiscardChanges(), S_OK);
  EXPECT_EQ(config->Pending(kCount), L"5");
  // Discarding goes back to the current text, which is still empty here; ResetToDefaults then
  // makes the default pending.
  EXPECT_EQ(config->Pending(kText), L"");
  EXPECT_EQ(config->ResetToDefaults(), S_OK);
  EXPECT_EQ(config->Pending(kText), L"start");
}

TEST_F(Parameters, AreReportedOnceAccepted) {
  Sink sink;
  config->AddNotifySink(&sink);
  Set(*config, kLong, Number(VT_I8, 1));
  config->Param(kFlag)->SetVisible(FALSE);

  config->verdict = E_INVALIDARG;
  EXPECT_EQ(config->ApplyChanges(nullptr), E_INVALIDARG);
  EXPECT_EQ(config->Commit(kText, Variant(L"kept")), E_INVALIDARG);
  EXPECT_EQ(Get(*config, kText), L"kept");
  config->verdict = E_ABORT;
  // A verdict of E_INVALIDARG is passed on as it is, whereas E_ABORT comes back as E_UNEXPECTED.
  EXPECT_EQ(config->ApplyChanges(nullptr), E_UNEXPECTED);

  config->verdict = S_OK;
  EXPECT_EQ(config->ApplyChanges(nullptr), S_OK);
  EXPECT_EQ(config->ApplyChanges(nullptr), S_OK);
  config->AddNotifySink(&sink);
  config->RemoveNotifySink(&sink);
  config->ApplyChanges(nullptr);
  // Each report closes with a semicolon, so the sink was called twice although ApplyChanges ran
  // five times.
  EXPECT_EQ(sink.heard, "137;3;");
}

}  // namespace
}  // namespace test
