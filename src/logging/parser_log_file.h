// The writer behind PARSER_LOG: its settings, from the module's INI file or the registry, and its daily file.
#pragma once

#include <array>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "logging/categories.h"
#include "logging/line_format.h"
#include "platform/file.h"

namespace logging {

/// Configured once, at construction. Any thread may log.
class Logging {
 public:
  explicit Logging(const std::string& module_path, std::function<TimePoint()> clock = std::chrono::system_clock::now);

  /// Whether the configuration asks for a file.
  bool IsActive() const { return active_; }

  /// The first category of the mask whose threshold admits the level.
  std::optional<size_t> IsEnabled(uint32_t categories, uint32_t level) const;

  void Log(uint32_t categories, uint32_t level, const wchar_t* format, ...);
  /// The two numbers are not printed.
  // Offered to hosts; nothing here calls it.
  void Log(uint32_t categories, uint32_t level, uint32_t, uint32_t, const wchar_t* format, ...);
  // Offered to hosts; nothing here calls it.
  void Log(uint32_t categories, uint32_t level, const char* format, ...) VELUNDA_PRINTF(4, 5);
  void LogV(uint32_t categories, uint32_t level, const wchar_t* format, va_list arguments);

 private:
  void Init(const std::string& module_path);
  bool ReadIni(const std::string& module_path);
  void ReadRegistry();
  bool OpenDayFile(const std::tm& date);
  void WriteLine(const std::string& message);
  void WriteText(const std::string& text, const std::tm& date);

  const std::function<TimePoint()> clock_;
  std::array<uint32_t, kCategoryNames.size()> thresholds_{};
  bool enable_in_release_ = false;
  std::string log_file_name_;
  std::string base_name_;  ///< The name that could be opened, without its date.
  bool active_ = false;

  std::recursive_mutex mutex_;  ///< Guards the two below.
  platform::AppendFile file_;
  int file_day_ = -1;
};

class LogOutput {
 public:
  /// The module's parser log, made on first use; null once the module is being unloaded.
  static Logging* GetLogging();
};

/// "1h 2m 3.004 sec", without the leading units that are 0.
std::string DurationText(int64_t count, int64_t units_per_second);  // Offered to hosts; nothing here calls it.
std::string ModuleVersionText();                                    // Offered to hosts; nothing here calls it.
std::string OsVersionText();                                        // Offered to hosts; nothing here calls it.

}  // namespace logging
