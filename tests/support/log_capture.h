// Collects what the code under test logs.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "logging/log.h"
#include "platform/text.h"

namespace test {

/// Takes the place of `g_qlog` while it lives, as a host would.
class LogCapture {
 public:
  LogCapture() : previous_(std::exchange(g_qlog, &Entry)) {
    messages_.clear();
    sources_.clear();
    functions_.clear();
  }
  LogCapture(const LogCapture&) = delete;
  ~LogCapture() { g_qlog = previous_; }

  std::vector<std::string> messages() const {
    std::scoped_lock lock(mutex_);
    return messages_;
  }

  bool Contains(std::string_view text) const {
    return std::ranges::any_of(messages(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
  }

  /// The function named by the first message that contains `text`; empty if there is none.
  std::string FunctionOf(std::string_view text) const { return Of(functions_, text); }
  /// The source file named by the first message that contains `text`; empty if there is none.
  std::string SourceOf(std::string_view text) const { return Of(sources_, text); }

 private:
  static std::string Of(const std::vector<std::string>& column, std::string_view text) {
    std::scoped_lock lock(mutex_);
    for (size_t i = 0; i < messages_.size(); ++i) {
      if (messages_[i].find(text) != std::string::npos) return column[i];
    }
    return {};
  }

  VELUNDA_PRINTF(7, 8)
  static int64_t Entry(int32_t, uint32_t, const char*, const char* source, const char* function, uint32_t,
                       const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::scoped_lock lock(mutex_);
    messages_.push_back(platform::FormatV(format, arguments));
    sources_.emplace_back(source ? source : "");
    functions_.emplace_back(function ? function : "");
    va_end(arguments);
    return 0;
  }

  logging::LogEntry previous_;
  static inline std::mutex mutex_;
  static inline std::vector<std::string> messages_;
  static inline std::vector<std::string> sources_;
  static inline std::vector<std::string> functions_;
};

}  // namespace test
