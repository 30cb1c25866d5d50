// Keeps C++ exceptions from crossing a COM entry.
#pragma once

#include "dshow/interfaces.h"

namespace dshow {
namespace detail {

HRESULT ReportCurrentException(const char* function) noexcept;

}  // namespace detail

/// Returns the result of `body`. An exception is logged and becomes E_OUTOFMEMORY or E_UNEXPECTED:
///   return Guard([&] { names_.push_back(name); return S_OK; });
template <class Body>
HRESULT Guard(Body&& body, const char* function = __builtin_FUNCTION()) noexcept {
  try {
    return body();
  } catch (...) {
    return detail::ReportCurrentException(function);
  }
}

}  // namespace dshow
