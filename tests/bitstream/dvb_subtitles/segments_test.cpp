/*
 * Checks the parsing of a whole data field into a dvb_sub_display_set, and the reading, measuring
 * and writing of single segments. The display set tests go through Read: page ids and the page
 * filter in the set are input, while the segments of an earlier read are replaced. Tables of small
 * fields pair each break of order or length with its result, some with the logged message too. The
 * round trip ties the read, size and write operations together, since each takes the segment the
 * one before has filled.
 */
#include "bitstream/dvb_subtitles/segments.h"

#include <gtest/gtest.h>

#include "subtitles.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;

// The set is not reset here, so a caller can fill in the page ids and page_filter first and the
// parser finds them there.
Result Read(ByteSpan field, dvb_sub_display_set& set) {
  BitstreamContext context = ReadContext(field);
  return dvb_sub_display_set_read(context, &set);
}

const Bytes kPcs = PageComposition(1, {{1, 10, 20}});
const Bytes kRcs = RegionComposition{}.Pack();
const Bytes kClut = ClutDefinition(0, {{1, 7, 200, 128, 128, 0}});
const Bytes kObject = ObjectData(5, CodeLine(2, {1, 2, 3}), {});

// The order is display definition, page, regions, CLUTs, objects, end. Region and end segments may
// repeat, a page composition may not. In the case of the blocks beyond the segment the payload has
// 9 bytes, 7 of them fixed, and claims 4 bytes of pixel data: 9 - 7 - 4 = -2, which as an unsigned
// 64-bit number is the 18446744073709551614 in the message.
TEST(DvbSubDisplaySet, KeepsTheOrderOfEn300743) {
  const struct {
    const char* name;
    Bytes field;
    Result result;
    // A part of the message to be found in the log; null leaves the log unchecked.
    const char* logged;
  } cases[] = {
      {"nothing but the marker", Hex("20 00 FF"), kOk, nullptr},
      {"all kinds in order",
       DataField({DisplayDefinition(720, 576), kPcs, kRcs, kRcs, kClut, kObject, EndOfDisplaySet(), EndOfDisplaySet()}),
       kOk, nullptr},
      {"a display definition late", DataField({kPcs, DisplayDefinition(720, 576)}), kInconsistent,
       "Invalid state transiton: PS_PCS -> PS_DDS"},
      {"two pages", DataField({kPcs, kPcs}), kInconsistent, "Invalid state transiton: PS_PCS -> PS_PCS"},
      {"a CLUT after an object", DataField({kPcs, kObject, kClut}), kInconsistent, "PS_ODS -> PS_CDS"},
      {"a region after the end", DataField({kPcs, EndOfDisplaySet(), kRcs}), kInconsistent, "PS_EODSS -> PS_RCS"},
      {"no end marker", Join({Hex("20 00"), kPcs}), kNotEnoughData, nullptr},
      {"a segment cut short", Join({Hex("20 00"), Bytes(kPcs.begin(), kPcs.end() - 1)}), kNotEnoughData, nullptr},
      {"no data", {}, kNotEnoughData, nullptr},
      {"another data_identifier", Hex("21 00 FF"), kBadData, "data_identifier(33) == 0x20(32)"},
      {"another stream", Hex("20 01 FF"), kBadData, "subtitle_stream_id(1) == 0x00(0)"},
      {"another sync byte", Hex("20 00 0E 10 0001 0000 FF"), kBadData, "sync_byte(14) == 0x0F(15)"},
      {"another marker", Hex("20 00 0F 80 0001 0000 FE"), kBadData, "sync_byte(254) == 0x0F(15)"},
      // The stuffing length is computed without sign, so pixel data longer than the segment give a huge one.
      {"blocks beyond the segment", DataField({Segment(0x13, 1, Hex("0007 01 0004 0000 10 40"))}), kBadData,
       "stuffing_length(18446744073709551614) <= 1(1)"},
      {"bad stuffing", DataField({Segment(0x13, 1, Hex("0007 01 0001 0000 10 FF"))}), kBadData,
       "stuff_bits(255) == 0x00(0)"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so that the message of an earlier case cannot satisfy a later
    // one.
    const LogCapture log;
    dvb_sub_display_set set;
    EXPECT_EQ(Read(c.field, set), c.result) << c.name;
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.name;
    }
  }
}

