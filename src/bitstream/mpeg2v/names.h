// The display names of MPEG-2 video units, as static texts.
#pragma once

#include <cstdint>

namespace bitstream {

struct mpeg2_unit {
  uint32_t start_code{};
  uint32_t extension_id{};  ///< Counts only under the extension start code.
};

/// "UNKNOWN" for a value that does not fit the field.
const char* mpeg2_startcode_name(uint32_t start_code);
const char* mpeg2_extension_name(uint32_t extension_id);
/// Empty for null.
const char* mpeg2_unit_name(const mpeg2_unit* unit);

}  // namespace bitstream
