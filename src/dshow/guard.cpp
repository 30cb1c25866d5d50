#include "dshow/guard.h"

#include <new>

#include "dshow/log_sources.h"
#include "logging/log.h"

namespace dshow::detail {

HRESULT ReportCurrentException(const char* function) noexcept {
  QLOG_AT(logging::kError, 0, log_sources::kModule, log_sources::kGuard, function, "exception");
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace dshow::detail
