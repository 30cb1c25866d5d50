// The PES data field of DVB subtitles (EN 300 743, 7.1 and 7.2): its segments as plain records, their syntax as
// read, size and write passes, and the display set that one data field carries, sorted by kind.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "bitstream/common/codec_pass.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

/// segment_type (EN 300 743, table 7). Other values are reserved or private, and carry nothing that is read.
struct DvbSubSegmentType {
  static constexpr uint8_t kPageComposition = 0x10;
  static constexpr uint8_t kRegionComposition = 0x11;
  static constexpr uint8_t kClutDefinition = 0x12;
  static constexpr uint8_t kObjectData = 0x13;
  static constexpr uint8_t kDisplayDefinition = 0x14;
  static constexpr uint8_t kDisparitySignalling = 0x15;
  static constexpr uint8_t kAlternativeClut = 0x16;
  static constexpr uint8_t kEndOfDisplaySet = 0x80;
  static constexpr uint8_t kStuffing = 0xFF;
};

inline constexpr uint8_t kDvbSubDataIdentifier = 0x20;
inline constexpr uint8_t kDvbSubSyncByte = 0x0F;
inline constexpr uint8_t kDvbSubEndMarker = 0xFF;
/// sync_byte, segment_type, page_id and segment_length.
inline constexpr size_t kDvbSubSegmentHeaderSize = 6;

/// page_state (EN 300 743, table 9).
struct DvbSubPageState {
  static constexpr uint8_t kNormalCase = 0;
  static constexpr uint8_t kAcquisitionPoint = 1;
  static constexpr uint8_t kModeChange = 2;
};

struct dvb_sub_page_composition {
  struct region {
    uint8_t region_id{};
    uint8_t reserved{};
    uint16_t region_horizontal_address{};
    uint16_t region_vertical_address{};
  };
  uint8_t page_time_out{};  ///< Seconds.
  uint8_t page_version_number{};
  uint8_t page_state{};
  std::vector<region> regions;
};

struct dvb_sub_region_composition {
  struct object {
    uint16_t object_id{};
    uint8_t object_type{};
    uint8_t object_provider_flag{};
    uint16_t object_horizontal_position{};
    uint16_t object_vertical_position{};
    uint8_t foreground_pixel_code{};  ///< Only for the character object types 1 and 2.
    uint8_t background_pixel_code{};
  };
  uint8_t region_id{};
  uint8_t region_version_number{};
  uint8_t region_fill_flag{};
  uint16_t region_width{};
  uint16_t region_height{};
  uint8_t region_level_of_compatibility{};
  uint8_t region_depth{};  ///< 1, 2 and 3 for 2, 4 and 8 bits per pixel.
  uint8_t CLUT_id{};
  uint8_t region_8_bit_pixel_code{};
  uint8_t region_4_bit_pixel_code{};
  uint8_t region_2_bit_pixel_code{};
  std::vector<object> objects;
};

struct dvb_sub_clut_definition {
  /// The values of a reduced-range entry are kept as sent: 6, 4, 4 and 2 bits.
  struct entry {
    uint8_t CLUT_entry_id{};
    uint8_t two_bit_entry_CLUT_flag{};
    uint8_t four_bit_entry_CLUT_flag{};
    uint8_t eight_bit_entry_CLUT_flag{};
    uint8_t full_range_flag{};
    uint8_t Y_value{};
    uint8_t Cb_value{};
    uint8_t Cr_value{};
    uint8_t T_value{};
  };
  uint8_t CLUT_id{};
  uint8_t CLUT_version_number{};
  std::vector<entry> entries;
};

/// object_coding_method.
struct DvbSubCoding {
  static constexpr uint8_t kPixels = 0;
  static constexpr uint8_t kCharacters = 1;
  static constexpr uint8_t kProgressivePixels = 2;
};

struct dvb_sub_object_data {
  uint16_t object_id{};
  uint8_t object_version_number{};
  uint8_t object_coding_method{};
  uint8_t non_modifying_colour_flag{};
  uint16_t top_field_data_block_length{};
  uint16_t bottom_field_data_block_length{};
  uint8_t number_of_codes{};
  /// Pixels: the top field's bytes, then the bottom field's. Progressive pixels: all that follows, unread.
  std::vector<uint8_t> data;
  std::vector<uint16_t> character_code;
};

/// The sizes are less one, as sent.
struct dvb_sub_display_definition {
  uint8_t dds_version_number{};
  uint8_t display_window_flag{};
  uint16_t display_width{};
  uint16_t display_height{};
  uint16_t display_window_horizontal_position_minimum{};
  uint16_t display_window_horizontal_position_maximum{};
  uint16_t display_window_vertical_position_minimum{};
  uint16_t display_window_vertical_position_maximum{};
};

