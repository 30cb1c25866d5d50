// The mask that has one bit for each kind of table, and tests on it.
#pragma once

#include <cstdint>

namespace bitstream {

inline constexpr uint32_t kTablePat = 0x1;
inline constexpr uint32_t kTableCat = 0x2;
inline constexpr uint32_t kTablePmt = 0x4;
inline constexpr uint32_t kTableTsdt = 0x8;
inline constexpr uint32_t kTableTdt = 0x10;
inline constexpr uint32_t kTableTot = 0x20;
inline constexpr uint32_t kTableBat = 0x80;
inline constexpr uint32_t kTableSat = 0x100;
inline constexpr uint32_t kTableNitActual = 0x200;
inline constexpr uint32_t kTableNitOther = 0x400;
inline constexpr uint32_t kTableSdtActual = 0x800;
inline constexpr uint32_t kTableSdtOther = 0x1000;
inline constexpr uint32_t kTableEitPfActual = 0x2000;
inline constexpr uint32_t kTableEitPfOther = 0x4000;
inline constexpr uint32_t kTableEitScheduleActual = 0x8000;
inline constexpr uint32_t kTableEitScheduleOther = 0x10000;
inline constexpr uint32_t kTableAit = 0x40000;

/// What every transport stream must carry.
inline constexpr uint32_t kMandatoryTables = kTablePat | kTablePmt;

constexpr bool HasTables(uint32_t mask, uint32_t bits) { return (mask & bits) == bits; }

/// For a table that exists for the actual transport stream and for others.
constexpr bool HasTablesOf(uint32_t mask, uint32_t actual_bit, uint32_t other_bit, bool other) {
  return HasTables(mask, other ? other_bit : actual_bit);
}

}  // namespace bitstream
