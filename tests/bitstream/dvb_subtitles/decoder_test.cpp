#include "bitstream/dvb_subtitles/decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "bitstream/readers/dvb_sub_reader.h"
#include "bitstream/support/reader_client.h"
#include "subtitles.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;

/// The codes that one sub-block puts on a line, kept as sent.
std::vector<uint8_t> DecodeLine(ByteSpan block, Result expected = kOk) {
  dvb_sub_decoder decoder;
  decoder.line.resize(1000);
  BitstreamContext context = ReadContext(block);
  EXPECT_EQ(decode_pixel_data_sub_block(context, &decoder), expected) << ToHex(block);
  return {decoder.line.begin(), decoder.line.begin() + static_cast<ptrdiff_t>(decoder.line_pixels)};
}

TEST(DvbSubPixels, CodeStringsGiveTheirPixels) {
  // EN 300 743, 7.2.5.2: code 01, then the end of the string, already on a byte boundary.
  EXPECT_EQ(DecodeLine(Hex("10 40")), (std::vector<uint8_t>{1}));
  for (const unsigned bits : {2U, 4U, 8U}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      // Runs of every length that a code can hold, single pixels and zeros.
      const Bytes noise = RandomBytes(400, seed);
      std::vector<uint8_t> pixels;
      for (size_t i = 0; i + 1 < noise.size() && pixels.size() < 900; i += 2) {
        const size_t run = noise[i] % 4 == 0 ? noise[i + 1] + 1 : noise[i] % 4;
        pixels.insert(pixels.end(), run, static_cast<uint8_t>(noise[i + 1] & ((1U << bits) - 1)));
      }
      pixels.resize(std::min<size_t>(pixels.size(), 900));
      EXPECT_EQ(DecodeLine(CodeLine(bits, pixels, false)), pixels) << bits << " bits, seed " << seed;
    }
  }
}

TEST(DvbSubPixels, RefusesBadCodes) {
  const struct {
    Bytes block;
    const char* logged;
  } cases[] = {
      {Hex("12 00 82"), "p->run_length7(2) >= 3(3)"},
      {Hex("10 50 30"), "stuff_bits(3) == 0b00(0)"},
      {Hex("11 10 0F"), "stuff_bits(15) == 0b0000(0)"},
      {Hex("13"), nullptr},
  };
  for (const auto& c : cases) {
    const LogCapture log;
    DecodeLine(c.block, kBadData);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    } else {
      EXPECT_EQ(log.messages(), std::vector<std::string>{});
    }
  }
  // A line under way may take more code strings and map tables before its end code, but nothing else.
  dvb_sub_decoder line;
  line.line.resize(10);
  const Bytes blocks = Hex("10 40  11 10 00  20 0123  13");
  BitstreamContext at = ReadContext(blocks);
  const LogCapture log;
  for (const Result result : {kOk, kOk, kOk, kBadData}) EXPECT_EQ(decode_pixel_data_sub_block(at, &line), result);
  EXPECT_EQ(line.line_pixels, 2U);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"end_of_object_line_code(19) == 0xF0(240)"});
  // Pixels beyond the line are dropped.
  dvb_sub_decoder decoder;
  decoder.line.resize(5);
  const Bytes block = CodeLine(8, std::vector<uint8_t>(100, 7), false);
  BitstreamContext context = ReadContext(block);
  EXPECT_EQ(decode_pixel_data_sub_block(context, &decoder), kOk);
  EXPECT_EQ(decoder.line_pixels, 5U);
}

/// A decoder that leaves colours as Y, Cb, Cr, T, fed with display sets of hand-packed segments.
struct Page {
  Page() {
    decoder.rgb_output = 0;
    decoder.luma_inversion = 0;
  }

  Result Show(const std::vector<Bytes>& segments) {
    const Bytes field = DataField(segments);
    BitstreamContext context = ReadContext(field);
    EXPECT_EQ(dvb_sub_display_set_read(context, &set), kOk);
    return dvb_sub_decoder_process(&decoder, &set);
  }

  const dvb_sub_region& Region(uint8_t id) const {
    for (const dvb_sub_region& region : decoder.regions) {
      if (region.region_id == id) return region;
    }
    throw std::out_of_range("no region");
  }

  /// Plane 0 of a region, one string per row, with '.' for luma 16 and letters from 'a' for 200, 201 ...
  std::vector<std::string> Luma(uint8_t id) const {
    const dvb_sub_region& region = Region(id);
    std::vector<std::string> rows(region.height, std::string(region.width, '?'));
    for (size_t i = 0; i < region.planes[0].size(); ++i) {
      const uint8_t y = region.planes[0][i];
      rows[i / region.width][i % region.width] = y == 16 ? '.' : y >= 200 && y < 226 ? char('a' + y - 200) : '?';
    }
    return rows;
  }

