// The time that a pushed chunk brings for the next frame that a reader delivers.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <optional>

#include "logging/log.h"

namespace bitstream {

/// One time waits at a time: a second that comes before the first was used is logged and dropped.
class PendingTime {
 public:
  /// `kept` is what the reader still holds of an earlier chunk; `log_source` names the reader in the log.
  void Take(int64_t time, int64_t no_time, size_t kept, const char* log_source) {
    if (time == no_time) return;
    if (kept) {
      QLOG_AT(logging::kError, 0, "", log_source, "PutData", "Unfinished frame: buffer size %zu, new timestamp %lld",
              kept, static_cast<long long>(time));
    }
    if (!time_) {
      time_ = time;
    } else {
      QLOG_AT(logging::kError, 0, "", log_source, "PutData", "Unused timestamp %lld", static_cast<long long>(time));
    }
  }

  /// The time for the frame being delivered, which uses it up.
  int64_t Use(int64_t no_time) {
    const int64_t time = time_.value_or(no_time);
    time_.reset();
    return time;
  }

  void Clear() { time_.reset(); }

 private:
  std::optional<int64_t> time_;
};

}  // namespace bitstream
