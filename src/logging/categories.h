// The names of the parser log's categories, which the main log's configuration knows too.
#pragma once

#include <array>

namespace logging {

/// In the order of their bits in a category mask.
inline constexpr std::array kCategoryNames = {"TIMING",  "TRACE",   "MEMORY",  "LOCKING", "ERROR",
                                              "CUSTOM1", "CUSTOM2", "CUSTOM3", "CUSTOM4", "CUSTOM5"};

}  // namespace logging