  dvb_sub_display_set set;
  dvb_sub_decoder decoder;
};

/// Entries 1 to 3 of each table with luma 200, 201, 202.
const Bytes kClut = ClutDefinition(0, {{1, 7, 200, 128, 128, 0}, {2, 7, 201, 128, 128, 0}, {3, 7, 202, 128, 128, 0}});

TEST(DvbSubDecoder, DrawsObjectsOnEveryOtherRowAndClipsThemToTheRegion) {
  Page page;
  const Fields fields = CodeBitmap(2, {{1, 1, 1, 1, 1, 1, 1}, {2, 2}, {3, 3, 3}, {}, {1}});
  ASSERT_EQ(page.Show({PageComposition(2, {{1, 0, 0}}),
                       RegionComposition{.id = 1, .width = 6, .height = 4, .depth = 1, .objects = {{9, 2, 1}}}.Pack(),
                       kClut, ObjectData(9, fields.top, fields.bottom)}),
            kOk);
  EXPECT_EQ(page.Luma(1), (std::vector<std::string>{"......", "..aaaa", "..bb..", "..ccc."}));
  EXPECT_EQ(page.Region(1).planes[3][0], 255);  // Transparent background.

  // Without a bottom field each line is drawn twice; a line of several strings goes on where the last ended, and an
  // empty line only moves down.
  Page doubled;
  const Bytes top =
      Join({CodeLine(2, {1}, false), CodeLine(4, {2}, false), CodeLine(4, {3}), Hex("F0"), CodeLine(2, {1, 1})});
  ASSERT_EQ(
      doubled.Show({PageComposition(2, {{1, 0, 0}}),
                    RegionComposition{.id = 1, .width = 4, .height = 6, .depth = 2, .objects = {{9, 0, 0}}}.Pack(),
                    ClutDefinition(0, {{7, 2, 200, 128, 128, 0}, {2, 2, 201, 128, 128, 0}, {3, 2, 202, 128, 128, 0}}),
                    ObjectData(9, top, {})}),
      kOk);
  // The 2-bit code 1 becomes entry 7 of the 4-bit table through the default map (EN 300 743, 10.4).
  EXPECT_EQ(doubled.Luma(1), (std::vector<std::string>{"abc.", "abc.", "....", "....", "aa..", "aa.."}));
}

TEST(DvbSubDecoder, MapsCodesToTheRegionsDepth) {
  Page page;
  const Bytes clut = ClutDefinition(0, {{0x77, 1, 200, 128, 128, 0},
                                        {0x88, 1, 201, 128, 128, 0},
                                        {0x22, 1, 202, 128, 128, 0},
                                        {0x40, 1, 203, 128, 128, 0}});
  const Bytes top = Join({CodeLine(2, {1, 2}), CodeLine(4, {2}), Hex("21 00 40 00 00"), CodeLine(2, {1, 0})});
  ASSERT_EQ(page.Show({PageComposition(2, {{1, 0, 0}}),
                       RegionComposition{.id = 1, .width = 3, .height = 6, .depth = 3, .objects = {{9, 0, 0}}}.Pack(),
                       clut, ObjectData(9, top, {})}),
            kOk);
  // The default 2-to-8 map, the 4-to-8 map, then a transmitted one.
  EXPECT_EQ(page.Luma(1), (std::vector<std::string>{"ab.", "ab.", "c..", "c..", "d..", "d.."}));

  // Codes deeper than the region are refused, and the object goes no further.
  const LogCapture log;
  Page shallow;
  ASSERT_EQ(
      shallow.Show({PageComposition(2, {{1, 0, 0}}),
                    RegionComposition{.id = 1, .width = 3, .height = 2, .depth = 1, .objects = {{9, 0, 0}}}.Pack(),
                    kClut, ObjectData(9, Join({CodeLine(4, {1}), CodeLine(2, {1})}), {})}),
      kOk);
  EXPECT_EQ(shallow.Luma(1), (std::vector<std::string>{"...", "..."}));
  EXPECT_TRUE(log.Contains("code depth(2) <= region_depth(1)"));

  // A line whose last string is broken is not drawn, nor are the lines after it.
  Page broken;
  ASSERT_EQ(
      broken.Show(
          {PageComposition(2, {{1, 0, 0}}),
           RegionComposition{.id = 1, .width = 3, .height = 6, .depth = 1, .objects = {{9, 0, 0}}}.Pack(), kClut,
           ObjectData(9, Join({CodeLine(2, {1}), CodeLine(2, {2}, false), Hex("10 50 30"), CodeLine(2, {3})}), {})}),
      kOk);
  EXPECT_EQ(broken.Luma(1), (std::vector<std::string>{"a..", "a..", "...", "...", "...", "..."}));
}

