#include "logging/parser_log_file.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "logging/module_object.h"
#include "platform/ini_file.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/text.h"

namespace logging {
namespace {

constexpr int kNumberedNames = 50;
constexpr size_t kMaxMessageSize = 10240;

const void* AddressInModule() { return reinterpret_cast<const void*>(&LogOutput::GetLogging); }

std::tm LocalTime(TimePoint time) { return platform::LocalTime(std::chrono::system_clock::to_time_t(time)); }

}  // namespace

Logging::Logging(const std::string& module_path, std::function<TimePoint()> clock) : clock_(std::move(clock)) {
  Init(module_path);
}

void Logging::Init(const std::string& module_path) {
  if (!ReadIni(module_path)) ReadRegistry();
  if (std::ranges::max(thresholds_) == 0 || !enable_in_release_ || log_file_name_.empty()) return;

  const std::string process(platform::WithoutExtension(platform::BaseName(platform::ProcessPath())));
  log_file_name_.insert(platform::WithoutExtension(log_file_name_).size(), '_' + process);

  // Another process with the same settings keeps its file locked.
  const std::tm now = LocalTime(clock_());
  base_name_ = log_file_name_;
  active_ = OpenDayFile(now);
  for (int attempt = 0; !active_ && attempt < kNumberedNames; ++attempt) {
    base_name_ = log_file_name_ + std::to_string(attempt);
    active_ = OpenDayFile(now);
  }

  const std::string module = platform::ToAnsi(platform::ToWide(platform::BaseName(module_path)));
  WriteLine(platform::Format("Log of %s at time %d/%d/%d %d:%d:%d\n\t\t", module.c_str(), now.tm_year + 1900,
                             now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec));
}

bool Logging::ReadIni(const std::string& module_path) {
  const std::string_view stem = platform::WithoutExtension(module_path);
  if (stem == module_path) return false;
  return platform::ReadIniFile(std::string(stem) + ".ini",
                               [this](std::string_view section, std::string_view key, std::string_view value) {
                                 if (!platform::EqualsIgnoringCase(section, "Debug")) return;
                                 for (size_t i = 0; i < thresholds_.size(); ++i) {
                                   if (platform::EqualsIgnoringCase(key, kCategoryNames[i]))
                                     thresholds_[i] = std::max(platform::IniNumber(value), 0);
                                 }
                                 if (platform::EqualsIgnoringCase(key, "EnableInRelease"))
                                   enable_in_release_ = platform::IniNumber(value) != 0;
                                 if (platform::EqualsIgnoringCase(key, "LogToFile"))
                                   log_file_name_ = platform::IniText(value);
                               });
}

std::optional<size_t> Logging::IsEnabled(uint32_t categories, uint32_t level) const {
  for (size_t i = 0; level != 0 && i < thresholds_.size(); ++i) {
    if ((categories >> i & 1) && thresholds_[i] >= level) return i;
  }
  return std::nullopt;
}

void Logging::Log(uint32_t categories, uint32_t level, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogV(categories, level, format, arguments);
  va_end(arguments);
}

void Logging::Log(uint32_t categories, uint32_t level, uint32_t, uint32_t, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogV(categories, level, format, arguments);
  va_end(arguments);
}

void Logging::Log(uint32_t categories, uint32_t level, const char* format, ...) {
  if (!active_ || !IsEnabled(categories, level)) return;
  va_list arguments;
  va_start(arguments, format);
  WriteLine(platform::FormatV(format, arguments).substr(0, kMaxMessageSize - 1));
  va_end(arguments);
}

void Logging::LogV(uint32_t categories, uint32_t level, const wchar_t* format, va_list arguments) {
  if (!active_ || !IsEnabled(categories, level)) return;
  std::vector<wchar_t> message(kMaxMessageSize);
  std::vswprintf(message.data(), message.size(), format, arguments);
  message.back() = L'\0';
  WriteLine(platform::ToAnsi(message.data()));
}

void Logging::WriteLine(const std::string& message) {
  std::scoped_lock lock(mutex_);
  const TimePoint now = clock_();
  const std::tm local = LocalTime(now);
  const auto millis = static_cast<int>(now.time_since_epoch() / std::chrono::milliseconds(1) % 1000);
  WriteText(platform::Format("%d %d:%d:%d.%03d  0x%X %s\n", local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                             millis, platform::ThreadId(), message.c_str()),
            local);
}

void Logging::WriteText(const std::string& text, const std::tm& date) {
  if (file_.IsOpen() && date.tm_mday != file_day_) OpenDayFile(date);
  file_.Write(text);
}

bool Logging::OpenDayFile(const std::tm& date) {
  file_day_ = date.tm_mday;
  return file_.Open(base_name_ + platform::Format("_%d%d%d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday));
}

Logging* LogOutput::GetLogging() {
  return ModuleObject<Logging>([] { return Logging(platform::ModulePath(AddressInModule())); });
}

std::string DurationText(int64_t count, int64_t units_per_second) {
  const double total = units_per_second ? static_cast<double>(count) / static_cast<double>(units_per_second) : 0;
  const auto hours = static_cast<int>(std::clamp<double>(total / 3600, INT32_MIN, INT32_MAX));
  const auto minutes = static_cast<int>(std::fmod(total, 3600) / 60);
  const double seconds = std::fmod(total, 60);
  if (hours) return platform::Format("%dh %dm %2.3f sec", hours, minutes, seconds);
  if (minutes) return platform::Format("%dm %2.3f sec", minutes, seconds);
  return platform::Format("%2.3f sec", seconds);
}

std::string ModuleVersionText() { return platform::ModuleVersion(AddressInModule()); }

std::string OsVersionText() {
  const platform::OsVersion os = platform::GetOsVersion();
  return platform::Format("OS version: MajorVersion %u, MinorVersion %u, BuildNumber %u, PlatformId %u, CSDVersion %s",
                          os.major, os.minor, os.build, os.platform_id, os.service_pack.c_str());
}

}  // namespace logging
