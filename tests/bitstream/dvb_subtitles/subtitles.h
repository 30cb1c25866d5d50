// DVB subtitle segments and pixel data (EN 300 743), packed by hand from the standard's tables.
#pragma once

#include <cstdint>
#include <vector>

#include "support/bytes.h"

namespace test {

/// A segment with its header.
inline Bytes Segment(uint8_t type, uint16_t page, ByteSpan payload) {
  return BitPacker().Bits(8, 0x0F).Bits(8, type).Bits(16, page).Sized(16, payload).bytes();
}

/// data_identifier, subtitle_stream_id, the segments and the end marker.
inline Bytes DataField(const std::vector<Bytes>& segments) { return Join({Hex("20 00"), Join(segments), Hex("FF")}); }

inline Bytes EndOfDisplaySet(uint16_t page = 1) { return Segment(0x80, page, {}); }

struct PlacedRegion {
  uint8_t id;
  uint16_t x, y;
};

inline Bytes PageComposition(uint8_t state, const std::vector<PlacedRegion>& regions, uint16_t page = 1,
                             uint8_t version = 0) {
  BitPacker p;
  p.Bits(8, 10).Bits(4, version).Bits(2, state).Ones(2);
  for (const auto& r : regions) p.Bits(8, r.id).Ones(8).Bits(16, r.x).Bits(16, r.y);
  return Segment(0x10, page, p.bytes());
}

struct PlacedObject {
  uint16_t id;
  uint16_t x, y;
};

struct RegionComposition {
  uint8_t id = 1;
  uint16_t width = 16, height = 4;
  uint8_t depth = 2;  ///< 1, 2 or 3 for 2, 4 or 8 bits.
  uint8_t clut = 0;
  bool fill = true;
  uint8_t background = 0;  ///< Given for each depth.
  std::vector<PlacedObject> objects;
  uint16_t page = 1;
  uint8_t version = 0;

  Bytes Pack() const {
    BitPacker p;
    p.Bits(8, id).Bits(4, version).Flag(fill).Ones(3).Bits(16, width).Bits(16, height);
    p.Bits(3, depth).Bits(3, depth).Ones(2).Bits(8, clut);
    p.Bits(8, background).Bits(4, background & 15).Bits(2, background & 3).Ones(2);
    for (const auto& o : objects) p.Bits(16, o.id).Bits(2, 0).Bits(2, 0).Bits(12, o.x).Ones(4).Bits(12, o.y);
    return Segment(0x11, page, p.bytes());
  }
};

struct ClutEntry {
  uint8_t id;
  uint8_t flags;  ///< 4 for the 2-bit table, 2 for the 4-bit one, 1 for the 8-bit one.
  uint8_t y, cr, cb, t;
  bool full = true;
};

inline Bytes ClutDefinition(uint8_t id, const std::vector<ClutEntry>& entries, uint8_t version = 0, uint16_t page = 1) {
  BitPacker p;
  p.Bits(8, id).Bits(4, version).Ones(4);
  for (const auto& e : entries) {
    p.Bits(8, e.id).Bits(3, e.flags).Ones(4).Flag(e.full);
    if (e.full) {
      p.Bits(8, e.y).Bits(8, e.cr).Bits(8, e.cb).Bits(8, e.t);
    } else {
      p.Bits(6, e.y).Bits(4, e.cr).Bits(4, e.cb).Bits(2, e.t);
    }
  }
  return Segment(0x12, page, p.bytes());
}

/// Pixel data by fields. With `stuffing`, a 0x00 byte follows the blocks.
inline Bytes ObjectData(uint16_t id, ByteSpan top, ByteSpan bottom, bool stuffing = false, bool non_modifying = false,
                        uint16_t page = 1) {
  BitPacker p;
  p.Bits(16, id).Bits(4, 0).Bits(2, 0).Flag(non_modifying).Ones(1);
  p.Bits(16, top.size()).Bits(16, bottom.size()).Raw(top).Raw(bottom);
  if (stuffing) p.Bits(8, 0);
  return Segment(0x13, page, p.bytes());
}

inline Bytes DisplayDefinition(uint16_t width, uint16_t height, bool window = false, uint16_t x = 0, uint16_t y = 0) {
  BitPacker p;
  p.Bits(4, 0).Flag(window).Ones(3).Bits(16, width - 1).Bits(16, height - 1);
  if (window) p.Bits(16, x).Bits(16, width - 1).Bits(16, y).Bits(16, height - 1);
  return Segment(0x14, 1, p.bytes());
}

/// A transport stream with the data fields on PID 0x101, field k at 1 + 2k seconds.
Bytes Multiplexed(const std::vector<Bytes>& fields);

/// The code string of one line of pixels at 2, 4 or 8 bits (EN 300 743, 7.2.5.2), with every run form that fits,
/// its end code and stuffing. `0xF0` ends the line only if `end_line`.
Bytes CodeLine(unsigned bits, const std::vector<uint8_t>& pixels, bool end_line = true);

/// A bitmap as the pixel data of both fields, at 2, 4 or 8 bits.
struct Fields {
  Bytes top, bottom;
};
Fields CodeBitmap(unsigned bits, const std::vector<std::vector<uint8_t>>& rows);

/// A data field whose work is out of all proportion to its size: one 4-bit object of noise, about `object_size`
/// bytes of pixel data as wide as a region that fills the display, which that region places `references` times over
/// itself.
Bytes CraftedDisplaySet(size_t references, size_t object_size, uint16_t width = 720, uint16_t height = 576);

/// Another: a region that fills the display places `references` times, near its left edge, one 2-bit object of
/// `lines` lines as wide as the region, each of pixels that alternate between two codes, so that no two neighbours
/// share a run.
Bytes ShortRunDisplaySet(size_t references, size_t lines, uint16_t width = 720, uint16_t height = 576);

/// Another such data field: on a 4096 x 4096 display, `regions` regions of one column and 4096 rows, each of which
/// places one object of 4096 one-pixel rows once inside itself and `references` times beside itself.
Bytes BesideRegionDisplaySet(size_t regions, size_t references);

/// A data field whose work lies in its display rather than its bytes: on a 4096 x 4096 display, `regions` regions as
/// large as the display, which `placements` placements, taken in turn by the regions, fill with one object of 900
/// lines as wide as the display.
Bytes FullDisplaySet(size_t regions, size_t placements);

}  // namespace test
