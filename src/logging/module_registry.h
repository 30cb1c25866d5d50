// A process-wide list that gives each registered owner and name a number.
#pragma once

#include <cstdint>
#include <string_view>

namespace logging {

/// Returns the entry's number; they count up from 1. Keeps the first 1023 bytes of the name.
uint32_t QLogRegisterModule(const void* owner, std::string_view name);  // Offered to hosts; nothing here calls it.
void QLogUnregisterModule(uint32_t number);                             // Offered to hosts; nothing here calls it.

}  // namespace logging
