// The UTF-8 routines behind the conversion of DVB texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bitstream {

/// Appends one character whose UTF-8 bytes are packed into `packed`, the first one highest.
void AppendPackedUtf8(std::string& text, uint32_t packed);

/// False if the text is malformed.
bool Utf8CountCodePoints(std::string_view utf8, size_t& count);

/// Ends the output with a zero unit. False if the text is malformed or the output does not fit.
bool Utf8ToUtf16(std::string_view utf8, std::span<char16_t> units);

}  // namespace bitstream
