// A module with one parameter of every kind.
#pragma once

#include "dshow/unknown.h"
#include "modconfig/module_config.h"
#include "support/com_values_win32.h"

namespace test {

// SampleParams registers a parameter under each of these ids but kUnknown.
inline constexpr GUID kFlag{1}, kCount{2}, kState{3}, kText{4}, kScratch{5}, kObject{6}, kLong{7}, kUnknown{99};

// Each field is handed to AddParam by name, so a parameter works on this storage and not on one of
// its own. Note that state starts as true here, while its parameter is given false as the last
// argument.
struct SampleSettings {
  bool flag = false;
  uint32_t count = 5;
  bool state = true;
  std::optional<std::wstring> text;
  dshow::Bstr scratch;
  dshow::ComPtr<IUnknown> object;
  int64_t big = 0;
};

class SampleParams : public ModuleConfig::CModuleConfigImpl<SampleSettings> {
 public:
  SampleParams() : CModuleConfigImpl(GUID{42}, 3) {
    using namespace ModuleConfig;
    // Both limit tables are static, so they outlive the constructor whatever a parameter keeps of
    // them. The value 1 appears twice, as "On" and as "Lit", so a lookup by value has two
    // candidates.
    static constexpr CParamLimit kStates[] = {CLimitImpl(0, L"Off"), CLimitImpl(1, L"On"), CLimitImpl(1, L"Lit")};
    static constexpr CParamLimit kCounts[] = {CLimitImpl(5u, L"Five"), CLimitImpl(12u, L"Dozen")};
    AddParam<CParamImpl<bool>>({kFlag, L"flag"}, settings_.flag, false);
    AddParam<CParamImpl<uint32_t>>({.id = kCount, .name = L"count", .valid_values = kCounts}, settings_.count, 5);
    AddParam<CParamImpl<bool>>({.id = kState, .name = L"state", .read_only = true, .valid_values = kStates},
                               settings_.state, false);
    AddParam<CParamStr>({kText, L"text"}, settings_.text, L"start");
    AddParam<CParamStrComBSTR>({.id = kScratch, .name = L"scratch", .persistent = false}, settings_.scratch, L"");
    AddParam<CParamUnk>({kObject, L"object"}, settings_.object);
    AddParam<CParamImpl<int64_t>>({kLong, L"long"}, settings_.big, 0);
  }

  // Must match the 3 passed to the base constructor.
  HRESULT IsCompatibleVersion() override { return version() == 3 ? S_OK : E_FAIL; }
  HRESULT ValidateChanges(int, const GUID*, void*) override {
    if (verdict == E_ABORT) throw std::runtime_error("validation");
    return verdict;
  }

  // EXPECT_EQ records a failed lookup but does not stop, and Pending and Commit go on to
  // dereference the result, so pass them registered ids.
  dshow::ComPtr<IParamConfig> Param(const GUID& id) {
    dshow::ComPtr<IParamConfig> param;
    EXPECT_EQ(GetParamConfig(&id, param.Put()), S_OK);
    return param;
  }

  std::wstring Pending(const GUID& id) {
    dshow::Variant value;
    EXPECT_EQ(Param(id)->GetValue(&value, FALSE), S_OK);
    return TextOf(value);
  }

  // The result is returned unchecked, so that a test can expect a refusal.
  HRESULT Commit(const GUID& id, const VARIANT& value) { return Param(id)->SetValue(&value, TRUE); }

  using CModuleConfigImpl::settings_;
  HRESULT verdict = S_OK;  ///< E_ABORT throws.
};

}  // namespace test

DSHOW_INTERFACE_ID(test::SampleParams, IID_IModuleConfigEx)

namespace test {

using SampleConfig = dshow::Implements<SampleParams>;

}  // namespace test
