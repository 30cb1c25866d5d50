// Removes old log files: those, and only those, that the path template could have named.
#include <regex>

#include "logging/log_file.h"
#include "platform/path.h"

namespace logging {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

/// The variables whose values differ from one log file to the next.
constexpr std::pair<const char*, const char*> kWildcards[] = {
    {"PID", "[0-9]+"},
    {"FILE_NUMBER", "[0-9]+"},
    {"DATE_MON", "20[1-9][0-9]-[A-Z][A-Z][A-Z]-[0-3][0-9]"},
    {"DATE", "20[1-9][0-9]-[0-1][0-9]-[0-3][0-9]"},
};

std::string FilePattern(const std::string& path_template, QLogFile::Variables variables) {
  // Control characters, which no path holds, stand in for the wildcards until the rest has been escaped.
  char mark = 0;
  for (const auto& [name, pattern] : kWildcards) variables[name] = mark++;

  constexpr std::string_view kSpecial = R"(^$.*+?()[]{}|)";
  std::string pattern;
  for (const char c : platform::NormalizeSlashes(QLogFile::ExpandTemplate(path_template, variables))) {
    if (const size_t index = static_cast<unsigned char>(c); index < std::size(kWildcards)) {
      pattern += kWildcards[index].second;
      continue;
    }
    if (kSpecial.find(c) != kSpecial.npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

struct ExpiryRule {
  std::regex pattern;
  std::string file_in_use;
  std::time_t newest_expired;
};

void RemoveBelow(const std::string& folder, const ExpiryRule& rule) {
  using Kind = platform::FolderEntry::Kind;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    const std::string path = folder + '/' + entry.name;
    if (entry.kind == Kind::kFolder) RemoveBelow(path, rule);
    if (entry.kind != Kind::kFile || !entry.modified || *entry.modified > rule.newest_expired) continue;
    const std::string normalized = platform::NormalizeSlashes(path);
    if (normalized != rule.file_in_use && std::regex_match(normalized, rule.pattern)) platform::RemoveFile(path);
  }
}

}  // namespace

void QLogFile::RemoveExpiredFiles(const std::string& folder, std::time_t now) {
  std::unique_lock lock(mutex_);
  const ExpiryRule rule{std::regex(FilePattern(config_.path_template, variables_)),
                        platform::NormalizeSlashes(file_path_), now - config_.expiration_days * kSecondsPerDay};
  lock.unlock();  // The walk can take long.
  RemoveBelow(folder, rule);
}

}  // namespace logging
