/*
 * Builds the subtitle streams for the tests, from runs of pixels up to whole display sets.
 * CodeLine cuts a line into runs of equal pixels and lets Run2, Run4 or Run8 write them;
 * CodeBitmap deals such lines out to the two fields. The display set builders wrap the result in
 * one object that regions can place many times over, so that the drawing grows much faster than
 * the data. Multiplexed puts finished data fields into a transport stream.
 */
#include "subtitles.h"

#include <algorithm>

#include "support/transport.h"

namespace test {
namespace {

// Each adds one run of `count` pixels of `code`, at most as many as one code takes, and returns how many it took.

size_t Run2(BitPacker& p, uint8_t code, size_t count) {
  // Eight bits hold the length less 29, so one code reaches 29 + 255 = 284 pixels; CodeLine sends
  // the rest of a longer run in its next round.
  if (count >= 29) {
    const size_t n = std::min<size_t>(count, 284);
    p.Bits(2, 0).Bits(1, 0).Bits(1, 0).Bits(2, 3).Bits(8, n - 29).Bits(2, code);
    return n;
  }
  if (count >= 12) {
    p.Bits(2, 0).Bits(1, 0).Bits(1, 0).Bits(2, 2).Bits(4, count - 12).Bits(2, code);
    return count;
  }
  // Three bits hold lengths from 3 to 10. A run of 11 takes 10 here and leaves one pixel.
  if (count >= 3) {
    const size_t n = std::min<size_t>(count, 10);
    p.Bits(2, 0).Bits(1, 1).Bits(3, n - 3).Bits(2, code);
    return n;
  }
  // Two equal pixels other than 0 go out one by one. Code 0 cannot, as a plain 00 opens the longer
  // codes, so it has its own codes below.
  if (code) {
    p.Bits(2, code);
    return 1;
  }
  if (count == 2) {
    p.Bits(2, 0).Bits(1, 0).Bits(1, 0).Bits(2, 1);
    return 2;
  }
  p.Bits(2, 0).Bits(1, 0).Bits(1, 1);
  return 1;
}

size_t Run4(BitPacker& p, uint8_t code, size_t count) {
  if (count >= 25) {
    const size_t n = std::min<size_t>(count, 280);
    p.Bits(4, 0).Bits(1, 1).Bits(1, 1).Bits(2, 3).Bits(8, n - 25).Bits(4, code);
    return n;
  }
  // Nine zeros are left to the next branch, which needs 8 bits where this one needs 16.
  if (count >= 9 && (code || count > 9)) {
    p.Bits(4, 0).Bits(1, 1).Bits(1, 1).Bits(2, 2).Bits(4, count - 9).Bits(4, code);
    return count;
  }
  // The field n - 2 runs from 1 to 7. It must not be 0, since eight zero bits end the string of
  // pixels.
  if (!code && count >= 3) {
    const size_t n = std::min<size_t>(count, 9);
    p.Bits(4, 0).Bits(1, 0).Bits(3, n - 2);
    return n;
  }
  if (count >= 4) {
    const size_t n = std::min<size_t>(count, 7);
    p.Bits(4, 0).Bits(1, 1).Bits(1, 0).Bits(2, n - 4).Bits(4, code);
    return n;
  }
  if (code) {
    p.Bits(4, code);
    return 1;
  }
  p.Bits(4, 0).Bits(1, 1).Bits(1, 1).Bits(2, count == 2 ? 1 : 0);
  return count == 2 ? 2 : 1;
}

size_t Run8(BitPacker& p, uint8_t code, size_t count) {
  const size_t n = std::min<size_t>(count, 127);
  if (!code) {
    // A length of 0 would be the end code; n is at least 1, as CodeLine counts from 1.
    p.Bits(8, 0).Bits(1, 0).Bits(7, n);
    return n;
  }
  if (n >= 3) {
    p.Bits(8, 0).Bits(1, 1).Bits(7, n).Bits(8, code);
    return n;
  }
  p.Bits(8, code);
  return 1;
}

}  // namespace

Bytes Multiplexed(const std::vector<Bytes>& fields) {
  constexpr uint16_t kPid = 0x101;
  const Bytes descriptor = Descriptor(0x59, Join({Ascii("eng"), Hex("10 0001 0001")}));
  Multiplex mux;
  for (size_t k = 0; k < fields.size(); ++k) {
    // The fields come at 1 s, 3 s, 5 s in 90 kHz units. The last argument of AddPes is 100 ms
    // earlier in 27 MHz units: (90000 - 9000) * 300 = 24300000 for the first.
    const uint64_t pts = 90'000 * (1 + 2 * k);
    mux.AddSection(0, Pat({{1, 0x100}})).AddSection(0x100, Pmt(1, kPid, {{0x06, kPid, descriptor}}));
    mux.AddPes(kPid, Pes(0xBD, fields[k], pts), (pts - 9000) * 300);
  }
  return mux.bytes();
}

// At 2 bits {1, 1, 0, 1} gives the type byte 10, then 01 01 0001 01 for the pixels and 000000 for
// the end, together 51 40, and F0 if end_line is set.
Bytes CodeLine(unsigned bits, const std::vector<uint8_t>& pixels, bool end_line) {
  BitPacker p;
  p.Bits(8, bits == 2 ? 0x10 : bits == 4 ? 0x11 : 0x12);
  for (size_t i = 0; i < pixels.size();) {
    size_t count = 1;
    while (i + count < pixels.size() && pixels[i + count] == pixels[i]) ++count;
    const auto run = bits == 2 ? Run2 : bits == 4 ? Run4 : Run8;
    // A run function may take fewer than `count` pixels but takes at least one, so the loop always
    // moves on.
    i += run(p, pixels[i], count);
  }
  if (bits == 2) p.Bits(2, 0).Bits(1, 0).Bits(1, 0).Bits(2, 0);
  if (bits == 4) p.Bits(4, 0).Bits(1, 0).Bits(3, 0);
  if (bits == 8) p.Bits(8, 0).Bits(1, 0).Bits(7, 0);
  p.Align();
  if (end_line) p.Bits(8, 0xF0);
  return p.bytes();
}

Fields CodeBitmap(unsigned bits, const std::vector<std::vector<uint8_t>>& rows) {
  Fields fields;
  for (size_t row = 0; row < rows.size(); ++row)
    Append(row % 2 ? fields.bottom : fields.top, CodeLine(bits, rows[row]));
  return fields;
}

namespace {

/// The page, the region that fills the display, the object and the end of a crafted display set.
Bytes FillingRegionDisplaySet(const RegionComposition& region, const Fields& fields) {
  std::vector<Bytes> segments;
  if (region.width != 720 || region.height != 576) segments.push_back(DisplayDefinition(region.width, region.height));
  segments.insert(segments.end(), {PageComposition(1, {{region.id, 0, 0}}), region.Pack(),
                                   ObjectData(1, fields.top, fields.bottom), EndOfDisplaySet()});
  return DataField(segments);
}

}  // namespace

Bytes CraftedDisplaySet(size_t references, size_t object_size, uint16_t width, uint16_t height) {
  const Bytes noise = RandomBytes(size_t{width} * (object_size / (width / 2U) + 1));
  std::vector<std::vector<uint8_t>> rows;
  // A row is reckoned at two pixels a byte plus 2. With width 720 and object_size 10000 that is
  // 362 bytes, so 28 rows are made, and the noise has 720 * (10000 / 360 + 1) bytes, just enough
  // for them. A width below 2 would divide by zero.
  for (size_t at = 0; rows.size() * (width / 2U + 2) < object_size; at += width) {
    std::vector<uint8_t>& row = rows.emplace_back(noise.begin() + at, noise.begin() + at + width);
    for (uint8_t& pixel : row) pixel = pixel % 15 + 1;  // No runs: every pixel takes its own code.
  }
  RegionComposition region{.id = 1, .width = width, .height = height, .depth = 2};
  for (size_t k = 0; k < references; ++k) {
    region.objects.push_back({1, static_cast<uint16_t>(k * 7 % width), static_cast<uint16_t>(k * 13 % height)});
  }
  return FillingRegionDisplaySet(region, CodeBitmap(4, rows));
}

Bytes ShortRunDisplaySet(size_t references, size_t lines, uint16_t width, uint16_t height) {
  std::vector<std::vector<uint8_t>> rows(lines, std::vector<uint8_t>(width));
  for (auto& row : rows) {
    for (size_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(1 + x % 2);
  }
  RegionComposition region{.id = 1, .width = width, .height = height, .depth = 1};
  for (size_t k = 0; k < references; ++k) {
    // `lines` has to be less than `height`, as the difference is the divisor; it also keeps the
    // object inside the region from top to bottom.
    region.objects.push_back({1, static_cast<uint16_t>(k % 16), static_cast<uint16_t>(k * 13 % (height - lines))});
  }
  return FillingRegionDisplaySet(region, CodeBitmap(2, rows));
}

Bytes BesideRegionDisplaySet(size_t regions, size_t references) {
  constexpr uint16_t kSize = 4096;
  // The empty element keeps the place of the page composition, which must come before the regions
  // but is known only after the loop.
  std::vector<Bytes> segments = {DisplayDefinition(kSize, kSize), {}};
  std::vector<PlacedRegion> placed;
  for (size_t i = 1; i <= regions; ++i) {
    const auto id = static_cast<uint8_t>(i);
    placed.push_back({id, static_cast<uint16_t>(i), 0});
    RegionComposition region{.id = id, .width = 1, .height = kSize, .depth = 1, .objects = {{1, 0, 0}}};
    for (size_t k = 0; k < references; ++k) {
      // The region is one pixel wide, so x = 1 and beyond lies beside it: these objects show
      // nothing, and only the first, at (0, 0), does.
      region.objects.push_back({1, static_cast<uint16_t>(1 + k % (kSize - 1)), static_cast<uint16_t>(k % kSize)});
    }
    segments.push_back(region.Pack());
  }
  segments[1] = PageComposition(1, placed);
  Bytes top;
  for (size_t row = 0; row < kSize / 2; ++row) Append(top, CodeLine(2, {1}));
  segments.push_back(ObjectData(1, top, {}));
  segments.push_back(EndOfDisplaySet());
  return DataField(segments);
}

Bytes FullDisplaySet(size_t regions, size_t placements) {
  constexpr uint16_t kSize = 4096;
  std::vector<PlacedRegion> placed;
  std::vector<RegionComposition> composed;
  for (size_t i = 1; i <= regions; ++i) {
    placed.push_back({static_cast<uint8_t>(i), 0, 0});
    composed.push_back({.id = static_cast<uint8_t>(i), .width = kSize, .height = kSize, .depth = 1});
  }
  for (size_t k = 0; k < placements; ++k) {
    // With 2 regions, placements 0 and 1 go to y = 0, 2 and 3 to y = 1800, and 4 to 0 again. The
    // 900 lines sent as top field alone stand for 1800, so the two places meet without overlap and
    // end at 3600, within 4096.
    composed[k % regions].objects.push_back({1, 0, static_cast<uint16_t>(k / regions % 2 * 1800)});
  }
  std::vector<Bytes> segments = {DisplayDefinition(kSize, kSize), PageComposition(1, placed)};
  for (const RegionComposition& region : composed) segments.push_back(region.Pack());
  Bytes top;
  const Bytes line = CodeLine(2, std::vector<uint8_t>(kSize, 1));
  for (size_t row = 0; row < 900; ++row) Append(top, line);
  segments.push_back(ObjectData(1, top, {}));
  segments.push_back(EndOfDisplaySet());
  return DataField(segments);
}

}  // namespace test
