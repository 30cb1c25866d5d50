// The log writer's configuration: which file is read, its keys, and the variables of its templates.
#include <algorithm>
#include <cstdlib>

#include "logging/categories.h"
#include "logging/log.h"
#include "logging/log_file.h"
#include "platform/ini_file.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/text.h"

namespace logging {
namespace {

constexpr int32_t kMaxMessageLimitKib = 1024;

constexpr std::pair<std::string_view, std::string LogConfig::*> kTextKeys[] = {
    {"LogDir", &LogConfig::generic_log_folder},  {"LogDirWindows", &LogConfig::log_folder},
    {"LogDirWinows", &LogConfig::log_folder},    {"LogFile", &LogConfig::log_file},
    {"DumpFile", &LogConfig::dump_file},         {"StartupMessage", &LogConfig::start_message},
    {"StartMessage", &LogConfig::start_message},
};

constexpr std::pair<std::string_view, void (*)(LogConfig&, int32_t)> kNumberKeys[] = {
    {"LogLevel", [](LogConfig& c, int32_t n) { c.level = n; }},
    {"LogToStdOut", [](LogConfig& c, int32_t n) { c.copy_to_stdout = n != 0; }},
    {"ColoredStdOut", [](LogConfig& c, int32_t n) { c.colored_stdout = n != 0; }},
    {"Rotation", [](LogConfig& c, int32_t n) { c.rotation = n != 0; }},
    {"RemoveExpiredFiles", [](LogConfig& c, int32_t n) { c.remove_expired_files = n != 0; }},
    {"ExpirationTimeout", [](LogConfig& c, int32_t n) { c.expiration_days = n; }},
    {"AbbreviatedMonth", [](LogConfig& c, int32_t n) { c.lasting.abbreviated_month = n != 0; }},
    {"SkipRepeated", [](LogConfig& c, int32_t n) { c.lasting.skip_repeated = n != 0; }},
    {"MessageSizeLimitKB",
     [](LogConfig& c, int32_t n) { c.lasting.message_limit_kib = std::clamp(n, 1, kMaxMessageLimitKib); }},
};

bool ListHolds(std::string_view comma_list, const std::string& item) {
  return (',' + std::string(comma_list) + ',').find(',' + item + ',') != std::string::npos;
}

void ComposePaths(LogConfig& config) {
  if (config.log_folder.empty()) config.log_folder = config.generic_log_folder;
  config.path_template = (config.log_folder.empty() ? "." : config.log_folder) + '/' + config.log_file;
  std::ranges::replace(config.path_template, '\\', '/');
  if (!platform::IsAbsolutePath(config.path_template)) {
    config.log_folder = platform::CurrentFolder() + '/' + config.log_folder;
    config.path_template = config.log_folder + '/' + platform::SplitPath(config.path_template).name;
  }
  if (!config.dump_file.empty()) {
    const bool absolute = platform::IsAbsolutePath(config.dump_file);
    config.dump_path_template = absolute ? config.dump_file : config.log_folder + '/' + config.dump_file;
  }
}

}  // namespace

void QLogFile::InitConfig() {
  const std::string process_path = platform::ProcessPath();
  const std::string_view process = platform::BaseName(process_path);
  const std::string_view module = platform::BaseName(environment_.module_path);
  variables_["NEWLINE"] = "\n";
  variables_["MODULE_NAME_EX"] = module;
  variables_["MODULE_NAME"] = platform::WithoutExtension(module);
  variables_["PROCESS_NAME_EX"] = process;
  variables_["PROCESS_NAME"] = platform::WithoutExtension(process);
  variables_["PID"] = std::to_string(platform::ProcessId());
  variables_["OS_NAME"] = platform::OsName();
  variables_["OS_RELEASE"] = platform::OsRelease();

  // The path is used as it is: collapsing its slashes would break a \\server\share path.
  const std::string folder = platform::SplitPath(environment_.module_path).folder;
  shared_config_path_ = folder + "/logfile.ini";
  own_config_path_ = folder + '/' + variables_["MODULE_NAME"] + ".ini";
  LoadConfig(Now());
}

bool QLogFile::LoadConfig(std::time_t now) {
  // A clock that was set back counts as time that has passed.
  if (last_check_ && std::abs(now - *last_check_) < kReloadInterval.count()) return false;
  last_check_ = now;

  module_filter_ = !platform::FileExists(own_config_path_);
  const std::string previous = config_.path_template;
  return !ReadConfigFile(module_filter_ ? shared_config_path_ : own_config_path_) || config_.path_template != previous;
}

bool QLogFile::ReadConfigFile(const std::string& path) {
  ResetConfig();
  if (!platform::ReadIniFile(path, std::bind_front(&QLogFile::OnIniValue, this))) return false;
  if (module_filter_ && !config_.lasting.module_listed) {
    ResetConfig();
  } else {
    ComposePaths(config_);
  }
  return true;
}

void QLogFile::OnIniValue(std::string_view section, std::string_view key, std::string_view value) {
  if (!platform::EqualsIgnoringCase(section, "DEBUG")) return;
  const auto is = [key](std::string_view name) { return platform::EqualsIgnoringCase(key, name); };

  for (const auto& [name, member] : kTextKeys) {
    if (is(name)) config_.*member = platform::IniText(value);
  }
  for (const auto& [name, assign] : kNumberKeys) {
    if (is(name)) assign(config_, platform::IniNumber(value));
  }
  if (is("LogToFileWinows")) {
    const auto [folder, name] = platform::SplitPath(platform::IniText(value));
    if (!folder.empty()) config_.log_folder = folder;
    config_.log_file = name;
  } else if (is("Modules") && module_filter_) {
    config_.lasting.module_listed = ListHolds(value, variables_["MODULE_NAME"]);
  } else if (std::ranges::any_of(kCategoryNames, is)) {
    config_.level = std::min<int32_t>(std::max(config_.level, platform::IniNumber(value)), kDebug);
  }
}

void QLogFile::SetDateVariables(std::time_t now) {
  const std::tm date = platform::LocalTime(now);
  variables_["DATE"] = platform::Format("%04d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
  variables_["DATE_MON"] = platform::Format("%04d-%s-%02d", date.tm_year + 1900, MonthName(date), date.tm_mday);
}

std::string QLogFile::ExpandTemplate(std::string_view text, const Variables& variables) {
  std::string expanded;
  for (;;) {
    const size_t open = text.find("${");
    const size_t close = text.find('}', open);
    if (close == text.npos) return expanded.append(text);
    const std::string_view name = text.substr(open + 2, close - open - 2);
    expanded += text.substr(0, name.empty() ? close + 1 : open);
    if (const auto found = variables.find(name); found != variables.end()) expanded += found->second;
    text.remove_prefix(close + 1);
  }
}

LogConfig QLogFile::Config() const {
  std::scoped_lock lock(mutex_);
  return config_;
}

}  // namespace logging