TEST(DvbSubDisplaySet, SortsSegmentsByKind) {
  dvb_sub_display_set set;
  // Region 2 leaves its size and depth at the defaults of RegionComposition, which the 16 and 2
  // expected below rely on.
  ASSERT_EQ(Read(DataField({DisplayDefinition(1920, 1080, true, 100, 50), kPcs, kRcs,
                            RegionComposition{.id = 2, .objects = {{5, 1, 2}, {6, 3, 4}}}.Pack(), kClut, kObject,
                            EndOfDisplaySet()}),
                 set),
            kOk);
  ASSERT_TRUE(set.display_definition && set.page_composition);
  // The stream holds the size minus one, so 1920 is read as 1919. The far edge of the window is
  // likewise the last line, 1079 of 1080.
  EXPECT_EQ(set.display_definition->display_width, 1919);
  EXPECT_EQ(set.display_definition->display_window_horizontal_position_minimum, 100);
  EXPECT_EQ(set.display_definition->display_window_vertical_position_maximum, 1079);
  EXPECT_EQ(set.page_composition->page_state, 1);
  ASSERT_EQ(set.page_composition->regions.size(), 1U);
  EXPECT_EQ(set.page_composition->regions[0].region_vertical_address, 20);
  ASSERT_EQ(set.region_compositions.size(), 2U);
  const dvb_sub_region_composition& second = set.region_compositions[1];
  EXPECT_EQ(second.region_id, 2);
  EXPECT_EQ(second.region_width, 16);
  EXPECT_EQ(second.region_depth, 2);
  ASSERT_EQ(second.objects.size(), 2U);
  EXPECT_EQ(second.objects[1].object_id, 6);
  EXPECT_EQ(second.objects[1].object_horizontal_position, 3);
  EXPECT_EQ(second.objects[1].object_vertical_position, 4);
  ASSERT_EQ(set.composition_page.CLUT_definitions.size(), 1U);
  // The index is the place in the list and not the entry id, which is 1 here. The flag value 7
  // given to kClut sets all three depth flags.
  const auto& entry = set.composition_page.CLUT_definitions[0].entries.at(0);
  EXPECT_EQ(entry.Y_value, 200);
  EXPECT_TRUE(entry.two_bit_entry_CLUT_flag && entry.four_bit_entry_CLUT_flag && entry.eight_bit_entry_CLUT_flag);
  ASSERT_EQ(set.composition_page.objects.size(), 1U);
  // The one line is all of the data, as the bottom field was left empty.
  EXPECT_EQ(set.composition_page.objects[0].data, CodeLine(2, {1, 2, 3}));

  // A later read keeps nothing of this one.
  ASSERT_EQ(Read(Hex("20 00 FF"), set), kOk);
  EXPECT_FALSE(set.page_composition || set.display_definition);
  EXPECT_TRUE(set.region_compositions.empty() && set.composition_page.objects.empty());
}

