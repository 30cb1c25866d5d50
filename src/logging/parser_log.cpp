#include "logging/parser_log.h"

#include "logging/parser_log_file.h"

namespace logging {

std::atomic<bool> detail::g_parser_log_off{false};

void detail::WriteParserLog(uint32_t categories, uint32_t level, const wchar_t* format, ...) {
  Logging* log = LogOutput::GetLogging();
  if (!log) return;
  if (!log->IsActive()) {
    g_parser_log_off = true;
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  log->LogV(categories, level, format, arguments);
  va_end(arguments);
}

}  // namespace logging