TEST(DvbSubDecoder, DrawsAnObjectWhereverItIsPlaced) {
  Page page;
  const RegionComposition first{.id = 1, .width = 4, .height = 2, .depth = 1, .objects = {{9, 0, 0}, {9, 2, 0}}};
  const RegionComposition second{.id = 2, .width = 2, .height = 2, .depth = 1, .objects = {{9, 1, 0}}};
  const Bytes background = RegionComposition{.id = 3, .width = 3, .height = 2, .depth = 1, .background = 2}.Pack();
  ASSERT_EQ(page.Show({PageComposition(2, {{1, 0, 0}, {2, 10, 0}, {3, 20, 0}}), first.Pack(), second.Pack(), background,
                       kClut, ObjectData(9, CodeLine(2, {1, 1}), {}),
                       // The non-modifying colour leaves what is below.
                       ObjectData(9, CodeLine(2, {3, 1, 3}), {}, false, true)}),
            kOk);
  EXPECT_EQ(page.Luma(1), (std::vector<std::string>{"caca", "caca"}));
  EXPECT_EQ(page.Luma(2), (std::vector<std::string>{".c", ".c"}));
  EXPECT_EQ(page.Luma(3), (std::vector<std::string>{"bbb", "bbb"}));

  // Objects of the ancillary page are drawn after those of the composition page.
  Page shared;
  shared.set = {.composition_page_id = 1, .ancillary_page_id = 9, .page_filter = 1};
  ASSERT_EQ(shared.Show({PageComposition(2, {{2, 0, 0}}), second.Pack(), kClut, ObjectData(9, CodeLine(2, {1, 1}), {}),
                         ObjectData(9, CodeLine(2, {2}), {}, false, false, 9)}),
            kOk);
  EXPECT_EQ(shared.Luma(2), (std::vector<std::string>{".b", ".b"}));
}

TEST(DvbSubDecoder, DrawsAnObjectInTheColoursOfEachRegionThatPlacesIt) {
  // Regions of one depth, each as wide as the last or wider, and of two CLUTs, place one object in turn, whose line
  // has short runs and long ones, which the regions' edges cut; over a background of code 2, the non-modifying colour
  // leaves it showing.
  const Bytes cluts = Join({kClut, ClutDefinition(1, {{1, 4, 203, 128, 128, 0}, {3, 4, 205, 128, 128, 0}})});
  std::vector<uint8_t> codes = {3, 1};
  for (const uint8_t code : {3, 1, 3}) {
    codes.insert(codes.end(), 34, code);
    codes.push_back(2);
  }
  codes.insert(codes.end(), {3, 1, 3, 3, 1, 1, 3, 1, 3, 1, 1, 3, 3});
  const struct {
    uint16_t width;
    uint8_t clut;
    const char* letters;  // Of codes 1, 3 and 2, the background.
  } regions[] = {{4, 0, "acb"}, {30, 0, "acb"}, {30, 1, "df."}, {130, 0, "acb"}};
  for (const bool non_modifying : {false, true}) {
    Page page;
    std::vector<Bytes> segments = {PageComposition(2, {{1, 0, 0}, {2, 0, 10}, {3, 0, 20}, {4, 0, 30}})};
    for (uint8_t id = 1; id <= 4; ++id) {
      const auto& r = regions[id - 1];
      segments.push_back(RegionComposition{
          .id = id, .width = r.width, .height = 2, .depth = 1, .clut = r.clut, .background = 2, .objects = {{9, 0, 0}}}
                             .Pack());
    }
    segments.push_back(cluts);
    segments.push_back(ObjectData(9, CodeLine(2, codes), {}, false, non_modifying));
    ASSERT_EQ(page.Show(segments), kOk);
    for (uint8_t id = 1; id <= 4; ++id) {
      const auto& r = regions[id - 1];
      std::string row(r.width, r.letters[2]);
      for (size_t x = 0; x < std::min(row.size(), codes.size()); ++x) {
        if (codes[x] != 1 || !non_modifying) row[x] = r.letters[codes[x] == 1 ? 0 : codes[x] == 3 ? 1 : 2];
      }
      EXPECT_EQ(page.Luma(id), std::vector<std::string>(2, row)) << non_modifying << " region " << int{id};
    }
  }
}

