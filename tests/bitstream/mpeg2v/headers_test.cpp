/*
 * Feeds hand-packed MPEG-2 video units to the header reader, mainly for refusals, rare extensions
 * and state that lasts from one unit to the next. The fixture holds one header store per test, and
 * Take reads a unit into it and expects the same bytes when the stored header is written again.
 * Order matters for this reason: extensions are applied to the sequence header before them, and
 * slices and pan-scan items are laid out by extensions taken earlier. Where a unit is not
 * rewritten as it came, the test calls the reader itself.
 */
#include <gtest/gtest.h>

#include "bitstream/mpeg2v/names.h"
#include "rewrite.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;

// Units begin with the start code value, without the 00 00 01 in front. Digits are grouped by
// field, so 2D0 and 240 are 12 bits each.
constexpr const char* kSequence = "B3 2D0 240 2 4 FFFFE380";  // 720x576, 4:3, 30000/1001.
constexpr const char* kExtension = "B5 1 48 2 00 01 00 00";   // Main at Main, interlaced.
constexpr const char* kFramePicture = "B5 8 FFFF 3 80 00";

BitPacker Extension(int id) { return BitPacker().Bits(8, 0xB5).Bits(4, id); }

/// An I picture's header with this extra information.
Bytes Picture(const Bytes& extra) {
  // Picture start code 0, temporal reference 5, coding type 1 and a delay of 16 ones. Each extra
  // byte then has a 1 bit in front, making 9 bits, and a 0 bit ends the list.
  BitPacker bits = BitPacker().Bits(8, 0).Bits(10, 5).Bits(3, 1).Ones(16);
  for (const uint8_t byte : extra) bits.Flag(true).Bits(8, byte);
  return bits.Flag(false).bytes();
}

class Mpeg2Headers : public testing::Test {
 protected:
  /// Expects the unit to read and to be written back as it is.
  void Take(const Bytes& unit) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(mpeg2_unit_read(unit, &h), kOk) << ToHex(unit);
    EXPECT_EQ(ToHex(Emit(StoredSyntax(unit, h))), ToHex(unit));
  }
  void Take(const char* digits) { Take(Hex(digits)); }

  mpeg2_headers h;
};

TEST_F(Mpeg2Headers, RefusesForbiddenValuesWithOneLogLine) {
  // The bits 001 skip the two luminance matrices and load the chroma intra one. A weight of 16
  // fails as the first entry, which must be 8; a weight of 0 fails the check against zero.
  const auto chroma_matrix = [](uint8_t weight) { return Extension(3).Bits(3, 1).Raw(Bytes(64, weight)).bytes(); };
  const std::pair<Bytes, const char*> cases[] = {
      {Hex("B3 2D0 240 0 3 FFFFE380"), "h->aspect_ratio_information(0) != 0(0)"},
      {Hex("B3 2D0 240 F 3 FFFFE380"), "h->aspect_ratio_information(15) < 0b1111(15)"},
      {Hex("B3 2D0 240 2 9 FFFFE380"), "h->frame_rate_code(9) < 0b1001(9)"},
      {Hex("B3 2D0 240 2 3"), "marker_bit(0) == 1(1)"},
      {Hex("B5 1 48 0 00 01 00 00"), "h->chroma_format(0) != 0(0)"},
      {Hex("B5 2 C"), "h->video_format(6) < 0b110(6)"},
      {Hex("B5 2 B 01 01 09"), "h->matrix_coefficients(9) < 8(8)"},
      {Hex("B8 60 08 00 00"), "h->time_code.time_code_hours(24) <= 23(23)"},
      {Hex("00 00 07 FF F8"), "h->picture_coding_type(0) != 0(0)"},
      {Hex("00 00 17 FF F8 00"), "h->forward_f_code(0) != 0(0)"},
      {Hex("B5 8 FF0F 3 00 80"), "h->f_code[1][0](0) != 0(0)"},
      {Hex("B5 8 FFFF 1 00 80"), "h->picture_structure(1) == MPEG2_PIC_STRUCT_FRAME(3)"},
      {Hex("B5 8 FFFF 3 02 00"), "h->repeat_first_field(1) == 0(0)"},
      {chroma_matrix(16), "h->chroma_intra_quantiser_matrix[0](16) == 8(8)"},
      {chroma_matrix(0), "h->chroma_intra_quantiser_matrix[n](0) != 0(0)"},
      {Hex("01"), "h->quantiser_scale_code(0) >= 1(1)"},
  };
  // Puts a valid sequence into the store, so that the checks after the loop can tell what the
  // refusals took away.
  Take(kSequence);
  for (const auto& [unit, message] : cases) {
    const LogCapture log;
    EXPECT_EQ(mpeg2_unit_read(unit, &h), kBadData) << message;
    // The whole log is compared, so a refusal may not leave a second message. The sequence header
    // cut behind its frame rate fails at the marker bit, as bits past the end read as 0.
    EXPECT_EQ(log.messages(), std::vector<std::string>{message});
  }
  EXPECT_FALSE(h.seq_header.present || h.seq_header_ext.present || h.pic_header.present);
  // Refused headers are no longer present, but the rate derived from the good sequence header,
  // 30000, survives.
  EXPECT_EQ(h.frame_rate_num, 30000U);

  const LogCapture log;
  const Bytes display = Hex("B5 2");
  BitstreamContext context = ReadContext(display);
  EXPECT_EQ(mpeg2_seq_ext_read(context, &h.seq_header_ext), kBadData);
  EXPECT_TRUE(log.Contains("extension_start_code_identifier(2) == MPEG2_EXTENSION_SEQ(1)"));
  EXPECT_EQ(mpeg2_pic_display_ext_write(context, nullptr, nullptr, &h.pic_display_ext), kBadData);
}

