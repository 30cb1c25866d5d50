/*
 * Turns raw counts into readable times, and typed seconds back into latency units.
 */
#include "filter/settings_rows.h"

#include <cinttypes>

#include "platform/text.h"

namespace PROP {
namespace {

// 30 ms is 3 hundredths of a second, so 50 units make 50 * 3 / 100 = 1.5 seconds.
constexpr int kHundredthsPerLatencyUnit = 3;

}  // namespace

std::wstring FormatTime(int64_t value, int64_t units_per_second) {
  const int64_t minute = 60 * units_per_second;
  const int64_t hours = value / (60 * minute);
  // For 5461 seconds, 91 whole minutes leave 31 beyond the hour: "1h 31m 1.000 sec".
  const auto minutes = static_cast<int>(value / minute % 60);
  const double seconds = static_cast<double>(value % minute) / static_cast<double>(units_per_second);
  std::string text = platform::Format("%.3f sec", seconds);
  if (hours != 0) {
    text.insert(0, platform::Format("%" PRId64 "h %02dm ", hours, minutes));
  } else if (minutes != 0) {
    text.insert(0, platform::Format("%d m ", minutes));
  }
  return platform::ToWide(text);
}

std::wstring PropPageDataLatency::GetText() const {
  return platform::ToWide(platform::Format("%f", field_ * double{kHundredthsPerLatencyUnit} / 100));
}

void PropPageDataLatency::SetText(const wchar_t* text) {
  wchar_t* end = nullptr;
  const auto seconds = static_cast<float>(std::wcstod(text, &end));
  // 1.5 seconds gives 50 units; 1 second gives 33.3, cut to 33. Text without a number leaves the
  // field unchanged.
  const float units = seconds * 100 / kHundredthsPerLatencyUnit;
  // Written so that NaN fails.
  if (end != text && units >= 0 && units < 0x1p32f) field_ = static_cast<uint32_t>(units);
}

}  // namespace PROP