TEST(DvbSubDecoder, DrawsAnObjectAtTheDepthOfEachRegionThatPlacesIt) {
  // One object decoded for two depths: the 4-bit region maps its 2-bit codes (EN 300 743, 10.4), the 2-bit one
  // takes them as they are, whichever comes first.
  for (const bool deep_first : {false, true}) {
    Page page;
    const RegionComposition shallow{.id = 1, .width = 3, .height = 2, .depth = 1, .objects = {{9, 0, 0}, {9, 1, 0}}};
    const RegionComposition deep{.id = 2, .width = 3, .height = 2, .depth = 2, .objects = {{9, 0, 1}}};
    const Bytes clut =
        ClutDefinition(0, {{1, 4, 200, 128, 128, 0}, {2, 4, 201, 128, 128, 0}, {7, 2, 202, 128, 128, 0}});
    ASSERT_EQ(page.Show({PageComposition(2, {{1, 0, 0}, {2, 0, 10}}), (deep_first ? deep : shallow).Pack(),
                         (deep_first ? shallow : deep).Pack(), clut, ObjectData(9, CodeLine(2, {1, 2}), {})}),
              kOk);
    EXPECT_EQ(page.Luma(1), (std::vector<std::string>{"aab", "aab"})) << deep_first;
    EXPECT_EQ(page.Luma(2), (std::vector<std::string>{"...", "c.."})) << deep_first;
  }
}

TEST(DvbSubDecoder, RefusesToDrawMoreThanAFewPagesWorthOfObjects) {
  // A placement costs the pixels that it draws and one more; a display set may spend kDvbSubDrawingLimit times
  // those of its regions and placements. Here a placement draws 2 x 16 pixels into a region of as many: ten of them
  // fit into 8 x (32 + 10) pixels, eleven do not.
  const auto placed = [](size_t count) {
    RegionComposition region{.id = 1, .width = 16, .height = 2, .depth = 2};
    region.objects.assign(count, {9, 0, 0});
    return region.Pack();
  };
  const Bytes object = ObjectData(9, CodeLine(4, std::vector<uint8_t>(16, 1)), {});
  static_assert(kDvbSubDrawingLimit == 8);
  Page page;
  EXPECT_EQ(page.Show({PageComposition(2, {{1, 0, 0}}), placed(10), kClut, object}), kOk);
  EXPECT_EQ(page.Luma(1), (std::vector<std::string>{"aaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaa"}));
  {
    const LogCapture log;
    EXPECT_EQ(page.Show({PageComposition(1, {{1, 0, 0}}), placed(11), kClut, object}), kBadData);
    EXPECT_TRUE(log.Contains("objects draw more than 8 times the 43 pixels and placements of the page"));
  }
  // The page drawn in part is not shown until the next one is set up.
  EXPECT_EQ(page.Show({PageComposition(0, {{1, 0, 0}})}), kNotEnoughData);
  EXPECT_EQ(page.Show({PageComposition(1, {{1, 0, 0}}), placed(1), kClut, object}), kOk);

  // One object of 30,000 bytes placed 5,000 times, and one of 65,000 placed 10,000 times, are refused at once rather
  // than drawn for seconds; the same regions set up again show at once.
  const LogCapture quiet;
  for (const auto& [references, size] : {std::pair{5000, 30000}, std::pair{10000, 65000}}) {
    ReaderClient client(FORMAT_DVB_SUB);
    ASSERT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_RGBA), kOk);
    const Bytes shown =
        DataField({PageComposition(1, {{1, 0, 0}}),
                   RegionComposition{.id = 1, .width = 720, .height = 576, .depth = 2, .objects = {{9, 0, 0}}}.Pack(),
                   kClut, object, EndOfDisplaySet()});
    EXPECT_EQ(client.Put(CraftedDisplaySet(references, size), 1000), kOk);
    EXPECT_EQ(client.Put(shown, 2000), kOk);
    EXPECT_EQ(client.Count(SR_EVENT_HAVE_DATA), 1U) << references;
  }
}

TEST(DvbSubDecoder, VisitsOnlyTheLinesThatFallInsideTheRegion) {
  // An object of eight rows in two fields, placed into a region of four columns and eight rows: a placement visits
  // the lines that it draws, and none of one beside or below the region, however many such placements there are.
  const Fields fields = CodeBitmap(2, {{1}, {2}, {3}, {1}, {2}, {3}, {1}, {2}});
  const std::vector<std::string> whole = {"a...", "b...", "c...", "a...", "b...", "c...", "a...", "b..."};
  std::vector<PlacedObject> outside = {{9, 0, 0}};
  for (uint16_t k = 0; k < 1000; ++k) {
    outside.push_back({9, static_cast<uint16_t>(4 + k % 100), static_cast<uint16_t>(k % 8)});
    outside.push_back({9, static_cast<uint16_t>(k % 4), static_cast<uint16_t>(8 + k)});
  }
  const struct {
    std::vector<PlacedObject> placed;
    uint64_t visited;
    std::vector<std::string> luma;
  } cases[] = {
      {{{9, 0, 0}}, 8, whole},
      {{{9, 0, 0}, {9, 1, 5}}, 8 + 3, {"a...", "b...", "c...", "a...", "b...", "ca..", "ab..", "bc.."}},
      {{{9, 0, 0}, {9, 3, 6}}, 8 + 2, {"a...", "b...", "c...", "a...", "b...", "c...", "a..a", "b..b"}},
      {outside, 8, whole},
  };
  for (const auto& c : cases) {
    Page page;
    ASSERT_EQ(page.Show({PageComposition(2, {{1, 0, 0}}),
                         RegionComposition{.id = 1, .width = 4, .height = 8, .depth = 1, .objects = c.placed}.Pack(),
                         kClut, ObjectData(9, fields.top, fields.bottom)}),
              kOk)
        << c.placed.size();
    EXPECT_EQ(page.decoder.lines_visited, c.visited) << c.placed.size();
    EXPECT_EQ(page.Luma(1), c.luma) << c.placed.size();
  }
}

