#include "logging/log.h"

#include "logging/log_file.h"
#include "logging/module_object.h"
#include "platform/system.h"

logging::LogEntry g_qlog = logging::QLogDefaultEntry;

namespace logging {

// All null until the first call has made the writer, and with it read the configuration.
std::array<std::atomic<void (*)()>, kVerbose + 1> detail::g_deaf_entry{};

namespace {

void MuteLevelsAbove(int32_t enabled_level) {
  for (int32_t level = kError; level <= kVerbose; ++level) {
    detail::g_deaf_entry[level] = level > enabled_level ? reinterpret_cast<void (*)()>(QLogDefaultEntry) : nullptr;
  }
}

}  // namespace

QLogFile* QLogFile::Instance() {
  return ModuleObject<QLogFile>([] {
    return QLogFile({.module_path = platform::ModulePath(reinterpret_cast<const void*>(QLogDefaultEntry)),
                     .on_level = MuteLevelsAbove});
  });
}

int64_t QLogDefaultEntry(int32_t level, uint32_t context, const char* module, const char* file, const char* function,
                         uint32_t line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  QLogDefaultEntryV(level, context, module, file, function, line, format, arguments);
  va_end(arguments);
  return 0;
}

int64_t QLogDefaultEntryV(int32_t level, uint32_t context, const char* module, const char* file, const char* function,
                          uint32_t line, const char* format, va_list arguments) {
  try {
    if (QLogFile* log = QLogFile::Instance())
      log->Write(kDefaultPrefix, level, context, module, file, function, line, format, arguments);
  } catch (const std::exception&) {
    // A log call never fails towards its caller.
  }
  return 0;
}

}  // namespace logging
