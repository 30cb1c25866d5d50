// COM's per-thread initialisation.
#pragma once

#include <objbase.h>

namespace dshow {

/// Lets this thread use COM while it lives. A thread that already has an apartment keeps it.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  const bool entered_;
};

}  // namespace dshow
