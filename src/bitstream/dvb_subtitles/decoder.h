// Renders the display sets of DVB subtitles into region bitmaps (EN 300 743): keeps the page's regions and colour
// look-up tables from one display set to the next, fills regions and decodes the run-length coded objects into them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bitstream/common/context.h"
#include "bitstream/dvb_subtitles/segments.h"

namespace bitstream {

/// The largest display of EN 300 743 (display_width and display_height are 12-bit in effect); larger ones are refused.
inline constexpr uint32_t kDvbSubMaxDisplaySize = 4096;

/// A display set may draw its objects over this many times the pixels of the page's regions, and as often again as
/// it places objects, so that placing one object over and over costs no more than a few pages' worth. The rest is
/// refused.
inline constexpr uint32_t kDvbSubDrawingLimit = 8;

/// One colour: Y, Cb, Cr, T, or R, G, B, T under RGB output. T is transparency: 0 opaque, 255 invisible.
using DvbSubColour = std::array<uint8_t, 4>;

struct dvb_sub_clut {
  uint8_t CLUT_id{};
  uint8_t version{};
  std::array<DvbSubColour, 4> entries_2_bit{};
  std::array<DvbSubColour, 16> entries_4_bit{};
  std::array<DvbSubColour, 256> entries_8_bit{};
};

struct dvb_sub_region {
  uint8_t visible{};
  uint8_t filled{};
  uint8_t region_id{};
  uint16_t x{};  ///< On the display, the display window's offset included.
  uint16_t y{};
  uint16_t width{};
  uint16_t height{};
  /// Byte k of the colour of each pixel, in rows of `width`.
  std::array<std::vector<uint8_t>, 4> planes;
  /// The last composition of the region, which later display sets may leave out.
  std::optional<dvb_sub_region_composition> composition;
};

/// The map tables of EN 300 743, 10.4 to 10.6, which an object may replace for the field being decoded.
struct dvb_sub_map_tables {
  std::array<uint8_t, 4> map_2_to_4{0x0, 0x7, 0x8, 0xF};
  std::array<uint8_t, 4> map_2_to_8{0x00, 0x77, 0x88, 0xFF};
  std::array<uint8_t, 16> map_4_to_8{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
};

struct dvb_sub_decoder {
  dvb_sub_display_definition display;
  uint8_t page_ready{};
  uint8_t last_data_type{};
  /// CLUT entries of the line being decoded, at the depth of the region drawn into; pixels beyond it are dropped.
  std::vector<uint8_t> line;
  uint64_t line_pixels{};
  uint8_t line_depth{};  ///< The region_depth of the object being drawn.
  dvb_sub_map_tables map_tables;
  std::vector<dvb_sub_region> regions;
  std::vector<dvb_sub_clut> cluts;
  uint8_t rgb_output{};
  uint8_t luma_inversion{};  ///< Y becomes 235 - Y.
  /// The object lines that the last display set drew into its regions, placement by placement: the work of drawing,
  /// which `kDvbSubDrawingLimit` bounds.
  uint64_t lines_visited{};
  /// The pixels of those lines that fell inside the regions, which the budget of `kDvbSubDrawingLimit` pays.
  uint64_t pixels_drawn{};
};

/// Null when memory runs out.
std::unique_ptr<dvb_sub_decoder> dvb_sub_decoder_create();
void dvb_sub_decoder_destroy(std::unique_ptr<dvb_sub_decoder>& decoder);

/// Brings the regions up to date with a display set: 0 once a page has been set up by an acquisition point or mode
/// change, also when no region is visible; `kNotEnoughData` before, or without a page composition; `kBadData` for a
/// display or regions too large, or objects that would draw beyond `kDvbSubDrawingLimit`, after which the page shows
/// nothing until the next one is set up; `kNullArgument` for a bad CLUT entry; `kOutOfMemory`.
Result dvb_sub_decoder_process(dvb_sub_decoder* decoder, const dvb_sub_display_set* set);

/// One pixel-data sub-block (EN 300 743, 7.2.5.1): a code string adds to `line` at `line_depth`, a map table replaces
/// one of `map_tables`, and 0xF0 ends the line. `last_data_type` tells which.
Result decode_pixel_data_sub_block(BitstreamContext& bs, dvb_sub_decoder* decoder);

/// The default contents of the three tables (EN 300 743, 10.1 to 10.3), as Y, Cb, Cr, T.
struct DvbSubDefaultCluts {
  std::array<DvbSubColour, 4> entries_2_bit;
  std::array<DvbSubColour, 16> entries_4_bit;
  std::array<DvbSubColour, 256> entries_8_bit;
};
const DvbSubDefaultCluts& dvb_sub_default_cluts();
/// Computes them; `dvb_sub_default_cluts` keeps what its first call gave.
DvbSubDefaultCluts dvb_sub_default_cluts_init();

/// An 8-bit BT.601 colour with components of 0 to 255, as limited-range Y, Cb, Cr.
DvbSubColour dvb_sub_rgb_to_ycbcr(double r, double g, double b, double t);

/// What a CLUT entry of 8-bit Y, Cb, Cr, T becomes under the decoder's options: Y 0 stands for full transparency,
/// luma is inverted, and RGB output converts back to full-range R, G, B.
DvbSubColour dvb_sub_output_colour(const dvb_sub_decoder& decoder, DvbSubColour ycbcrt);

}  // namespace bitstream
