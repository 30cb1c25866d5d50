// Tests on a mask that has one bit for each kind of table.
#pragma once

#include <cstdint>

namespace bitstream {

constexpr bool HasTables(uint32_t mask, uint32_t bits) { return (mask & bits) == bits; }

/// For a table that exists for the actual transport stream and for others.
constexpr bool HasTablesOf(uint32_t mask, uint32_t actual_bit, uint32_t other_bit, bool other) {
  return HasTables(mask, other ? other_bit : actual_bit);
}

}  // namespace bitstream