TEST(DvbSubDecoder, LoadsClutsOverTheDefaults) {
  Page page;
  const auto entry = [&](uint8_t clut, uint8_t depth, uint8_t code) {
    const dvb_sub_clut* found = nullptr;
    for (const dvb_sub_clut& c : page.decoder.cluts) found = c.CLUT_id == clut ? &c : found;
    const DvbSubColour* table[] = {nullptr, found->entries_2_bit.data(), found->entries_4_bit.data(),
                                   found->entries_8_bit.data()};
    return table[depth][code];
  };
  const Bytes regions = RegionComposition{.id = 1, .width = 1, .height = 1, .clut = 5}.Pack();
  ASSERT_EQ(page.Show({PageComposition(2, {{1, 0, 0}}), regions,
                       ClutDefinition(5, {{1, 5, 0, 200, 30, 0}, {2, 2, 63, 15, 15, 3, false}, {3, 4, 90, 1, 2, 3}}),
                       ClutDefinition(5, {}, 0, 9)}),
            kOk);
  EXPECT_EQ(entry(5, 1, 1), (DvbSubColour{16, 128, 128, 255}));  // Y 0 is transparent, whatever else it says.
  EXPECT_EQ(entry(5, 3, 1), (DvbSubColour{16, 128, 128, 255}));  // Both flagged tables.
  EXPECT_EQ(entry(5, 2, 1), dvb_sub_default_cluts().entries_4_bit[1]);
  EXPECT_EQ(entry(5, 2, 2), (DvbSubColour{252, 240, 240, 192}));  // Reduced range, as most significant bits.
  EXPECT_EQ(entry(5, 1, 3), (DvbSubColour{90, 2, 1, 3}));

  // A new version starts from the defaults, once.
  ASSERT_EQ(page.Show({PageComposition(0, {{1, 0, 0}}), ClutDefinition(5, {{2, 1, 50, 128, 128, 0}}, 1)}), kOk);
  EXPECT_EQ(entry(5, 2, 2), dvb_sub_default_cluts().entries_4_bit[2]);
  EXPECT_EQ(entry(5, 3, 2), (DvbSubColour{50, 128, 128, 0}));
  ASSERT_EQ(page.Show({PageComposition(0, {{1, 0, 0}}), ClutDefinition(5, {{3, 1, 60, 128, 128, 0}}, 1)}), kOk);
  EXPECT_EQ(entry(5, 3, 2), (DvbSubColour{50, 128, 128, 0}));

  // An ancillary page's definitions come after the composition page's.
  page.set = {.composition_page_id = 1, .ancillary_page_id = 9, .page_filter = 1};
  ASSERT_EQ(page.Show({PageComposition(0, {{1, 0, 0}}), ClutDefinition(5, {{3, 1, 61, 128, 128, 0}}, 1),
                       ClutDefinition(5, {{3, 1, 62, 128, 128, 0}}, 1, 9)}),
            kOk);
  EXPECT_EQ(entry(5, 3, 3)[0], 62);

  for (const Bytes& bad :
       {ClutDefinition(5, {{4, 4, 50, 128, 128, 0}}, 1), ClutDefinition(5, {{1, 0, 50, 128, 128, 0}}, 1)}) {
    EXPECT_EQ(page.Show({PageComposition(0, {{1, 0, 0}}), bad}), kNullArgument);
  }
}