TEST_F(Mpeg2Headers, MapsProfileAndLevel) {
  // In 0x48 the profile bits are 4 and the level bits 8, which map to 2 and 2. 0x4C has an unknown
  // level and loses only that. 0xC8 is 0x48 with the escape bit set and must not pass as Main at
  // Main.
  const std::tuple<uint8_t, uint32_t, uint32_t> cases[] = {{0x48, 2, 2}, {0x44, 2, 4}, {0x16, 5, 3}, {0x52, 1, 5},
                                                           {0x4C, 2, 0}, {0x0A, 0, 1}, {0x82, 7, 4}, {0x8B, 6, 3},
                                                           {0x84, 0, 0}, {0xC8, 0, 0}};
  for (const auto& [code, profile, level] : cases) {
    Take(Extension(1).Bits(8, code).Bits(4, 2).Raw(Hex("00 01 00 00")).bytes());
    EXPECT_EQ(std::pair(h.seq_header_ext.profile, h.seq_header_ext.level), std::pair(profile, level)) << +code;
  }
}

TEST_F(Mpeg2Headers, RepeatedSequenceExtensionDoesNotCompound) {
  Take(kSequence);
  // The extension adds a high bit to both sizes, 720 + 4096 = 4816 and 576 + 4096 = 4672, and
  // doubles the rate, 30000 * (1 + 1).
  Take("B5 1 48 2 A0 01 00 20");
  // Sent again, it must start from the sequence header's values. Added to the previous result, the
  // width would become 8912 and the rate 120000.
  Take("B5 1 48 2 A0 01 00 20");
  EXPECT_EQ(std::tuple(h.frame_width, h.frame_height, h.frame_rate_num), std::tuple(4816U, 4672U, 60000U));
  Take(kExtension);
  EXPECT_EQ(std::tuple(h.frame_width, h.frame_height, h.frame_rate_num), std::tuple(720U, 576U, 30000U));
}

