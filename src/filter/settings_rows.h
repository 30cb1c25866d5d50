// The rows of the Settings page that show their numbers as times.
#pragma once

#include "modconfig/row_data.h"

namespace PROP {

/// "1h 00m 0.000 sec", "1 m 30.000 sec" or "1.500 sec".
std::wstring FormatTime(int64_t value, int64_t units_per_second);

/// A count of 30 ms, shown and edited in seconds.
class PropPageDataLatency final : public PropPageData<uint32_t> {
 public:
  using PropPageData::PropPageData;

  std::wstring GetText() const override;
  std::wstring GetValueText() const override { return GetText() + L" sec"; }
  void SetText(const wchar_t* text) override;
};

/// A time in 100 ns units.
class PropPageDataDelta final : public PropPageData<int64_t> {
 public:
  using PropPageData::PropPageData;

  std::wstring GetValueText() const override { return FormatTime(field_, 10'000'000); }
};

}  // namespace PROP
