#include "bitstream/dv/packs.h"

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"

namespace bitstream {
namespace {

constexpr unsigned kPackSize = 5;

/// Read: byte PC`index` of the pack at the cursor.
uint8_t PeekPackByte(const Pass& s, unsigned index) {
  return static_cast<uint8_t>(PeekBits(s.context(), 8 * (index + 1)));
}

/// JSON does not carry the layout, but it has `full_only_field` only in the full one.
void LayoutFromJson(const Pass& s, const char* full_only_field, uint32_t& layout) {
  if (!s.reading_json()) return;
  if (JsonHasMember(s.context(), full_only_field)) layout = kDvFullLayout;
  if (layout == 0) layout = kDvReducedLayout;
}

}  // namespace

void DvPack::Syntax(Pass& s) {
  s.LogAs(log_sources::kDvHeaders);
  s.Bits(8, FIELD(pack_header));
}

void NoInfoPack::Syntax(Pass& s) {
  DvPack::Syntax(s);
  s.Stuffing(kPackSize - 1);
}

void VideoSourcePack::Syntax(Pass& s) {
  if (s.reading() && s.ok()) {
    constexpr uint8_t kHighDefinition = 0x10;  // In STYPE.
    const bool reduced = (PeekPackByte(s, 3) & kHighDefinition) && PeekPackByte(s, 4) == 0x7F;
    layout = reduced ? kDvReducedLayout : kDvFullLayout;
  }
  LayoutFromJson(s, "VISC", layout);
  DvPack::Syntax(s);
  s.RequireEq(FIELD(pack_header), FIELD(DV_PACK_HEADER_VS));
  s.Reserved(8);
  if (layout == kDvFullLayout) {
    s.Bits(1, FIELD(BW));
    s.Bits(1, FIELD(EN));
    s.Bits(2, FIELD(CLF));
  } else {
    s.Reserved(4);
  }
  s.Reserved(4 + 2);
  s.Bits(1, FIELD(_50_60));
  s.Bits(5, FIELD(STYPE));
  if (layout == kDvFullLayout) {
    s.Bits(8, FIELD(VISC));
  } else {
    s.Reserved(8, 0x7F);
  }
}

void VideoSourceControlPack::Syntax(Pass& s) {
  if (s.reading() && s.ok()) layout = (PeekPackByte(s, 1) & 0x30) == 0x30 ? kDvReducedLayout : kDvFullLayout;
  LayoutFromJson(s, "IL", layout);
  DvPack::Syntax(s);
  s.RequireEq(FIELD(pack_header), FIELD(DV_PACK_HEADER_VSC));
  s.Bits(2, FIELD(CGMS));
  if (layout == kDvReducedLayout) {
    s.Reserved(2);
  } else {
    s.RequireEq("reserved", s.Reserved(2, 0), FIELD(0));
  }
  s.Reserved(4 + 2);
  s.RequireEq("reserved", s.Reserved(2, 0), FIELD(0));
  s.Reserved(1);
  s.Bits(3, FIELD(DISP));
  s.Bits(1, FIELD(FF));
  s.Bits(1, FIELD(FS));
  s.Bits(1, FIELD(FC));
  if (layout == kDvFullLayout) {
    s.Bits(1, FIELD(IL));
  } else {
    s.Reserved(1);
  }
  s.Reserved(4, 0b1100);
  s.Reserved(8);
}

}  // namespace bitstream