TEST_F(Mpeg2Headers, NewSequenceForgetsTheOptionalExtensions) {
  Take(kSequence);
  // The colour description flag is off, so the matrix coefficients take their default of 2.
  Take(Extension(2).Bits(3, 1).Flag(false).Bits(14, 704).Ones(1).Bits(14, 576).bytes());
  EXPECT_EQ(h.seq_display_ext.matrix_coefficients, 2);
  // Has to come before the slice: with data partitioning, a slice carries a 7-bit priority
  // breakpoint ahead of its quantiser.
  Take(Extension(5).Bits(2, MPEG2_SCALABLE_DATA_PARTITIONING).Bits(4, 1).bytes());
  Take(BitPacker().Bits(8, 1).Bits(7, 65).Bits(5, 9).Flag(false).bytes());
  EXPECT_EQ(h.slice_header.priority_breakpoint, 65);

  Take(kSequence);
  EXPECT_FALSE(h.seq_display_ext.present);
  EXPECT_EQ(h.seq_display_ext.video_format, 5);
  // 48 is 01001 and zeros. The five bits give quantiser 9 only if the partitioning is forgotten;
  // otherwise seven bits would go to the breakpoint.
  Take("01 48");
  EXPECT_EQ(h.slice_header.quantiser_scale_code, 9);

  mpeg2_headers_reset(&h);
  // A null store is accepted and nothing happens.
  mpeg2_headers_reset(nullptr);
  EXPECT_FALSE(h.seq_header.present);
  // Reset clears the present flags but leaves the derived width as it was.
  EXPECT_EQ(h.frame_width, 720U);
}

TEST_F(Mpeg2Headers, ReadsWhatFfmpegDoesNotWrite) {
  // 0x443 packs three 5-bit factors, 1, 2 and 3, and the last field adds the 4 that is checked
  // below.
  Take(Extension(5).Bits(6, 0x12).Bits(14, 352).Ones(1).Bits(14, 288).Bits(15, 0x443).Bits(5, 4).bytes());
  EXPECT_EQ(h.seq_scalable_ext.lower_layer_prediction_vertical_size, 288);
  EXPECT_EQ(h.seq_scalable_ext.vertical_subsampling_factor_n, 4);
  Take(Extension(5).Bits(6, 0x31).Bits(2, 2).Bits(3, 5).Bits(3, 6).bytes());
  EXPECT_EQ(h.seq_scalable_ext.picture_mux_factor, 6);
  // The bits 0001 load only the last of the four matrices, here with 64 weights of 33.
  Take(Extension(3).Bits(4, 1).Raw(Bytes(64, 33)).bytes());
  EXPECT_EQ(h.quant_matrix_ext.chroma_non_intra_quantiser_matrix[63], 33);
  Take("B5 8 1234 3 80 7555 68");
  EXPECT_EQ(h.pic_coding_ext.sub_carrier_phase, 0x5A);

  Take(kExtension);
  // An interlaced frame without a repeated field has two frame centre offsets.
  Take(kFramePicture);
  BitPacker offsets = Extension(7);
  // Horizontal and vertical values alternate, each followed by a marker bit: the pairs are (1, 2)
  // and (-300, 4). The negative one checks that 16 bits are read as signed.
  for (const int offset : {1, 2, -300, 4}) offsets.Bits(16, offset).Ones(1);
  Take(offsets.bytes());
  EXPECT_EQ(h.pic_display_ext.number_of_frame_centre_offsets, 2);
  EXPECT_EQ(h.pic_display_ext.frame_centre_horizontal_offset[1], -300);

  const Bytes unit = Hex("B2 47413934");
  user_data data;
  BitstreamContext context = ReadContext(unit);
  EXPECT_EQ(mpeg2_user_data_read(context, &data), kOk);
  EXPECT_EQ(data.data, Ascii("GA94"));
  EXPECT_EQ(Emit([&](CodecPass& s) { user_data_OP(s, &data); }), unit);
}

TEST_F(Mpeg2Headers, TallSliceHasAPositionExtensionAndLosesItsExtraInformation) {
  // AF1 is 2801 lines; a height above 2800 gives slices a 3-bit extension of their position.
  Take("B3 2D0 AF1 2 3 FFFFE380");
  const BitPacker fields = BitPacker().Bits(8, 0xAF).Bits(3, 5).Bits(5, 7).Ones(3).Bits(6, 42);
  // The 18 ones are two extra bytes of 0xFF, each with its leading 1 bit. They are read over and
  // not stored, so the rewritten slice has just the closing 0 bit.
  EXPECT_EQ(mpeg2_unit_read(BitPacker(fields).Ones(18).Flag(false).bytes(), &h), kOk);
  EXPECT_EQ(h.slice_header.slice_vertical_position_extension, 5);
  EXPECT_EQ(Emit(StoredSyntax(Hex("AF"), h)), BitPacker(fields).Flag(false).bytes());
}