struct dvb_sub_alternative_clut {
  struct entry {
    uint16_t luma_value{};
    uint16_t chroma1_value{};
    uint16_t chroma2_value{};
    uint16_t T_value{};
  };
  uint8_t CLUT_id{};
  uint8_t CLUT_version_number{};
  uint8_t CLUT_entry_max_number{};
  uint8_t colour_component_type{};
  uint8_t output_bit_depth{};
  uint8_t dynamic_range_and_colour_gamut{};
  std::vector<entry> entries;
};

struct dvb_sub_segment {
  using Payload =
      std::variant<std::monostate, dvb_sub_page_composition, dvb_sub_region_composition, dvb_sub_clut_definition,
                   dvb_sub_object_data, dvb_sub_display_definition, dvb_sub_alternative_clut>;
  uint8_t segment_type{};
  uint16_t page_id{};
  uint16_t segment_length{};  ///< Set by the measuring pass.
  Payload payload;            ///< Empty for the types without a record.
};

/// What one page contributes after the compositions.
struct dvb_sub_page_segments {
  std::vector<dvb_sub_clut_definition> CLUT_definitions;
  std::vector<dvb_sub_alternative_clut> alternative_CLUTs;
  std::vector<dvb_sub_object_data> objects;
};

/// The segments of one PES data field. The page ids and the filter flag are the reader's settings and survive reads.
struct dvb_sub_display_set {
  uint16_t composition_page_id{};
  uint16_t ancillary_page_id{};
  /// Off: every segment counts as one of the composition page.
  uint8_t page_filter{};
  std::optional<dvb_sub_display_definition> display_definition;
  std::optional<dvb_sub_page_composition> page_composition;
  std::vector<dvb_sub_region_composition> region_compositions;
  dvb_sub_page_segments composition_page;
  dvb_sub_page_segments ancillary_page;
};

/// Where a data field's segments have got to; each kind may follow only those before it.
enum dvb_sub_parse_state : int32_t {
  PS_INVALID = -1,
  PS_START,
  PS_DDS,
  PS_PCS,
  PS_RCS,
  PS_DSS,
  PS_CDS,
  PS_ACS,
  PS_ODS,
  PS_CDS_ANCILLARY,
  PS_ACS_ANCILLARY,
  PS_ODS_ANCILLARY,
  PS_EODSS,
};

/// "PS_PCS" and so on; empty for a value without a name.
const char* dvb_sub_parse_state_name(dvb_sub_parse_state state);

/// Failed checks are logged under this source.
inline constexpr CodecSyntax kDvbSubSyntax{
    .log_source = log_sources::kDvbSubtitleHeaders, .escaped = false, .bounded = true};

// Each payload is bounded by its segment_length: a read takes the loop entries that start inside it, and fails with
// `kNotEnoughData` for one that does not end inside it.
void page_composition_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_page_composition* p);
CODEC_OPERATIONS(page_composition_segment, kDvbSubSyntax);
void region_composition_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_region_composition* p);
CODEC_OPERATIONS(region_composition_segment, kDvbSubSyntax);
void CLUT_definition_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_clut_definition* p);
CODEC_OPERATIONS(CLUT_definition_segment, kDvbSubSyntax);
/// A write emits the stuffing byte after pixel data when `segment_length` says that it was there.
void object_data_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_object_data* p);
CODEC_OPERATIONS(object_data_segment, kDvbSubSyntax);
void display_definition_segment_OP(CodecPass& s, dvb_sub_display_definition* p);
CODEC_OPERATIONS(display_definition_segment, kDvbSubSyntax);
void alternative_CLUT_segment_OP(CodecPass& s, uint16_t segment_length, dvb_sub_alternative_clut* p);
CODEC_OPERATIONS(alternative_CLUT_segment, kDvbSubSyntax);

/// One segment: a read replaces the payload and leaves the cursor at the segment's end, whatever the payload.
/// `kNotEnoughData` when the segment is not all there; `kBadData` for a payload that does not fit its segment_length;
/// `kNotImplemented` for disparity signalling, whose payload is not read. The measuring pass stores segment_length.
void subtitling_segment_OP(CodecPass& s, dvb_sub_segment* seg);
CODEC_OPERATIONS(subtitling_segment, kDvbSubSyntax);

/// Empties the set but for its page ids and filter. Ignores null.
void dvb_sub_display_set_release(dvb_sub_display_set* set);

/// Reads one PES data field into the set, which is emptied first. `kNotEnoughData` when it ends early, also before
/// the end marker; `kInconsistent` for segments out of order (EN 300 743, 5.1). Segments of other pages than those of
/// a filtered set, of reserved types and of disparity signalling are passed over.
Result dvb_sub_display_set_read(BitstreamContext& bs, dvb_sub_display_set* set);

}  // namespace bitstream