// Two of the skipped payloads begin with 0F, the sync byte, so passing over them by anything but
// the segment length would lose the object behind them. An object may have one byte of stuffing at
// most: in the case with two, the payload has 10 bytes, 7 fixed and 1 of pixel data, and 10 - 7 -
// 1 = 2 is refused.
TEST(DvbSubDisplaySet, ReadsEachPayloadWithinItsSegment) {
  const LogCapture quiet;
  const struct {
    const char* name;
    Bytes field;
    Result result;
    // Objects expected on the composition page, compared only where the read succeeds.
    size_t objects;
  } cases[] = {
      // Reserved and private types, stuffing and disparity signalling are passed over.
      {"a private type", DataField({kPcs, Segment(0x40, 1, Hex("0F 10 00 01")), kObject}), kOk, 1},
      {"stuffing", DataField({kPcs, Segment(0xFF, 1, Hex("0F 13 FF 80")), kObject}), kOk, 1},
      {"disparity", DataField({kPcs, kRcs, Segment(0x15, 1, Hex("0102 0304")), kObject}), kOk, 1},
      {"an object with its stuffing",
       DataField({ObjectData(7, Hex("10 40"), Hex("F0"), false), ObjectData(8, Hex("10 40"), Hex("F0 00"), true)}), kOk,
       2},
      // An empty object's stuffing byte is not taken for the next segment's sync byte.
      {"an empty object", DataField({ObjectData(7, {}, {}, true), kObject}), kOk, 2},
      {"an empty object with any stuffing", DataField({Segment(0x13, 1, Hex("0007 01 0000 0000 55")), kObject}), kOk,
       2},
      {"bad stuffing", DataField({Segment(0x13, 1, Hex("0007 01 0001 0000 10 FF"))}), kBadData, 0},
      {"blocks beyond the segment", DataField({Segment(0x13, 1, Hex("0007 01 0004 0000 10 40")), kObject}), kBadData,
       0},
      {"two bytes of stuffing", DataField({Segment(0x13, 1, Hex("0007 01 0001 0000 10 00 00")), kObject}), kBadData, 0},
      // A region entry cut by the segment's end must not run into the next segment.
      {"an entry cut short", DataField({Segment(0x10, 1, Hex("0A 07 01 FF 0000")), kRcs}), kBadData, 0},
      {"a display definition cut short", DataField({Segment(0x14, 1, Hex("08 02CF 023F 0000"))}), kBadData, 0},
  };
  for (const auto& c : cases) {
    dvb_sub_display_set set;
    EXPECT_EQ(Read(c.field, set), c.result) << c.name;
    if (c.result == kOk) {
      EXPECT_EQ(set.composition_page.objects.size(), c.objects) << c.name;
    }
  }
}

TEST(DvbSubDisplaySet, FilterKeepsTheCompositionAndAncillaryPages) {
  // Page 2 is the composition page, 9 the ancillary page, and 5 belongs to neither. The CLUT of
  // page 9 comes after the object of page 2, which within one page would be out of order; it is
  // accepted because the ancillary page has parse states of its own, such as PS_ODS_ANCILLARY.
  const Bytes field =
      DataField({PageComposition(1, {}, 2), ClutDefinition(0, {}, 0, 2), ObjectData(1, {}, {}, false, false, 2),
                 ClutDefinition(0, {}, 0, 9), ObjectData(3, {}, {}, false, false, 9), PageComposition(1, {}, 5),
                 ObjectData(4, {}, {}, false, false, 5)});
  dvb_sub_display_set set{.composition_page_id = 2, .ancillary_page_id = 9, .page_filter = 1};
  ASSERT_EQ(Read(field, set), kOk);
  EXPECT_EQ(set.composition_page.objects.size(), 1U);
  EXPECT_EQ(set.ancillary_page.CLUT_definitions.size(), 1U);
  ASSERT_EQ(set.ancillary_page.objects.size(), 1U);
  EXPECT_EQ(set.ancillary_page.objects[0].object_id, 3);
  // The read replaces the segments in the set but keeps the ids it was given.
  EXPECT_EQ(set.composition_page_id, 2);

  // Without the filter, page 5's composition is a second one.
  const LogCapture quiet;
  dvb_sub_display_set unfiltered;
  EXPECT_EQ(Read(field, unfiltered), kInconsistent);

  // With one id for both pages, all of it is the composition page's.
  dvb_sub_display_set same{.composition_page_id = 9, .ancillary_page_id = 9, .page_filter = 1};
  // Page 7 matches neither id, so of the two objects only number 3 stays.
  ASSERT_EQ(Read(DataField({ClutDefinition(0, {}, 0, 9), ObjectData(3, {}, {}, false, false, 9),
                            ObjectData(4, {}, {}, false, false, 7)}),
                 same),
            kOk);
  EXPECT_EQ(same.composition_page.objects.size(), 1U);
  EXPECT_TRUE(same.ancillary_page.objects.empty());
}

