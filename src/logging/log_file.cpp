#include "logging/log_file.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/system.h"

namespace logging {
namespace {

constexpr int kFileNumbers = 128;
constexpr size_t kTimeStampSize = sizeof "2000-01-01 00:00:00.000000" - 1;

void PrintToStdout(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

struct RepeatNotice {
  RepeatNotice(size_t count, char ending) {
    std::snprintf(text, sizeof text, "    Last message repeated %zu times%c", count, ending);
  }
  char text[64];
};

}  // namespace

QLogFile::QLogFile(Environment environment) : environment_(std::move(environment)) {
  std::scoped_lock lock(mutex_);
  variables_["MODULE_VERSION"] = GetModuleVersion(reinterpret_cast<const void*>(&Instance));
  InitConfig();
  line_.resize(config_.lasting.message_limit_kib * size_t{1024});
  previous_line_.reserve(line_.size());
  OpenFile(Now());
  if (environment_.start_worker)
    worker_.emplace("QLogFile::WorkingThread", kReloadInterval, [this] { WorkingThread(); });

  if (config_.copy_to_stdout && config_.level != 0 && !platform::AttachParentConsole(config_.colored_stdout)) {
    console_lacks_color_ = true;
  }
  terminal_ = platform::StdoutIsTerminal();
  PublishLevel();
}

std::string QLogFile::GetModuleVersion(const void* address) { return platform::ModuleVersion(address); }

void QLogFile::Write(uint32_t flags, int32_t level, uint32_t context, const char* module, const char* file,
                     const char* function, uint32_t line, const char* format, va_list arguments) {
  if (!IsEnabled(level)) return;
  std::scoped_lock lock(mutex_);
  if (!IsEnabled(level)) return;
  const TimePoint now = environment_.clock();
  CheckRotation(std::chrono::system_clock::to_time_t(now));
  if (!file_.IsOpen()) return;

  if (config_.lasting.abbreviated_month) flags |= kPrefixMonthName;
  const auto format_line = [&](bool color, va_list original) {
    va_list copy;
    va_copy(copy, original);
    const size_t size = QLogFormatLine(line_.data(), line_.size(), flags, level, context, module, file, function, line,
                                       format, copy, color, now);
    va_end(copy);
    return std::string_view(line_.data(), size);
  };

  const std::string_view text = format_line(false, arguments);
  if (config_.lasting.skip_repeated && FoldRepeat(text, flags)) return;
  WriteRepeatNotice();
  WriteRaw(text);
  if (config_.copy_to_stdout) {
    if (config_.colored_stdout && terminal_ && !console_lacks_color_) format_line(true, arguments);
    PrintToStdout(line_.data());
  }
}

bool QLogFile::FoldRepeat(std::string_view line, uint32_t flags) {
  if (flags & (kPrefixDate | kPrefixTime)) {
    line.remove_prefix(std::min(line.size(), kTimeStampSize + (flags & kPrefixMonthName ? 1 : 0)));
  }
  if (line != previous_line_) {
    previous_line_ = line;
    return false;
  }
  ++repeat_count_;
  if (config_.copy_to_stdout && terminal_) PrintToStdout(RepeatNotice(repeat_count_, '\r').text);
  return true;
}

void QLogFile::WriteRepeatNotice() {
  if (repeat_count_ == 0) return;
  const RepeatNotice notice(repeat_count_, '\n');
  WriteRaw(notice.text);
  if (config_.copy_to_stdout && terminal_) PrintToStdout(notice.text);
  repeat_count_ = 0;
}

void QLogFile::CheckRotation(std::time_t now) {
  if (!config_.rotation || platform::LocalTime(now).tm_mday == file_day_) return;
  OpenFile(now);
  PublishLevel();
}

void QLogFile::OpenFile(std::time_t now) {
  CloseFile();
  if (config_.level == 0) return;
  SetDateVariables(now);
  // Another process that logs under the same name keeps its file locked, and we move on to the next number.
  for (int number = 0; number < kFileNumbers && !file_.IsOpen(); ++number) {
    variables_["FILE_NUMBER"] = std::to_string(number);
    file_path_ = ExpandTemplate(config_.path_template, variables_);
    platform::CreateParentFolders(file_path_);
    file_.Open(file_path_);
  }
  disabled_ = !file_.IsOpen();
  file_day_ = disabled_ ? 0 : platform::LocalTime(now).tm_mday;
  if (disabled_) return;
  WriteStartMessage();
  newly_opened_ = true;
}

void QLogFile::PublishLevel() {
  enabled_level_ = disabled_ ? INT32_MIN : config_.level;
  if (environment_.on_level) environment_.on_level(enabled_level_);
}

void QLogFile::TruncateFile() {
  std::scoped_lock lock(mutex_);
  file_.Truncate();
}

void QLogFile::WorkingThread() try {
  std::unique_lock lock(mutex_);
  const std::time_t now = Now();
  if (LoadConfig(now) || !file_.IsOpen()) {
    disabled_ = false;
    OpenFile(now);
  }
  PublishLevel();

  if (std::exchange(newly_opened_, false) && config_.remove_expired_files && config_.expiration_days > 0) {
    const std::string folder = config_.log_folder;
    lock.unlock();
    RemoveExpiredFiles(folder, now);
  }
} catch (const std::exception&) {
  // Out of memory, most likely. The next round tries again.
}

}  // namespace logging
