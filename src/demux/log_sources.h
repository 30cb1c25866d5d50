// The module tags and source names under which the core logs where they do not follow the calling file. They are names
// that logs, and the hosts that read them, rely on, not paths of this tree: keep each as it stands when code moves. So
// are the function names that a log line gives as written rather than as `__func__` (`"DBG_LOG"`).
#pragma once

namespace DMX::log_sources {

inline constexpr char kPushModule[] = "PUSH";      ///< The push core.
inline constexpr char kCommonModule[] = "COMMON";  ///< The common core: stream objects and time supervision.

inline constexpr char kSettings[] = "QConfig";
inline constexpr char kStreamManager[] = "StreamManager";
inline constexpr char kStreamSupervisor[] = "stream_supervisor";
inline constexpr char kScte35Processor[] = "Scte35Processor";

}  // namespace DMX::log_sources
