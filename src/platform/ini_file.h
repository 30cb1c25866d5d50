// Reads an INI file: through inih where it is installed, else through Windows' private-profile calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using IniHandler = std::function<void(std::string_view section, std::string_view key, std::string_view value)>;

/// Passes each key to `handler` in file order, as UTF-8, without surrounding blanks but with any quotes. Comments
/// and malformed lines are skipped. Fails only when the file cannot be opened.
bool ReadIniFile(const std::string& path, const IniHandler& handler);

/// The decimal number that a value starts with, saturated; 0 when there is none.
int32_t IniNumber(std::string_view value);

/// Removes one leading and one trailing double quote.
std::string IniText(std::string_view value);

}  // namespace platform