TEST_F(Mpeg2Headers, KeepsEveryContentDescriptionItem) {
  const LogCapture log;
  Take(
      Picture(Hex("0000 03 000000"
                  "0001 14 C8 85 02 03  11 C1 020304 56789A  22 41 0B0C0D 123456"
                  "0001 08 80  C1 020304 56789A"
                  "0002 05 30 0001 0002"
                  "0003 08 0102030405060708"
                  "0107 02 00AB"
                  "0004 04 0A0B0C0D")));
  const auto& items = h.pic_header.items;
  ASSERT_EQ(items.size(), 7U);
  EXPECT_EQ(items[0].padding_count, 3U);
  EXPECT_EQ(ToHex(items[1].timecode.fields), ToHex(Hex("03 01 01 05 02 03")));
  EXPECT_EQ(ToHex(items[1].timecode.timestamp.fields), ToHex(Hex("11 01 01 01 020304 05 06 07 08 09 0A")));
  EXPECT_EQ(items[1].timecode.second_timestamp.fields[0], 0x22);
  // No sequence or picture coding extension was taken in this test, and the pan-scan item is kept
  // as raw bytes.
  EXPECT_EQ(items[3].unparsed, Hex("30 0001 0002"));
  EXPECT_EQ(items[5].data_type, 0x107);
  EXPECT_EQ(items[6].picture_length.bytes[3], 0x0D);
  // AB is 171, a reserved byte that should be 0. It is logged, yet the unit is accepted and
  // rewritten unchanged.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"reserved_value(171) == 0(0)"});
  {
    // A reserved byte is judged as it is read, before the item runs out of bytes.
    const LogCapture short_item;
    EXPECT_EQ(mpeg2_unit_read(Picture(Hex("0107 02 01")), &h), kOk);
    EXPECT_EQ(short_item.messages(), std::vector<std::string>{"reserved_value(1) == 0(0)"});
  }

  // A picture without extra information empties the list left by the one before.
  Take(Picture({}));
  EXPECT_EQ(h.pic_header.item_count(), 0U);
  // Three zero bytes make an item of type 0 and length 0, so this is one item more than the store
  // can hold.
  EXPECT_EQ(mpeg2_unit_read(Picture(Bytes(3 * (picture_header::kMaxItems + 1))), &h), kOutOfMemory);
}

TEST_F(Mpeg2Headers, PanScanItemHasAnOffsetForEachDisplayedField) {
  Take(kExtension);
  Take(kFramePicture);
  // The 1 bit in front of an item's first byte belongs to the caller's loop, so here that byte
  // comes without it.
  BitPacker bits = BitPacker().Bits(8, 0);
  for (const uint8_t byte : Hex("02 0D 31 02D0 0240 11121314 21222324")) bits.Flag(true).Bits(8, byte);
  const Bytes wire = bits.bytes();
  content_description_data item;
  BitstreamContext context = ReadContext(wire);
  ASSERT_EQ(content_description_data_OP_READ(context, &h.seq_header_ext, &h.pic_coding_ext, &item), kOk);
  EXPECT_EQ(ToHex(item.pan_scan.fields), ToHex(Hex("03 01 02D0 0240")));
  // Each of the two fields has four bytes, 11121314 and 21222324. Entry 2 collects the third byte
  // of each, 13 and 23, and stays 0 for a third field, which this frame does not have.
  EXPECT_EQ(ToHex(item.pan_scan.offsets[2]), ToHex(Hex("13 23 00")));
}

TEST(Mpeg2Names, NameUnitsByStartCodeOrExtension) {
  // 0x1B0 must not be cut down to B0, which is Reserved, and the extension number 16 is beyond its
  // four bits.
  const std::pair<mpeg2_unit, const char*> cases[] = {
      {{0xAF, 8}, "Slice"},  {{0xB0, 0}, "Reserved"}, {{0xB5, 8}, "Picture Coding Extension"},
      {{0xB9, 0}, "System"}, {{0x1B0, 0}, "UNKNOWN"}, {{0xB5, 16}, "UNKNOWN"}};
  for (const auto& [unit, name] : cases) EXPECT_STREQ(mpeg2_unit_name(&unit), name);
  EXPECT_STREQ(mpeg2_unit_name(nullptr), "");
}

}  // namespace
}  // namespace test