TEST(DvbSubDecoder, DefaultCLUTsAreThoseOfEn300743) {
  dvb_sub_decoder rgb;
  rgb.rgb_output = 1;
  const DvbSubDefaultCluts& defaults = dvb_sub_default_cluts();
  // EN 300 743, 10.1 to 10.3, as R, G, B, T.
  const struct {
    DvbSubColour ycbcrt;
    DvbSubColour rgbt;
  } cases[] = {
      {defaults.entries_2_bit[1], {255, 255, 255, 0}},    {defaults.entries_2_bit[2], {0, 0, 0, 0}},
      {defaults.entries_2_bit[3], {128, 128, 128, 0}},    {defaults.entries_4_bit[3], {255, 255, 0, 0}},
      {defaults.entries_4_bit[12], {0, 0, 128, 0}},       {defaults.entries_8_bit[5], {255, 0, 255, 192}},
      {defaults.entries_8_bit[0x80], {128, 128, 128, 0}}, {defaults.entries_8_bit[0x08], {0, 0, 0, 128}},
      {defaults.entries_8_bit[0x31], {255, 170, 0, 0}},   {defaults.entries_8_bit[0x99], {128, 0, 0, 0}},
      {defaults.entries_8_bit[0xF8], {85, 85, 85, 0}},
  };
  for (const auto& c : cases) {
    const DvbSubColour converted = dvb_sub_output_colour(rgb, c.ycbcrt);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(converted[k], c.rgbt[k], 1) << k << " of " << ToHex(c.rgbt);
  }
  EXPECT_EQ(defaults.entries_2_bit[0][3], 255);
  EXPECT_EQ(defaults.entries_2_bit[1], (DvbSubColour{235, 128, 128, 0}));

  // Inversion of luma stops at 0.
  dvb_sub_decoder inverted;
  inverted.luma_inversion = 1;
  EXPECT_EQ(dvb_sub_output_colour(inverted, {240, 128, 128, 0})[0], 0);
  EXPECT_EQ(dvb_sub_output_colour(inverted, {35, 128, 128, 0})[0], 200);
}

