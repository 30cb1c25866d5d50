// The log writer behind the default entry: its INI configuration, file, rotation, expiry and crash reports.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/line_format.h"
#include "platform/file.h"
#include "platform/periodic_task.h"

struct _EXCEPTION_POINTERS;  // NOLINT(bugprone-reserved-identifier): the Windows API's name

namespace logging {

/// What the configuration file says. A reload starts from these defaults.
struct LogConfig {
  int32_t level = 0;
  std::string log_folder;
  std::string generic_log_folder;
  std::string log_file;
  std::string start_message;
  std::string dump_file;
  std::string path_template;       ///< Composed from the folder and the log file.
  std::string dump_path_template;  ///< Composed from the folder and the dump file.
  bool rotation = false;
  bool copy_to_stdout = false;
  bool colored_stdout = false;
  bool remove_expired_files = false;
  int32_t expiration_days = 0;

  /// The settings that keep their last value when the file no longer names them.
  struct Lasting {
    bool abbreviated_month = false;
    bool skip_repeated = false;
    bool module_listed = false;
    int32_t message_limit_kib = 4;

    bool operator==(const Lasting&) const = default;
  } lasting;

  bool operator==(const LogConfig&) const = default;
};

/// Lines are formatted and written in the caller's thread. A worker reloads the configuration, reopens the file and
/// removes expired ones. One lock guards everything; it is a leaf.
class QLogFile {
 public:
  using Variables = std::map<std::string, std::string, std::less<>>;

  struct Environment {
    std::string module_path;  ///< The configuration files lie beside it.
    std::function<TimePoint()> clock = std::chrono::system_clock::now;
    /// Told the highest level that is written, whenever that may have changed.
    std::function<void(int32_t level)> on_level;
    bool start_worker = true;
  };

  explicit QLogFile(Environment environment);

  /// The module's writer, made on first use. Null if that fails, and once the module is being unloaded.
  static QLogFile* Instance();

  bool IsEnabled(int32_t level) const { return level <= enabled_level_.load(std::memory_order_relaxed); }

  void Write(uint32_t flags, int32_t level, uint32_t context, const char* module, const char* file,
             const char* function, uint32_t line, const char* format, va_list arguments) VELUNDA_PRINTF(9, 0);

  void TruncateFile();

  /// What the worker does each time it wakes.
  void WorkingThread();
  /// Nothing here calls it: the writer's owner may, to stop the worker before the writer goes. Destruction stops it
  /// first anyway, as it is the last member.
  void StopWorker() { worker_.reset(); }

  LogConfig Config() const;

  /// Replaces each "${NAME}" by that variable's value, or by nothing. Values are not expanded again.
  static std::string ExpandTemplate(std::string_view text, const Variables& variables);

  static std::string GetModuleVersion(const void* address);

  // On Windows only. These take no lock, since the thread that crashed may hold it.
  void CrashReport(_EXCEPTION_POINTERS* exception);
  void WriteMinidump(_EXCEPTION_POINTERS* exception);
  static long OnUnhandledException(_EXCEPTION_POINTERS* exception);
  static void OnAbortSignal(int signal_number);

 private:
  static constexpr std::chrono::seconds kReloadInterval{10};

  std::time_t Now() const { return std::chrono::system_clock::to_time_t(environment_.clock()); }

  // log_config.cpp
  void InitConfig();
  /// Returns whether the log file must be reopened.
  bool LoadConfig(std::time_t now);
  bool ReadConfigFile(const std::string& path);
  void OnIniValue(std::string_view section, std::string_view key, std::string_view value);
  void ResetConfig() { config_ = {.lasting = config_.lasting}; }
  void SetDateVariables(std::time_t now);

  // log_file.cpp
  void OpenFile(std::time_t now);
  void CloseFile() { file_.Close(); }
  void CheckRotation(std::time_t now);
  void PublishLevel();
  void WriteRaw(std::string_view bytes) { file_.Write(bytes); }
  void WriteStartMessage() { WriteRaw(ExpandTemplate(config_.start_message, variables_)); }
  /// Counts the line instead of writing it when it equals the one before, time stamps aside.
  bool FoldRepeat(std::string_view line, uint32_t flags);
  void WriteRepeatNotice();

  // log_expiry.cpp
  void RemoveExpiredFiles(const std::string& folder, std::time_t now);

  const Environment environment_;
  std::atomic<int32_t> enabled_level_ = 0;  ///< Not config_.level, which is 0 for a moment during each reload.

  mutable std::mutex mutex_;
  LogConfig config_;
  Variables variables_;
  std::string own_config_path_;
  std::string shared_config_path_;
  bool module_filter_ = false;  ///< The shared file is in use, which applies only to the modules that it lists.
  std::optional<std::time_t> last_check_;

  platform::AppendFile file_;
  std::string file_path_;
  int file_day_ = 0;
  bool disabled_ = false;      ///< No file could be opened; the worker will try again.
  bool newly_opened_ = false;  ///< The worker has not yet looked for expired files.
  bool terminal_ = false;
  bool console_lacks_color_ = false;

  std::vector<char> line_;
  std::string previous_line_;
  size_t repeat_count_ = 0;

  std::optional<platform::PeriodicTask> worker_;  ///< Last, so that it stops first.
};

}  // namespace logging
