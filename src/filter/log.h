// The module tag of the filter's log lines.
#pragma once

#include "dshow/log_sources.h"
#include "filter/log_sources.h"
#include "logging/log.h"

/// Both log under the instance number in the caller's `log_context_`.
#define LOG_DSHOW(level, ...) QLOG(::logging::level, log_context_, ::dshow::log_sources::kModule, __VA_ARGS__)
#define LOG_DSHOW_AT(level, file, function, ...) \
  QLOG_AT(::logging::level, log_context_, ::dshow::log_sources::kModule, file, function, __VA_ARGS__)

/// A GUID as the argument of a "%s".
#define GUID_NAME(guid) ::dshow::GuidName(guid).c_str()
