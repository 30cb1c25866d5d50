// Text formatting, and conversion between UTF-8 and the system's wide characters.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/compiler.h"

namespace platform {

/// What printf would print.
std::string Format(const char* format, ...) VELUNDA_PRINTF(1, 2);
std::string FormatV(const char* format, va_list arguments) VELUNDA_PRINTF(1, 0);

/// Wide text is UTF-16 on Windows and UTF-32 elsewhere. Malformed input becomes U+FFFD.
std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);

void AppendUtf8(std::string& text, char32_t code_point);

/// Removes the first character from `utf8`, which is not empty, and returns it; U+FFFD if it is malformed.
char32_t TakeCodePoint(std::string_view& utf8);

/// Compares without regard to the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
