// Result codes of the media framework, with their names and descriptions for log lines.
#pragma once

#include <cstdint>

// The codes that this module produces. The table behind GetErrorCodeText knows many more.
inline constexpr uint32_t E_OK = 0;
inline constexpr uint32_t E_ERROR_UNDEFINED = 0x80100000;
inline constexpr uint32_t E_ERROR_NOT_IMPLEMENTED = 0x80100001;
inline constexpr uint32_t E_ERROR_INCORRECT_STATE = 0x80100002;
inline constexpr uint32_t E_ERROR_DATA_NOT_READY = 0x80100003;
inline constexpr uint32_t E_ERROR_BAD_ARG = 0x80200000;
inline constexpr uint32_t E_ERROR_MEMORY = 0x80300001;

namespace logging {

/// The code's description or its name; the empty text for an unknown code.
const char* GetErrorCodeText(uint32_t code, bool description);

}  // namespace logging
