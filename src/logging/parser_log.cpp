#include "logging/parser_log.h"

namespace logging {

std::atomic<bool> detail::g_parser_log_off{true};

void detail::WriteParserLog(uint32_t, uint32_t, const wchar_t*, ...) {}

}  // namespace logging