// Each segment is read, measured, written, read again and written again. The first output may lose
// reserved bits, so it is compared with the input bit by bit: FF sent and F0 written passes, while
// 0F sent and 1F written leaves 10 and fails. The second output has nothing more to lose and must
// equal the first.
TEST(DvbSubSegment, SizeAndWriteGiveBackWhatWasRead) {
  // The raw object segment has the coding byte 04, character codes in place of pixels, and the 02
  // after it announces the two codes 1234 and 5678.
  const Bytes segments[] = {
      DisplayDefinition(1280, 720, true, 8, 16),
      PageComposition(2, {{1, 10, 20}, {2, 30, 40}}, 3, 5),
      RegionComposition{.id = 4, .width = 300, .height = 20, .depth = 3, .clut = 2, .objects = {{9, 7, 8}}}.Pack(),
      ClutDefinition(2, {{1, 4, 200, 100, 50, 25}, {2, 3, 40, 9, 5, 2, false}}, 3),
      ObjectData(9, CodeLine(8, {1, 1, 1, 4}), CodeLine(8, {0, 0}), true, true),
      Segment(0x13, 1, Hex("0009 04 02 1234 5678")),
      Segment(0x16, 1, Hex("02 30 00 40 FFEEDDCC 11223344")),
      Segment(0xFF, 1, Hex("FFFF FF")),
  };
  for (const Bytes& sent : segments) {
    BitstreamContext in = ReadContext(sent);
    dvb_sub_segment seg;
    ASSERT_EQ(subtitling_segment_OP_READ(in, &seg), kOk) << ToHex(sent);
    EXPECT_EQ(BytesLeft(in), 0U);
    // Objects and stuffing take their padding from it; the others are measured from nothing.
    const uint16_t length = seg.segment_length;
    // With the length cleared, OP_SIZE has to work it out from the fields. For types 0x13 and 0xFF
    // the length is itself input: it alone tells how much padding there was, so clearing it would
    // lose that number.
    if (seg.segment_type != 0x13 && seg.segment_type != 0xFF) seg.segment_length = 0;
    // This context has no buffer and only counts. OP_SIZE also puts segment_length back into the
    // segment, ahead of OP_WRITE.
    BitstreamContext counter;
    ASSERT_EQ(subtitling_segment_OP_SIZE(counter, &seg), kOk);
    EXPECT_EQ(seg.segment_length, length) << ToHex(sent);
    EXPECT_EQ(counter.size, sent.size());

    Bytes written(sent.size());
    BitstreamContext out = WriteContext(written);
    ASSERT_EQ(subtitling_segment_OP_WRITE(out, &seg), kOk);
    BitstreamContext again = ReadContext(written);
    dvb_sub_segment reread;
    ASSERT_EQ(subtitling_segment_OP_READ(again, &reread), kOk);
    Bytes rewritten(sent.size());
    BitstreamContext out2 = WriteContext(rewritten);
    ASSERT_EQ(subtitling_segment_OP_WRITE(out2, &reread), kOk);
    EXPECT_EQ(rewritten, written);
    // Only reserved bits, written as zeros, may differ.
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(written[i] & ~sent[i], 0) << i << ToHex(sent);
  }
}

TEST(DvbSubParseState, HasNames) {
  EXPECT_STREQ(dvb_sub_parse_state_name(PS_INVALID), "PS_INVALID");
  EXPECT_STREQ(dvb_sub_parse_state_name(PS_ODS_ANCILLARY), "PS_ODS_ANCILLARY");
  EXPECT_STREQ(dvb_sub_parse_state_name(PS_EODSS), "PS_EODSS");
  // A value without a name gives an empty string and not null.
  EXPECT_STREQ(dvb_sub_parse_state_name(static_cast<dvb_sub_parse_state>(12)), "");
}

}  // namespace
}  // namespace test
