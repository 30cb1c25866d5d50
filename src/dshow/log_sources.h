// The module tag and source name under which the base classes log. They are names that logs, and the hosts that read
// them, rely on, not paths of this tree: keep each as it stands when code moves. So are the function names that a log
// line gives as written rather than as `__func__`.
#pragma once

namespace dshow::log_sources {

inline constexpr char kModule[] = "DSHOW";  ///< Also the filter's.
inline constexpr char kGuard[] = "guard";

}  // namespace dshow::log_sources