TEST(DvbSubDecoder, KeepsThePageBetweenDisplaySets) {
  Page page;
  const RegionComposition region{.id = 1, .width = 2, .height = 2, .depth = 1, .objects = {{9, 0, 0}}};
  // Nothing before an acquisition point, and nothing without a page composition.
  EXPECT_EQ(page.Show({PageComposition(0, {{1, 0, 0}}), region.Pack()}), kNotEnoughData);
  EXPECT_TRUE(page.decoder.regions.empty());
  {
    const LogCapture log;
    EXPECT_EQ(page.Show({region.Pack()}), kNotEnoughData);
    EXPECT_TRUE(log.Contains("Missing mandatory segments PCS/RCS"));
  }
  EXPECT_EQ(page.decoder.display.display_width, 719);
  EXPECT_EQ(page.decoder.display.display_height, 575);

  // A hidden region is filled and drawn, and shown later as it was.
  ASSERT_EQ(page.Show({PageComposition(1, {}), region.Pack(), kClut, ObjectData(9, CodeLine(2, {1, 2}), {})}), kOk);
  EXPECT_FALSE(page.Region(1).visible);
  EXPECT_EQ(page.Luma(1), (std::vector<std::string>{"ab", "ab"}));
  // A set of the normal case without the region's composition draws with what it said before.
  ASSERT_EQ(page.Show({PageComposition(0, {{1, 5, 6}}), ObjectData(9, CodeLine(2, {3}), {})}), kOk);
  EXPECT_TRUE(page.Region(1).visible);
  EXPECT_EQ(page.Region(1).x, 5);
  EXPECT_EQ(page.Luma(1), (std::vector<std::string>{"cb", "cb"}));
  // A page without regions shows none.
  ASSERT_EQ(page.Show({PageComposition(0, {})}), kOk);
  EXPECT_FALSE(page.Region(1).visible);

  // Another region of the same count is a new page; new planes are transparent.
  ASSERT_EQ(page.Show({PageComposition(1, {{2, 0, 0}}),
                       RegionComposition{.id = 2, .width = 3, .height = 1, .depth = 1, .fill = false}.Pack()}),
            kOk);
  ASSERT_EQ(page.decoder.regions.size(), 1U);
  EXPECT_EQ(page.Region(2).planes[3], (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(page.decoder.cluts.at(0).entries_2_bit[1], dvb_sub_default_cluts().entries_2_bit[1]);

  // A mode change forgets the CLUTs.
  ASSERT_EQ(page.Show({PageComposition(1, {{2, 0, 0}}), region.Pack(), kClut}), kOk);
  ASSERT_EQ(page.Show({PageComposition(2, {{1, 0, 0}}), region.Pack(), ObjectData(9, CodeLine(2, {1}), {})}), kOk);
  EXPECT_EQ(page.Region(1).planes[0][0], dvb_sub_default_cluts().entries_2_bit[1][0]);
}

TEST(DvbSubDecoder, PlacesRegionsInTheDisplayWindow) {
  Page page;
  const Bytes region = RegionComposition{.id = 1, .width = 2, .height = 2}.Pack();
  ASSERT_EQ(page.Show({DisplayDefinition(1920, 1080, true, 100, 50), PageComposition(2, {{1, 10, 20}}), region}), kOk);
  EXPECT_EQ(page.decoder.display.display_width, 1919);
  EXPECT_EQ(page.Region(1).x, 110);
  EXPECT_EQ(page.Region(1).y, 70);
  // Without a definition, the display is the default one again and has no window.
  ASSERT_EQ(page.Show({PageComposition(0, {{1, 10, 20}})}), kOk);
  EXPECT_EQ(page.decoder.display.display_width, 719);
  EXPECT_EQ(page.Region(1).x, 10);
}

TEST(DvbSubDecoder, RefusesDisplaysAndRegionsTooLarge) {
  const LogCapture quiet;
  const struct {
    const char* name;
    std::vector<Bytes> segments;
    bool page_kept = false;
  } cases[] = {
      {"a display above 4096", {DisplayDefinition(4097, 100), PageComposition(2, {})}, true},
      {"a region wider than the display",
       {PageComposition(2, {{1, 0, 0}}), RegionComposition{.id = 1, .width = 721, .height = 1}.Pack()}},
      {"a region as high as 65535",
       {PageComposition(2, {{1, 0, 0}}), RegionComposition{.id = 1, .width = 1, .height = 65535}.Pack()}},
      {"regions of more pixels than the display",
       {PageComposition(2, {}), RegionComposition{.id = 1, .width = 720, .height = 576}.Pack(),
        RegionComposition{.id = 2, .width = 720, .height = 1}.Pack()}},
  };
  for (const auto& c : cases) {
    Page page;
    ASSERT_EQ(page.Show({PageComposition(2, {{9, 0, 0}}), RegionComposition{.id = 9}.Pack()}), kOk);
    EXPECT_EQ(page.Show(c.segments), kBadData) << c.name;
    // Nothing of it is taken. A refused display leaves the page as it was; a refused page shows nothing until the
    // next one.
    ASSERT_EQ(page.decoder.regions.size(), 1U) << c.name;
    EXPECT_EQ(page.decoder.display.display_width, 719);
    EXPECT_EQ(page.Show({PageComposition(0, {{9, 0, 0}})}), c.page_kept ? kOk : kNotEnoughData) << c.name;
  }
  // Regions that fill the display are allowed; a region composed twice is set up, and counts, once.
  Page page;
  EXPECT_EQ(page.Show({PageComposition(2, {}), RegionComposition{.id = 1, .width = 720, .height = 288}.Pack(),
                       RegionComposition{.id = 2, .width = 720, .height = 288}.Pack(),
                       RegionComposition{.id = 2, .width = 720, .height = 288}.Pack()}),
            kOk);
}

TEST(DvbSubDecoder, BoundsTheWorkOfADisplaySetByItsDisplay) {
  // On a 4096 x 4096 display, an object of 1800 rows as wide as the display, placed in turn into regions as large as
  // the display. More than one such region is refused before anything is set up; in one, the placements are drawn
  // whole.
  constexpr uint64_t kDisplay = 4096 * 4096, kPlacement = 1800 * 4096;
  const LogCapture quiet;
  const struct {
    size_t regions, placements;
    Result result;
    uint64_t drawn;
  } cases[] = {
      {4, 8, kBadData, 0},
      {2, 32, kBadData, 0},
      {1, 2, kOk, 2 * kPlacement},
  };
  for (const auto& c : cases) {
    Page page;
    const Bytes field = FullDisplaySet(c.regions, c.placements);
    BitstreamContext context = ReadContext(field);
    ASSERT_EQ(dvb_sub_display_set_read(context, &page.set), kOk);
    EXPECT_EQ(dvb_sub_decoder_process(&page.decoder, &page.set), c.result) << c.regions << " x " << c.placements;
    EXPECT_EQ(page.decoder.pixels_drawn, c.drawn) << c.regions << " x " << c.placements;
    // The planes of the page, four bytes a pixel, hold no more than the display.
    uint64_t held = 0;
    for (const dvb_sub_region& region : page.decoder.regions) {
      for (const auto& plane : region.planes) held += plane.size();
    }
    EXPECT_LE(held, 4 * kDisplay) << c.regions << " x " << c.placements;
  }
}

TEST(DvbSubDecoder, DecodesAnHdPageThatFillsTheDisplay) {
  // Two regions that cover a 1920 x 1080 display, filled by every display set, with an object of two lines of
  // 1000 pixels placed three times into the first and once into the second.
  const Fields fields = CodeBitmap(2, {std::vector<uint8_t>(1000, 1), std::vector<uint8_t>(1000, 2)});
  const Bytes object = ObjectData(9, fields.top, fields.bottom);
  const auto region = [](uint8_t id, std::vector<PlacedObject> objects) {
    return RegionComposition{.id = id, .width = 1920, .height = 540, .depth = 1, .background = 3, .objects = objects}
        .Pack();
  };
  const std::vector<Bytes> regions = {region(1, {{9, 0, 0}, {9, 1000, 100}, {9, 1500, 538}}), region(2, {{9, 0, 539}})};
  Page page;
  for (const uint8_t state : {2, 0}) {
    std::vector<Bytes> segments = {DisplayDefinition(1920, 1080), PageComposition(state, {{1, 0, 0}, {2, 0, 540}})};
    segments.insert(segments.end(), regions.begin(), regions.end());
    segments.push_back(kClut);
    segments.push_back(object);
    ASSERT_EQ(page.Show(segments), kOk) << int{state};
    // The second and third placements are cut at the region's right edge, the fourth at its bottom.
    EXPECT_EQ(page.decoder.pixels_drawn, 2000U + 2 * 920 + 2 * 420 + 1000) << int{state};
    for (const uint8_t id : {1, 2}) {
      const std::vector<uint8_t>& luma = page.Region(id).planes[0];
      const size_t a = std::ranges::count(luma, 200), b = std::ranges::count(luma, 201),
                   c = std::ranges::count(luma, 202);
      EXPECT_EQ(a, id == 1 ? 1000U + 920 + 420 : 1000U) << int{state};
      EXPECT_EQ(b, id == 1 ? 1000U + 920 + 420 : 0U) << int{state};
      EXPECT_EQ(a + b + c, luma.size()) << int{state};  // The rest is the background, entry 3.
    }
  }
  // The reader shows the whole display.
  ReaderClient client(FORMAT_DVB_SUB);
  ASSERT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_RGBA), kOk);
  std::vector<Bytes> segments = {DisplayDefinition(1920, 1080), PageComposition(2, {{1, 0, 0}, {2, 0, 540}})};
  segments.insert(segments.end(), regions.begin(), regions.end());
  segments.insert(segments.end(), {kClut, object, EndOfDisplaySet()});
  client.Put(DataField(segments), 1000);
  ASSERT_EQ(client.units.size(), 1U);
  EXPECT_EQ(client.units[0].bytes.size(), 1920U * 1080 * 4);
  EXPECT_EQ(client.Ratio(SR_PARAM_SUB_LEFT, SR_PARAM_SUB_TOP, ','), "0,0");
  EXPECT_EQ(client.Ratio(SR_PARAM_SUB_RIGHT, SR_PARAM_SUB_BOTTOM, ','), "1920,1080");
  EXPECT_EQ(client.I32(SR_PARAM_SUB_EMPTY), 0U);
}

