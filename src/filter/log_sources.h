// The source names under which the filter logs where they do not follow the calling file. They are names that logs,
// and the hosts that read them, rely on, not paths of this tree: keep each as it stands when code moves. So are the
// function names that a log line gives as written rather than as `__func__` (`"ReceiveData"`). The module tag is the
// base classes' (dshow/log_sources.h).
#pragma once

namespace DMX::log_sources {

inline constexpr char kDemuxerFilter[] = "DemuxerFilter.cpp";
inline constexpr char kInputType[] = "Filter.cpp";
inline constexpr char kDemuxerPinInput[] = "DemuxerPinInput.cpp";
inline constexpr char kDemuxerPinOutput[] = "DemuxerPinOutput.cpp";
inline constexpr char kAllocator[] = "alloc.cpp";

}  // namespace DMX::log_sources
