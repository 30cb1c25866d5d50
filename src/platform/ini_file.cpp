/*
 * Interprets the raw text of INI values.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

int32_t IniNumber(std::string_view value) {
  // The copy supplies the terminator that strtoll needs. 3000000000 is clamped to 2147483647.
  return static_cast<int32_t>(
      std::clamp<int64_t>(std::strtoll(std::string(value).c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
}

std::string IniText(std::string_view value) {
  // A lone quote is removed here, which leaves nothing for the second test.
  if (value.starts_with('"')) value.remove_prefix(1);
  if (value.ends_with('"')) value.remove_suffix(1);
  return std::string(value);
}

}  // namespace platform