// A benchmark rather than a test, run with --gtest_also_run_disabled_tests: the CPU time of crafted display sets,
// which should grow with their bytes alone.
TEST(DvbSubDecoderBenchmark, DISABLED_CraftedDisplaySets) {
  const LogCapture quiet;
  const auto time = [](const Bytes& field, const char* shape) {
    dvb_sub_display_set set;
    BitstreamContext context = ReadContext(field);
    ASSERT_EQ(dvb_sub_display_set_read(context, &set), kOk);
    const auto decoder = dvb_sub_decoder_create();
    const std::clock_t start = std::clock();
    const Result result = dvb_sub_decoder_process(decoder.get(), &set);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    size_t references = 0;
    for (const dvb_sub_region_composition& region : set.region_compositions) references += region.objects.size();
    std::printf("%7zu bytes, %6zu references to an object of %5zu bytes %s: %.3f s of CPU, result 0x%X\n", field.size(),
                references, set.composition_page.objects.at(0).data.size(), shape, seconds, result);
  };
  const struct { size_t references, object_size; } over[] = {{312, 1875}, {1250, 7500}, {5000, 30000}, {10000, 65000}};
  for (const auto& c : over) time(CraftedDisplaySet(c.references, c.object_size), "over its region");
  time(CraftedDisplaySet(5000, 30000, 1920, 1080), "over its HD region");
  for (const size_t lines : {2, 4}) {
    time(ShortRunDisplaySet(4000, lines), "of runs of one pixel");
    time(ShortRunDisplaySet(4000, lines, 1920, 1080), "of runs of one pixel, in HD");
  }
  for (const size_t regions : {1, 4, 16}) time(BesideRegionDisplaySet(regions, 10000), "beside its regions");
  for (const auto& [regions, placements] : {std::pair{4, 8}, std::pair{4, 32}, std::pair{1, 8}, std::pair{1, 1000}}) {
    time(FullDisplaySet(regions, placements), regions == 1 ? "in a region of the display" : "in four of them");
  }
}

}  // namespace
}  // namespace test
