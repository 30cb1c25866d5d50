/*
 * Splits 33-bit and 27 MHz time values into their wire fields and joins them again. Visiting
 * passes see a single number; the others work through a local `parts` pass on the same context,
 * whose result is handed to the caller's pass at the end.
 */
#include "bitstream/mpeg2s/packets/time_fields.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {
namespace {}  // namespace

void pts_dts_OP(Pass& s, const char* name, uint64_t& value) {
  if (s.visiting() || !s.ok()) return s.Bits(33, name, value);
  Pass parts(s.kind(), s.context());
  parts.LogAs(log_sources::kMpeg2sHeaders, "pts_dts_OP_READ");
  uint64_t joined = 0;
  for (const unsigned shift : {30, 15, 0}) {
    uint64_t part = value >> shift;
    parts.Bits(shift == 30 ? 3 : 15, name, part);
    parts.RequireEq("reserved", parts.Reserved(1), "ones", 1);
    joined |= part << shift;
  }
  if (parts.reading() && parts.ok()) value = joined;
  s.Fail(parts.result());
}

void PCR_OP(Pass& s, const char* name, uint64_t& value, bool escr) {
  if (s.visiting() || !s.ok()) return s.Bits(42, name, value);
  Pass parts(s.kind(), s.context());
  parts.LogAs(log_sources::kMpeg2sHeaders, "PCR_OP_READ");
  // A value of 1000 gives base 3 and extension 100, and 3 * 300 + 100 restores it.
  uint64_t base = value / kTicksPerBase;
  uint64_t PCR_ext = value % kTicksPerBase;
  if (escr) {
    pts_dts_OP(parts, name, base);
  } else {
    parts.Bits(33, name, base);
    parts.Reserved(6);
  }
  parts.Bits(9, FIELD(PCR_ext));
  if (escr) parts.Reserved(1);
  parts.RequireLt(FIELD(PCR_ext), "300", kTicksPerBase);
  if (parts.reading() && parts.ok()) value = base * kTicksPerBase + PCR_ext;
  s.Fail(parts.result());
}

}  // namespace bitstream
