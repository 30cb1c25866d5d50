#include "bitstream/dvb_subtitles/decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "bitstream/common/log_sources.h"
#include "logging/log.h"

namespace bitstream {
namespace {

constexpr CodecSyntax kPixelSyntax{.log_source = log_sources::kDvbSubtitleDecoder, .escaped = false, .bounded = true};

/// data_type of a pixel-data sub-block (EN 300 743, table 16).
struct DataType {
  static constexpr uint8_t k2BitString = 0x10;
  static constexpr uint8_t k4BitString = 0x11;
  static constexpr uint8_t k8BitString = 0x12;
  static constexpr uint8_t kMap2To4 = 0x20;
  static constexpr uint8_t kMap2To8 = 0x21;
  static constexpr uint8_t kMap4To8 = 0x22;
  static constexpr uint8_t kEndOfObjectLine = 0xF0;
};

/// region_depth, and the depth of a code string in the same terms.
constexpr uint8_t kDepth2Bit = 1;
constexpr uint8_t kDepth4Bit = 2;
constexpr uint8_t kDepth8Bit = 3;

/// The non_modifying_colour (EN 300 743, 7.2.5).
constexpr uint8_t kNonModifyingEntry = 1;

/// Pixels of one entry from which a line is drawn by filling each plane, rather than by copying painted entries.
constexpr size_t kLongRun = 32;

uint8_t ToByte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

/// Appends `count` pixels of `code`, mapped from `code_depth` to the depth of the region.
void Emit(dvb_sub_decoder& d, uint8_t code, uint8_t code_depth, uint64_t count) {
  uint8_t entry = code;
  if (code_depth == kDepth2Bit && d.line_depth == kDepth4Bit) entry = d.map_tables.map_2_to_4[code & 3];
  if (code_depth == kDepth2Bit && d.line_depth == kDepth8Bit) entry = d.map_tables.map_2_to_8[code & 3];
  if (code_depth == kDepth4Bit && d.line_depth == kDepth8Bit) entry = d.map_tables.map_4_to_8[code & 15];
  const uint64_t room = d.line.size() - std::min<uint64_t>(d.line_pixels, d.line.size());
  count = std::min(count, room);
  std::fill_n(d.line.begin() + static_cast<ptrdiff_t>(d.line_pixels), count, entry);
  d.line_pixels += count;
}

// The code strings of EN 300 743, 7.2.5.2. A pass that has failed emits nothing more.

void TwoBitString(CodecPass& s, dvb_sub_decoder& d) {
  const auto emit = [&](uint8_t code, uint64_t count) {
    if (s.ok()) Emit(d, code, kDepth2Bit, count);
  };
  for (bool end = false; !end && s.ok();) {
    uint8_t code = 0, switch_1 = 0, switch_2 = 0, switch_3 = 0, run_length = 0;
    s.Bits(2, FIELD(code));
    if (code) {
      emit(code, 1);
      continue;
    }
    s.Bits(1, FIELD(switch_1));
    if (switch_1) {
      s.Bits(3, "run_length_3-10", run_length);
      s.Bits(2, FIELD(code));
      emit(code, run_length + 3U);
      continue;
    }
    s.Bits(1, FIELD(switch_2));
    if (switch_2) {
      emit(0, 1);
      continue;
    }
    s.Bits(2, FIELD(switch_3));
    if (switch_3 == 0) end = true;
    if (switch_3 == 1) emit(0, 2);
    if (switch_3 == 2) {
      s.Bits(4, "run_length_12-27", run_length);
      s.Bits(2, FIELD(code));
      emit(code, run_length + 12U);
    }
    if (switch_3 == 3) {
      s.Bits(8, "run_length_29-284", run_length);
      s.Bits(2, FIELD(code));
      emit(code, run_length + 29U);
    }
  }
  while (s.ok() && s.context().bit_pos % 8) {
    uint8_t stuff_bits = 0;
    s.Bits(2, FIELD(stuff_bits));
    SYNTAX_REQUIRE(s, stuff_bits, ==, 0b00);
  }
}

void FourBitString(CodecPass& s, dvb_sub_decoder& d) {
  const auto emit = [&](uint8_t code, uint64_t count) {
    if (s.ok()) Emit(d, code, kDepth4Bit, count);
  };
  for (bool end = false; !end && s.ok();) {
    uint8_t code = 0, switch_1 = 0, switch_2 = 0, switch_3 = 0, next_bits = 0, run_length = 0;
    s.Bits(4, FIELD(code));
    if (code) {
      emit(code, 1);
      continue;
    }
    s.Bits(1, FIELD(switch_1));
    if (!switch_1) {
      s.Bits(3, FIELD(next_bits));
      if (next_bits) emit(0, next_bits + 2U);
      end = !next_bits;
      continue;
    }
    s.Bits(1, FIELD(switch_2));
    if (!switch_2) {
      s.Bits(2, "run_length_4-7", run_length);
      s.Bits(4, FIELD(code));
      emit(code, run_length + 4U);
      continue;
    }
    s.Bits(2, FIELD(switch_3));
    if (switch_3 == 0) emit(0, 1);
    if (switch_3 == 1) emit(0, 2);
    if (switch_3 == 2) {
      s.Bits(4, "run_length_9-24", run_length);
      s.Bits(4, FIELD(code));
      emit(code, run_length + 9U);
    }
    if (switch_3 == 3) {
      s.Bits(8, "run_length_25-280", run_length);
      s.Bits(4, FIELD(code));
      emit(code, run_length + 25U);
    }
  }
  while (s.ok() && s.context().bit_pos % 8) {
    uint8_t stuff_bits = 0;
    s.Bits(4, FIELD(stuff_bits));
    SYNTAX_REQUIRE(s, stuff_bits, ==, 0b0000);
  }
}

void decode_8bpp_code(CodecPass& s, dvb_sub_decoder& d) {
  const CodecPass::Scope scope(s, __func__);
  const auto emit = [&](uint8_t code, uint64_t count) {
    if (s.ok()) Emit(d, code, kDepth8Bit, count);
  };
  for (bool end = false; !end && s.ok();) {
    struct {
      uint8_t code = 0, switch_1 = 0, run_length7 = 0;
    } state;
    auto* p = &state;
    s.Bits(8, FIELD(p->code));
    if (p->code) {
      emit(p->code, 1);
      continue;
    }
    s.Bits(1, FIELD(p->switch_1));
    s.Bits(7, FIELD(p->run_length7));
    if (!p->switch_1) {
      if (p->run_length7) emit(0, p->run_length7);
      end = !p->run_length7;
      continue;
    }
    SYNTAX_REQUIRE(s, p->run_length7, >=, 3);
    s.Bits(8, FIELD(p->code));
    emit(p->code, p->run_length7);
  }
}

template <size_t kSize>
void MapTable(CodecPass& s, unsigned bits, std::array<uint8_t, kSize>& table) {
  for (uint8_t& entry : table) s.Bits(bits, "entry", entry);
}

void SubBlock(CodecPass& s, dvb_sub_decoder& d) {
  const CodecPass::Scope scope(s, "decode_pixel_data_sub_block");
  uint8_t data_type = 0;
  s.Bits(8, FIELD(data_type));
  if (!s.ok()) return;
  d.last_data_type = data_type;
  uint8_t depth = 0;
  switch (data_type) {
    case DataType::k2BitString:
      depth = kDepth2Bit;
      break;
    case DataType::k4BitString:
      depth = kDepth4Bit;
      break;
    case DataType::k8BitString:
      depth = kDepth8Bit;
      break;
    case DataType::kMap2To4:
      return MapTable(s, 4, d.map_tables.map_2_to_4);
    case DataType::kMap2To8:
      return MapTable(s, 8, d.map_tables.map_2_to_8);
    case DataType::kMap4To8:
      return MapTable(s, 8, d.map_tables.map_4_to_8);
    case DataType::kEndOfObjectLine:
      return;
    default:
      // A line under way ends with its code (EN 300 743, 7.2.5.1), though other sub-blocks may come before it.
      SYNTAX_REQUIRE_THAT(s, d.line_pixels == 0, kBadData, "end_of_object_line_code(%u) == 0xF0(%u)",
                          unsigned{data_type}, unsigned{DataType::kEndOfObjectLine});
      s.Fail(kBadData);
      return;
  }
  // EN 300 743, 10: codes are mapped up to the region's depth, never down.
  SYNTAX_REQUIRE_THAT(s, !d.line_depth || depth <= d.line_depth, kBadData, "code depth(%u) <= region_depth(%u)", depth,
                      d.line_depth);
  if (depth == kDepth2Bit) TwoBitString(s, d);
  if (depth == kDepth4Bit) FourBitString(s, d);
  if (depth == kDepth8Bit) decode_8bpp_code(s, d);
}

/// The table that a region of `depth` takes its colours from; empty for a reserved depth.
std::span<const DvbSubColour> Table(const dvb_sub_clut& clut, uint8_t depth) {
  if (depth == kDepth2Bit) return clut.entries_2_bit;
  if (depth == kDepth4Bit) return clut.entries_4_bit;
  if (depth == kDepth8Bit) return clut.entries_8_bit;
  return {};
}

void dvb_sub_clut_reset(const dvb_sub_decoder& d, dvb_sub_clut& clut) {
  const DvbSubDefaultCluts& defaults = dvb_sub_default_cluts();
  const auto convert = [&](auto& to, const auto& from) {
    std::ranges::transform(from, to.begin(), [&](const DvbSubColour& c) { return dvb_sub_output_colour(d, c); });
  };
  convert(clut.entries_2_bit, defaults.entries_2_bit);
  convert(clut.entries_4_bit, defaults.entries_4_bit);
  convert(clut.entries_8_bit, defaults.entries_8_bit);
}

dvb_sub_clut& dvb_sub_clut_get(dvb_sub_decoder& d, uint8_t id, uint8_t version) {
  const auto found = std::ranges::find(d.cluts, id, &dvb_sub_clut::CLUT_id);
  if (found != d.cluts.end()) return *found;
  dvb_sub_clut& clut = d.cluts.emplace_back();
  clut.CLUT_id = id;
  clut.version = version;
  dvb_sub_clut_reset(d, clut);
  return clut;
}

void dvb_sub_fill_region(dvb_sub_decoder& d, dvb_sub_region& region, const dvb_sub_region_composition& rcs) {
  const std::span<const DvbSubColour> table = Table(dvb_sub_clut_get(d, rcs.CLUT_id, 0), rcs.region_depth);
  const uint8_t codes[] = {0, rcs.region_2_bit_pixel_code, rcs.region_4_bit_pixel_code, rcs.region_8_bit_pixel_code};
  if (table.empty()) return;
  const DvbSubColour& colour = table[codes[rcs.region_depth] % table.size()];
  for (size_t k = 0; k < 4; ++k) std::ranges::fill(region.planes[k], colour[k]);
  region.filled = 1;
}

/// New planes show nothing until something is drawn on them.
void ClearRegion(const dvb_sub_decoder& d, dvb_sub_region& region) {
  const DvbSubColour transparent = dvb_sub_output_colour(d, dvb_sub_default_cluts().entries_2_bit[0]);
  for (size_t k = 0; k < 4; ++k) region.planes[k].assign(size_t{region.width} * region.height, transparent[k]);
  region.filled = 0;
}

/// Regions no larger than the display, and no more pixels in all than the display holds, as regions shown side by side
/// within it do. This bounds the planes that a page keeps, and so the pixels that a display set fills, draws and shows.
Result CheckRegions(const dvb_sub_display_definition& display, const dvb_sub_display_set& set) {
  const uint64_t width = display.display_width + 1U, height = display.display_height + 1U;
  uint64_t area = 0;
  std::array<bool, 256> counted{};
  for (const dvb_sub_region_composition& rcs : set.region_compositions) {
    if (rcs.region_width > width || rcs.region_height > height) {
      QLOG_AT(logging::kError, 0, "", log_sources::kDvbSubtitleHeaders, "dvb_sub_setup_regions",
              "region %u of %ux%u exceeds the display of %llux%llu", rcs.region_id, rcs.region_width, rcs.region_height,
              static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
      return kBadData;
    }
    // The first composition of a region is the one set up.
    if (!std::exchange(counted[rcs.region_id], true)) area += uint64_t{rcs.region_width} * rcs.region_height;
  }
  if (area <= width * height) return kOk;
  QLOG_AT(logging::kError, 0, "", log_sources::kDvbSubtitleHeaders, "dvb_sub_setup_regions",
          "regions of %llu pixels exceed the display of %llux%llu", static_cast<unsigned long long>(area),
          static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
  return kBadData;
}

const dvb_sub_region_composition* FindComposition(const dvb_sub_display_set& set, uint8_t region_id) {
  const auto found = std::ranges::find(set.region_compositions, region_id, &dvb_sub_region_composition::region_id);
  return found == set.region_compositions.end() ? nullptr : &*found;
}

/// At an acquisition point or mode change: one record for each region composed. A mode change, or other regions,
/// start the page anew, CLUTs included.
void dvb_sub_setup_regions(dvb_sub_decoder& d, const dvb_sub_display_set& set, bool mode_change) {
  std::vector<uint8_t> ids;
  for (const dvb_sub_region_composition& rcs : set.region_compositions) {
    if (std::ranges::find(ids, rcs.region_id) == ids.end()) ids.push_back(rcs.region_id);
  }
  if (mode_change || !std::ranges::equal(ids, d.regions, {}, {}, &dvb_sub_region::region_id)) {
    d.regions.clear();
    d.cluts.clear();
    d.line.clear();
    for (const uint8_t id : ids) d.regions.emplace_back().region_id = id;
  }
  for (dvb_sub_region& region : d.regions) {
    const dvb_sub_region_composition& rcs = *FindComposition(set, region.region_id);
    if (region.planes[0].empty() || region.width != rcs.region_width || region.height != rcs.region_height) {
      region.width = rcs.region_width;
      region.height = rcs.region_height;
      ClearRegion(d, region);
    }
  }
}

/// `kNullArgument` for an entry that names no table or lies outside the one it names.
Result dvb_sub_apply_cluts(dvb_sub_decoder& d, const std::vector<dvb_sub_clut_definition>& definitions) {
  for (const dvb_sub_clut_definition& definition : definitions) {
    dvb_sub_clut& clut = dvb_sub_clut_get(d, definition.CLUT_id, definition.CLUT_version_number);
    if (clut.version != definition.CLUT_version_number) {
      dvb_sub_clut_reset(d, clut);
      clut.version = definition.CLUT_version_number;
    }
    for (const dvb_sub_clut_definition::entry& e : definition.entries) {
      if (!e.two_bit_entry_CLUT_flag && !e.four_bit_entry_CLUT_flag && !e.eight_bit_entry_CLUT_flag) {
        return kNullArgument;
      }
      // A reduced-range entry holds the most significant bits (EN 300 743, 7.2.4).
      const bool full = e.full_range_flag;
      const DvbSubColour sent{static_cast<uint8_t>(full ? e.Y_value : e.Y_value << 2),
                              static_cast<uint8_t>(full ? e.Cb_value : e.Cb_value << 4),
                              static_cast<uint8_t>(full ? e.Cr_value : e.Cr_value << 4),
                              static_cast<uint8_t>(full ? e.T_value : e.T_value << 6)};
      const DvbSubColour colour = dvb_sub_output_colour(d, sent);
      const uint8_t id = e.CLUT_entry_id;
      if ((e.two_bit_entry_CLUT_flag && id >= 4) || (e.four_bit_entry_CLUT_flag && id >= 16)) return kNullArgument;
      if (e.two_bit_entry_CLUT_flag) clut.entries_2_bit[id] = colour;
      if (e.four_bit_entry_CLUT_flag) clut.entries_4_bit[id] = colour;
      if (e.eight_bit_entry_CLUT_flag) clut.entries_8_bit[id] = colour;
    }
  }
  return kOk;
}

/// Places each region where the page puts it, and fills those that the display set composes.
void dvb_sub_place_regions(dvb_sub_decoder& d, const dvb_sub_display_set& set) {
  const dvb_sub_display_definition& display = d.display;
  const uint32_t window_x = display.display_window_flag ? display.display_window_horizontal_position_minimum : 0;
  const uint32_t window_y = display.display_window_flag ? display.display_window_vertical_position_minimum : 0;
  for (dvb_sub_region& region : d.regions) {
    const auto& placed = set.page_composition->regions;
    const auto entry = std::ranges::find(placed, region.region_id, &dvb_sub_page_composition::region::region_id);
    region.visible = entry != placed.end();
    if (region.visible) {
      region.x = static_cast<uint16_t>(std::min<uint32_t>(entry->region_horizontal_address + window_x, UINT16_MAX));
      region.y = static_cast<uint16_t>(std::min<uint32_t>(entry->region_vertical_address + window_y, UINT16_MAX));
    }
    // Hidden regions are kept up to date too, for when the page shows them.
    const dvb_sub_region_composition* rcs = FindComposition(set, region.region_id);
    if (rcs && (!region.filled || rcs->region_fill_flag)) dvb_sub_fill_region(d, region, *rcs);
  }
}

/// An object's lines, decoded once for the regions of one depth that place it: CLUT entries of that depth, and the
/// long runs of one entry among them.
struct DecodedObject {
  struct Run {
    size_t begin, end;  ///< In the line.
  };
  struct Line {
    uint64_t row;  ///< Below the object's top.
    size_t begin;  ///< In `entries`.
    size_t size;
    size_t first_run, runs;  ///< In `long_runs`.
  };
  std::vector<Line> lines;
  std::vector<uint8_t> entries;
  std::vector<Run> long_runs;
};

/// The end of the run of entries like the one at `at`, before `end`; eight at a time where they are alike.
size_t RunEnd(const uint8_t* entries, size_t at, size_t end) {
  const uint8_t entry = entries[at];
  const uint64_t alike = 0x0101010101010101U * entry;
  for (++at; at + 8 <= end; at += 8) {
    uint64_t next = 0;
    std::memcpy(&next, entries + at, 8);
    if (next != alike) break;
  }
  while (at < end && entries[at] == entry) ++at;
  return at;
}

/// How far the placements of an object at one depth reach into their regions: the lines that can be seen.
struct Extent {
  uint32_t columns = 0;
  uint64_t rows = 0;
};

/// Where the regions place one object_id, in the order that they are drawn.
struct Placements {
  struct Placement {
    dvb_sub_region* region;
    const dvb_sub_region_composition::object* reference;
  };
  std::vector<Placement> list;
  std::array<Extent, kDepth8Bit + 1> extent;  ///< By region_depth.
};

/// Decodes one field's lines, for every other row from `row`; for every row when the bottom field repeats the top.
/// Lines are cut to `extent`, and decoding stops below it.
Result DecodeField(dvb_sub_decoder& d, std::span<const uint8_t> bytes, uint64_t row, bool repeated,
                   const Extent& extent, DecodedObject& decoded) {
  d.map_tables = {};
  d.line_pixels = 0;
  d.line.resize(extent.columns);
  const auto keep = [&] {
    if (d.line_pixels) {
      const size_t begin = decoded.entries.size(), first_run = decoded.long_runs.size();
      decoded.entries.insert(decoded.entries.end(), d.line.begin(),
                             d.line.begin() + static_cast<ptrdiff_t>(d.line_pixels));
      for (size_t at = 0, end = 0; at < d.line_pixels; at = end) {
        end = RunEnd(d.line.data(), at, d.line_pixels);
        if (end - at >= kLongRun) decoded.long_runs.push_back({at, end});
      }
      const DecodedObject::Line line{row, begin, d.line_pixels, first_run, decoded.long_runs.size() - first_run};
      decoded.lines.push_back(line);
      if (repeated) decoded.lines.push_back({row + 1, begin, line.size, line.first_run, line.runs});
    }
    d.line_pixels = 0;
    row += 2;
  };
  BitstreamContext context = ReadContext(bytes);
  Result result = kOk;
  while (result == kOk && BitsLeft(context) > 0 && row < extent.rows) {
    result = decode_pixel_data_sub_block(context, &d);
    if (result == kOk && d.last_data_type == DataType::kEndOfObjectLine) keep();
  }
  if (result == kOk && d.line_pixels) keep();  // A last line without its end code; a broken one is not drawn.
  return result;
}

DecodedObject dvb_sub_decode_object(dvb_sub_decoder& d, const dvb_sub_object_data& object, uint8_t depth,
                                    const Extent& extent) {
  DecodedObject decoded;
  d.line_depth = depth;
  const std::span<const uint8_t> data = object.data;
  const size_t top = std::min<size_t>(object.top_field_data_block_length, data.size());
  const bool repeated = object.bottom_field_data_block_length == 0;
  // A failed field spoils only itself, from the line that fails.
  DecodeField(d, data.first(top), 0, repeated, extent, decoded);
  const auto top_lines = static_cast<ptrdiff_t>(decoded.lines.size());
  if (!repeated) DecodeField(d, data.subspan(top), 1, false, extent, decoded);
  // Each field comes in order of rows; interleaved, a placement stops at the first line below its region.
  std::inplace_merge(decoded.lines.begin(), decoded.lines.begin() + top_lines, decoded.lines.end(),
                     [](const DecodedObject::Line& a, const DecodedObject::Line& b) { return a.row < b.row; });
  return decoded;
}

/// A decoded object in the colours of one region's table, for drawing whole lines into the region's planes: its long
/// runs fill each plane, and the entries between them are painted once, byte k of the colour of each in plane k, laid
/// out as the entries (and for a non-modifying object in a fifth plane, 0xFF where the pixel below is kept), to be
/// copied plane by plane. Each line is painted only as far as a placement draws it, so that painting costs no more
/// than drawing.
class PaintedObject {
 public:
  explicit PaintedObject(const DecodedObject& decoded)
      : decoded_(decoded),
        planes_(std::make_unique_for_overwrite<uint8_t[]>(5 * decoded.entries.size())),
        painted_(decoded.lines.size()) {}

  /// Paints in the colours of a table of `CLUT_id` from now on; another CLUT starts the painting again.
  void Use(std::span<const DvbSubColour> table, uint8_t CLUT_id, bool non_modifying) {
    if (used_ && CLUT_id == CLUT_id_) return;
    for (const size_t line : touched_) painted_[line] = 0;
    touched_.clear();
    used_ = true;
    CLUT_id_ = CLUT_id;
    keeps_ = non_modifying;
    // The entries of a line lie inside the table of its depth, since codes are mapped up to it, never down.
    for (size_t entry = 0; entry < table.size(); ++entry) {
      const bool keep = non_modifying && entry == kNonModifyingEntry;
      for (size_t k = 0; k < 4; ++k) colours_[k][entry] = keep ? 0 : table[entry][k];
      colours_[4][entry] = keep ? 0xFF : 0x00;
    }
  }

  /// Draws the first `count` entries of line `index` from column 0 of `to`, four planes of a region.
  void Draw(size_t index, size_t count, const std::array<uint8_t*, 4>& to) {
    Paint(index, count);
    const DecodedObject::Line& line = decoded_.lines[index];
    const uint8_t* entries = decoded_.entries.data() + line.begin;
    size_t at = 0;
    for (const DecodedObject::Run& run : Runs(line)) {
      if (run.begin >= count) break;
      Copy(line, at, run.begin, to);
      at = std::min(run.end, count);
      if (keeps_ && colours_[4][entries[run.begin]]) continue;
      for (size_t k = 0; k < 4; ++k) std::memset(to[k] + run.begin, colours_[k][entries[run.begin]], at - run.begin);
    }
    Copy(line, at, count, to);
  }

 private:
  std::span<const DecodedObject::Run> Runs(const DecodedObject::Line& line) const {
    return std::span(decoded_.long_runs).subspan(line.first_run, line.runs);
  }

  /// Paints the entries of line `index` between its long runs, as far as its first `count`.
  void Paint(size_t index, size_t count) {
    // A line that the bottom field repeats holds the entries of the one above.
    const std::vector<DecodedObject::Line>& lines = decoded_.lines;
    if (index > 0 && lines[index - 1].begin == lines[index].begin) --index;
    size_t& painted = painted_[index];
    if (painted >= count) return;
    if (painted == 0) touched_.push_back(index);
    const DecodedObject::Line& line = lines[index];
    const uint8_t* entries = decoded_.entries.data() + line.begin;
    const size_t size = decoded_.entries.size();
    const auto paint = [&](size_t begin, size_t end) {
      for (size_t k = 0; k < (keeps_ ? 5U : 4U); ++k) {
        uint8_t* plane = planes_.get() + k * size + line.begin;
        const std::array<uint8_t, 256>& colour = colours_[k];
        for (size_t i = begin; i < end; ++i) plane[i] = colour[entries[i]];
      }
    };
    size_t at = painted;
    for (const DecodedObject::Run& run : Runs(line)) {
      if (run.end <= at) continue;
      if (run.begin >= count) break;
      if (at < run.begin) paint(at, run.begin);
      at = std::min(run.end, count);
    }
    if (at < count) paint(at, count);
    painted = count;
  }

  /// Copies the painted entries `begin` to `end` of `line`.
  void Copy(const DecodedObject::Line& line, size_t begin, size_t end, const std::array<uint8_t*, 4>& to) const {
    if (begin >= end) return;
    const size_t size = decoded_.entries.size();
    const uint8_t* plane = planes_.get() + line.begin + begin;
    for (size_t k = 0; k < 4; ++k) {
      if (keeps_) {
        CopyKept(to[k] + begin, plane + k * size, plane + 4 * size, end - begin);
      } else {
        std::memcpy(to[k] + begin, plane + k * size, end - begin);
      }
    }
  }

  /// Copies `count` bytes from `from` where `keep` is 0, eight at a time.
  static void CopyKept(uint8_t* to, const uint8_t* from, const uint8_t* keep, size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
      uint64_t t = 0, f = 0, k = 0;
      std::memcpy(&t, to + i, 8);
      std::memcpy(&f, from + i, 8);
      std::memcpy(&k, keep + i, 8);
      t = (t & k) | (f & ~k);
      std::memcpy(to + i, &t, 8);
    }
    for (; i < count; ++i) to[i] = static_cast<uint8_t>((to[i] & keep[i]) | (from[i] & ~keep[i]));
  }

  const DecodedObject& decoded_;
  std::unique_ptr<uint8_t[]> planes_;
  std::vector<size_t> painted_;                        ///< Of each line, the entries painted.
  std::vector<size_t> touched_;                        ///< The lines painted in part or whole.
  std::array<std::array<uint8_t, 256>, 5> colours_{};  ///< Of each plane, by entry.
  uint8_t CLUT_id_{};
  bool used_ = false;
  bool keeps_ = false;
};

/// Draws line `index` of the object at `row` of the region, from column `x`, both inside it, as far as `budget` goes;
/// false when it is spent. The line costs about its bytes, however short its runs.
bool dvb_sub_write_line(dvb_sub_decoder& d, dvb_sub_region& region, PaintedObject& painted, size_t index, size_t size,
                        uint32_t x, uint64_t row, uint64_t& budget) {
  const size_t count = std::min<size_t>(size, region.width - x);
  if (count > budget) return false;
  budget -= count;
  d.pixels_drawn += count;
  const size_t base = static_cast<size_t>(row) * region.width + x;
  painted.Draw(index, count,
               {region.planes[0].data() + base, region.planes[1].data() + base, region.planes[2].data() + base,
                region.planes[3].data() + base});
  return true;
}

/// Draws an object where one of its placements puts it. Each placement costs one pixel of `budget` besides those
/// that it draws; false when it is spent. Only the lines that reach into the region are visited, each drawing at least
/// one pixel, so that the work of a placement is what it pays for.
bool dvb_sub_render_object(dvb_sub_decoder& d, const Placements::Placement& placement, const DecodedObject& decoded,
                           PaintedObject& painted, uint64_t& budget) {
  if (budget == 0) return false;
  --budget;
  dvb_sub_region& region = *placement.region;
  const uint32_t x = placement.reference->object_horizontal_position;
  const uint32_t y = placement.reference->object_vertical_position;
  if (x >= region.width || y >= region.height) return true;
  const uint64_t rows = region.height - y;  // Of the object, from its top.
  for (size_t index = 0; index < decoded.lines.size(); ++index) {
    const DecodedObject::Line& line = decoded.lines[index];
    if (line.row >= rows) break;
    ++d.lines_visited;
    if (!dvb_sub_write_line(d, region, painted, index, line.size, x, y + line.row, budget)) return false;
  }
  return true;
}

/// Every object of the display set, wherever a region places it. Each object is decoded once for each depth of the
/// regions that place it, and painted in the colours of each region's CLUT as far as it is drawn. `kBadData` when the
/// objects would draw more than `kDvbSubDrawingLimit` allows; what was drawn before stays.
Result dvb_sub_render_objects(dvb_sub_decoder& d, const dvb_sub_display_set& set) {
  std::unordered_map<uint16_t, Placements> placements;
  uint64_t allowed = 0;
  for (dvb_sub_region& region : d.regions) {
    allowed += uint64_t{region.width} * region.height;
    if (!region.composition) continue;
    // A region of a reserved depth shows no object.
    const uint8_t depth = region.composition->region_depth;
    if (depth < kDepth2Bit || depth > kDepth8Bit) continue;
    for (const auto& reference : region.composition->objects) {
      Placements& placed = placements[reference.object_id];
      placed.list.push_back({&region, &reference});
      ++allowed;
      Extent& extent = placed.extent[depth];
      const uint32_t x = reference.object_horizontal_position, y = reference.object_vertical_position;
      extent.columns = std::max<uint32_t>(extent.columns, x < region.width ? region.width - x : 0);
      extent.rows = std::max<uint64_t>(extent.rows, y < region.height ? region.height - y : 0);
    }
  }
  uint64_t budget = allowed * kDvbSubDrawingLimit;
  for (const dvb_sub_page_segments* page : {&set.composition_page, &set.ancillary_page}) {
    for (const dvb_sub_object_data& object : page->objects) {
      // Objects coded otherwise are not drawn; a failed object spoils only itself.
      if (object.object_coding_method != DvbSubCoding::kPixels) continue;
      const auto found = placements.find(object.object_id);
      if (found == placements.end()) continue;
      struct AtDepth {
        DecodedObject decoded;
        std::optional<PaintedObject> painted;
        const dvb_sub_region* region = nullptr;  ///< Whose colours are painted.
      };
      std::array<std::optional<AtDepth>, kDepth8Bit + 1> at_depth;
      // The placements come region by region.
      for (const Placements::Placement& placement : found->second.list) {
        const dvb_sub_region_composition& rcs = *placement.region->composition;
        std::optional<AtDepth>& work = at_depth[rcs.region_depth];
        if (!work) {
          work.emplace();
          work->decoded = dvb_sub_decode_object(d, object, rcs.region_depth, found->second.extent[rcs.region_depth]);
          work->painted.emplace(work->decoded);
        }
        if (work->region != placement.region) {
          work->region = placement.region;
          work->painted->Use(Table(dvb_sub_clut_get(d, rcs.CLUT_id, 0), rcs.region_depth), rcs.CLUT_id,
                             object.non_modifying_colour_flag);
        }
        if (!dvb_sub_render_object(d, placement, work->decoded, *work->painted, budget)) {
          QLOG_AT(logging::kError, 0, "", log_sources::kDvbSubtitleHeaders, "dvb_sub_render_objects",
                  "objects draw more than %u times the %llu pixels and placements of the page", kDvbSubDrawingLimit,
                  static_cast<unsigned long long>(allowed));
          return kBadData;
        }
      }
    }
  }
  return kOk;
}

Result Process(dvb_sub_decoder& d, const dvb_sub_display_set& set) {
  d.lines_visited = d.pixels_drawn = 0;
  dvb_sub_display_definition display{.display_width = 719, .display_height = 575};
  if (set.display_definition) display = *set.display_definition;
  if (display.display_width >= kDvbSubMaxDisplaySize || display.display_height >= kDvbSubMaxDisplaySize) {
    QLOG_AT(logging::kError, 0, "", log_sources::kDvbSubtitleHeaders, "dvb_sub_decoder_process",
            "display of %ux%u exceeds %ux%u", display.display_width + 1U, display.display_height + 1U,
            kDvbSubMaxDisplaySize, kDvbSubMaxDisplaySize);
    return kBadData;
  }
  d.display = display;
  if (!set.page_composition) {
    QLOG_AT(logging::kError, 0, "", log_sources::kDvbSubtitleHeaders, "dvb_sub_decoder_process",
            "Missing mandatory segments PCS/RCS");
    return kNotEnoughData;
  }
  const uint8_t page_state = set.page_composition->page_state;
  const bool mode_change = page_state == DvbSubPageState::kModeChange;
  const bool new_page = mode_change || page_state == DvbSubPageState::kAcquisitionPoint;
  if (new_page) {
    // A page that cannot be set up shows nothing until the next one that can.
    d.page_ready = 0;
    if (const Result result = CheckRegions(display, set)) return result;
    dvb_sub_setup_regions(d, set, mode_change);
    d.page_ready = 1;
  }
  if (!d.page_ready) return kNotEnoughData;

  if (const Result result = dvb_sub_apply_cluts(d, set.composition_page.CLUT_definitions)) return result;
  if (const Result result = dvb_sub_apply_cluts(d, set.ancillary_page.CLUT_definitions)) return result;
  for (dvb_sub_region& region : d.regions) {
    if (const dvb_sub_region_composition* rcs = FindComposition(set, region.region_id)) region.composition = *rcs;
  }
  dvb_sub_place_regions(d, set);
  if (const Result result = dvb_sub_render_objects(d, set)) {
    // A page drawn in part shows nothing until the next one is set up.
    d.page_ready = 0;
    return result;
  }
  return kOk;
}

}  // namespace

std::unique_ptr<dvb_sub_decoder> dvb_sub_decoder_create() {
  try {
    return std::make_unique<dvb_sub_decoder>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void dvb_sub_decoder_destroy(std::unique_ptr<dvb_sub_decoder>& decoder) { decoder.reset(); }

Result dvb_sub_decoder_process(dvb_sub_decoder* decoder, const dvb_sub_display_set* set) {
  if (!decoder || !set) return kNullArgument;
  return CatchOutOfMemory([&] { return Process(*decoder, *set); });
}

Result decode_pixel_data_sub_block(BitstreamContext& bs, dvb_sub_decoder* decoder) {
  return CatchOutOfMemory([&] {
    CodecPass pass(bs, CodecPass::Mode::kRead, kPixelSyntax);
    SubBlock(pass, *decoder);
    return pass.result();
  });
}

DvbSubColour dvb_sub_rgb_to_ycbcr(double r, double g, double b, double t) {
  r = std::clamp(r, 0.0, 255.0);
  g = std::clamp(g, 0.0, 255.0);
  b = std::clamp(b, 0.0, 255.0);
  // ITU-R BT.601 in 8-bit limited range.
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return {ToByte(16 + y * 219 / 255), ToByte(128 + (b - y) / 1.772 * 224 / 255),
          ToByte(128 + (r - y) / 1.402 * 224 / 255), ToByte(t)};
}

DvbSubColour dvb_sub_output_colour(const dvb_sub_decoder& decoder, DvbSubColour c) {
  if (c[0] == 0) c = {16, 128, 128, 255};
  if (decoder.luma_inversion) c[0] = static_cast<uint8_t>(std::max(235 - c[0], 0));
  if (!decoder.rgb_output) return c;
  const double y = (c[0] - 16) * 255.0 / 219;
  const double cb = (c[1] - 128) * 255.0 / 224, cr = (c[2] - 128) * 255.0 / 224;
  return {ToByte(y + 1.402 * cr), ToByte(y - 0.344136 * cb - 0.714136 * cr), ToByte(y + 1.772 * cb), c[3]};
}

const DvbSubDefaultCluts& dvb_sub_default_cluts() {
  // Built once, on first use.
  static const DvbSubDefaultCluts tables = dvb_sub_default_cluts_init();
  return tables;
}

DvbSubDefaultCluts dvb_sub_default_cluts_init() {
  // EN 300 743, 10.1 to 10.3, on a scale where 256 stands for 100 %.
  DvbSubDefaultCluts t{};
  const auto bit = [](unsigned entry, unsigned n) { return double((entry >> n) & 1); };
  t.entries_2_bit = {dvb_sub_rgb_to_ycbcr(0, 0, 0, 256), dvb_sub_rgb_to_ycbcr(256, 256, 256, 0),
                     dvb_sub_rgb_to_ycbcr(0, 0, 0, 0), dvb_sub_rgb_to_ycbcr(128, 128, 128, 0)};
  t.entries_4_bit[0] = dvb_sub_rgb_to_ycbcr(0, 0, 0, 256);
  for (unsigned i = 1; i < 16; ++i) {
    const double s = i < 8 ? 256 : 128;
    t.entries_4_bit[i] = dvb_sub_rgb_to_ycbcr(bit(i, 0) * s, bit(i, 1) * s, bit(i, 2) * s, 0);
  }
  t.entries_8_bit[0] = dvb_sub_rgb_to_ycbcr(0, 0, 0, 256);
  for (unsigned i = 1; i < 8; ++i) {
    t.entries_8_bit[i] = dvb_sub_rgb_to_ycbcr(bit(i, 0) * 256, bit(i, 1) * 256, bit(i, 2) * 256, 192);
  }
  for (unsigned i = 8; i < 256; ++i) {
    const auto mix = [&](double base, double low, double high, unsigned n) {
      return base + bit(i, n) * low + bit(i, n + 4) * high;
    };
    const bool b7 = i & 0x80, b3 = i & 0x08;
    if (!b7) {
      t.entries_8_bit[i] = dvb_sub_rgb_to_ycbcr(mix(0, 85.248, 170.752, 0), mix(0, 85.248, 170.752, 1),
                                                mix(0, 85.248, 170.752, 2), b3 ? 128 : 0);
    } else {
      const double base = b3 ? 0 : 128;
      t.entries_8_bit[i] = dvb_sub_rgb_to_ycbcr(mix(base, 42.752, 85.248, 0), mix(base, 42.752, 85.248, 1),
                                                mix(base, 42.752, 85.248, 2), 0);
    }
  }
  return t;
}

}  // namespace bitstream
