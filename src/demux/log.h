// The module tags of the core's log lines.
#pragma once

#include "demux/log_sources.h"
#include "logging/log.h"
#include "logging/time_text.h"

/// Both log under the instance number in the caller's `log_context_`.
#define LOG_PUSH(level, ...) QLOG(::logging::level, log_context_, ::DMX::log_sources::kPushModule, __VA_ARGS__)
#define LOG_COMMON(level, ...) QLOG(::logging::level, log_context_, ::DMX::log_sources::kCommonModule, __VA_ARGS__)

/// A reference time or a stream identifier as the argument of a "%s".
#define TIME_TEXT(time) ::logging::TimeToString(time).c_str()
#define ID_TEXT(id) (id).ToString().c_str()
