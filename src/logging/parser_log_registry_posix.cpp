#include "logging/parser_log_file.h"

namespace logging {

// Without a registry, the INI file is the only source of settings.
void Logging::ReadRegistry() {}

}  // namespace logging
