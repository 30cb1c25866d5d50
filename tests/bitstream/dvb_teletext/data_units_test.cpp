/*
 * Checks how a PES data field is split into data units, how it is written back with measured
 * lengths, and how it passes through JSON and text. Small builders make the raw bytes of units,
 * some of them wrong on purpose, and DataField puts them behind a data identifier. ReadField
 * parses the bytes and gathers what a test may compare: the result, the field, the reports and the
 * log. The writing test goes the other way: it builds unit objects, serializes them, and looks at
 * both the bytes and the lengths left in the objects.
 */
#include <gtest/gtest.h>

#include "bitstream/common/render.h"
#include "bitstream/dvb_teletext/data_units.h"
#include "support/log_capture.h"
#include "teletext_units.h"

namespace test {
namespace {

using namespace bitstream;
using Reports = std::vector<std::pair<uint32_t, Result>>;

// The outcome of one read. `units` also lists units that failed, so it can be longer than
// `field.data_units`; ids that no class handles go to `unknown`.
struct Reading {
  Result result;
  PES_data_field field;
  Reports units;  ///< Each data unit's id and result.
  Reports unknown;
  std::vector<std::string> log;
};

// Reads on top of `field`, so a test can pass one that already holds units. The log is captured
// during the call and copied out before the capture ends.
Reading ReadField(ByteSpan bytes, PES_data_field field = {}) {
  const LogCapture log;
  Reading reading{.field = std::move(field)};
  BitstreamContext context = ReadContext(bytes);
  // The callback captures nothing and finds its Reading through `report_user`. Both must be set
  // before Read, since the reports arrive during it.
  context.report_user = &reading;
  context.report = [](void* user, const BitstreamContext&, ReportCategory category, uint32_t id, Result result) {
    auto& r = *static_cast<Reading*>(user);
    EXPECT_EQ(category, ReportCategory::kDataUnit);
    (result == kUnknownTag ? r.unknown : r.units).emplace_back(id, result);
  };
  reading.result = reading.field.Read(context);
  // Even when a unit fails or is cut short, reading has to stop exactly at the end. Other
  // payloads, such as identifier 0x20, are exempt.
  if (CarriesDataUnits(reading.field.data_identifier)) {
    EXPECT_EQ(context.cursor, context.end);
  }
  reading.log = log.messages();
  return reading;
}

std::vector<uint8_t> Ids(const PES_data_field& field) {
  std::vector<uint8_t> ids;
  for (const auto& unit : field.data_units) ids.push_back(unit->data_unit_id);
  return ids;
}

// Parity goes to bit 5 and the line offset to the five bits below: parity 1 and offset 16 give
// 0xF0. `length` counts the bytes behind itself, so 14 makes a unit of 16 bytes.
Bytes Vps(uint8_t length, uint8_t parity, uint8_t offset) {
  Bytes unit = {0xC3, length, static_cast<uint8_t>(0xC0 | parity << 5 | offset)};
  unit.resize(2 + length, 0x5A);
  return unit;
}

// Three payload bytes suit both WSS and closed captions. WSS takes the upper six bits of `last`,
// captions take all eight.
Bytes Line(uint8_t id, uint8_t parity, uint8_t offset, uint8_t last) {
  return {id, 3, static_cast<uint8_t>(0xC0 | parity << 5 | offset), 0x12, last};
}

// `length` and `pixels` are separate so that a test can make them disagree. They agree at length =
// 4 + pixels: one line byte, two for the position, one for the count.
Bytes Monochrome(uint8_t length, uint8_t pixels) {
  Bytes unit = {0xC6, length, 0xE0 | 10, 0x00, 0x20, pixels};
  for (uint8_t i = 0; i < pixels; ++i) unit.push_back(i);
  return unit;
}

const Bytes kTeletext = TeletextUnits(1).Row(1, "Hello");

TEST(PesDataField, KeepsTheBytesOfTeletextUnitsAsTheyStand) {
  const Bytes second = TeletextUnits(2, 0x02).Header(0x25);
  const Reading r = ReadField(DataField({kTeletext, second}));
  ASSERT_EQ(r.result, kOk);
  ASSERT_EQ(Ids(r.field), (std::vector<uint8_t>{0x03, 0x02}));
  const auto& unit = static_cast<const TxtDataField&>(*r.field.data_units[1]);
  EXPECT_EQ(unit.framing_code, 0xE4);
  EXPECT_EQ(unit.field_parity, 1);
  EXPECT_EQ(unit.line_offset, 21);
  // The 46 bytes of a unit are id, length, line byte, framing code, two address bytes and 40 bytes
  // of data. The address is joined high byte first, with its Hamming protection still in place.
  EXPECT_EQ(unit.magazine_and_packet_address, second[4] << 8 | second[5]);
  EXPECT_TRUE(std::equal(unit.data_block.begin(), unit.data_block.end(), second.begin() + 6));
  EXPECT_EQ(r.units, (Reports{{0x03, kOk}, {0x02, kOk}}));
}

TEST(PesDataField, DropsAUnitThatFailsAndReadsOnBehindIt) {
  // The bad unit comes first and a good one behind it, which shows that the declared length
  // decides where reading goes on. 251 pixels are the most that a one-byte length can cover: 4 +
  // 251 = 255.
  const struct {
    const char* what;
    uint8_t data_identifier;
    Bytes bad;
    Result result;
    const char* log;
  } cases[] = {
      {"VPS under EBU data", 0x10, Vps(14, 1, 16), kBadData, "data_unit_length(14) == 0x2c(44)"},
      {"short teletext", 0x99, Bytes(kTeletext.begin(), kTeletext.end() - 1), kBadData,
       "data_unit_length(43) == 0x2C(44)"},
      {"VPS off its line", 0x99, Vps(14, 1, 15), kBadData, "line_offset(15) == 16(16)"},
      {"VPS too short", 0x99, Vps(13, 1, 16), kBadData, "data_unit_length(13) >= (2+1+5+104)/8(14)"},
      {"WSS of the second field", 0x99, Line(0xC4, 0, 23, 0xFF), kBadData, "field_parity(0) == 1(1)"},
      {"captions off their line", 0x99, Line(0xC5, 0, 20, 0), kBadData, "line_offset(20) == 21(21)"},
      {"no pixels", 0x99, Monochrome(4, 0), kBadData, "n_pixels(0) not in range [1(1), 251(251)]"},
      {"too many pixels", 0x99, Monochrome(255, 252), kBadData, "n_pixels(252) not in range [1(1), 251(251)]"},
      {"pixels beyond the length", 0x99, Monochrome(8, 10), kBadData, "data_unit_length(8) >= N(14)"},
  };
  for (const auto& c : cases) {
    // Identifier 0x10 demands a length of 44, so the short caption unit would fail there as well;
    // a teletext unit has to follow instead.
    const Bytes tail = c.data_identifier == 0x10 ? kTeletext : Line(0xC5, 0, 21, 0x80);
    Bytes bad = c.bad;
    // The row has already lost its last byte. If its length still said 44, it would swallow the
    // first byte of the tail.
    if (c.what == std::string("short teletext")) bad[1] = 43;
    // Monochrome(8, 10), for example, builds 16 bytes and is cut to 2 + 8 = 10. Without the cut,
    // leftover pixels would be read as the id and length of another unit.
    bad.resize(std::min<size_t>(bad.size(), 2 + bad[1]));  // What follows the length is the next unit.
    const Reading r = ReadField(DataField({bad, tail}, c.data_identifier));
    EXPECT_EQ(r.result, kOk) << c.what;
    EXPECT_EQ(Ids(r.field), std::vector<uint8_t>{tail[0]}) << c.what;
    EXPECT_EQ(r.units, (Reports{{bad[0], c.result}, {tail[0], kOk}})) << c.what;
    EXPECT_EQ(r.log, std::vector<std::string>{c.log}) << c.what;
  }
}

TEST(PesDataField, ReadsTheOtherVbiUnitsUnderTheirOwnIdentifiers) {
  const Reading r = ReadField(DataField(
      {Vps(14, 1, 16), Line(0xC4, 1, 23, 0xFF), Line(0xC5, 0, 21, 0x80), Monochrome(8, 4), {0xFF, 3, 0xFF, 0xFF, 0xFF}},
      0x99));
  ASSERT_EQ(Ids(r.field), (std::vector<uint8_t>{0xC3, 0xC4, 0xC5, 0xC6, 0xFF}));
  // WSS data has 14 bits: the eight of 0x12 and the upper six of 0xFF, so 0x480 | 0x3F = 0x4BF.
  EXPECT_EQ(static_cast<const WssDataField&>(*r.field.data_units[1]).wss_data_block, 0x12 << 6 | 0x3F);
  EXPECT_EQ(static_cast<const CcDataField&>(*r.field.data_units[2]).closed_captioning_data_block, 0x1280);
  const auto& mono = static_cast<const MonochromeDataField&>(*r.field.data_units[3]);
  EXPECT_EQ(mono.first_segment_flag, 1);
  EXPECT_EQ(mono.line_offset, 10);
  EXPECT_EQ(mono.first_pixel_position, 0x20);
  EXPECT_EQ(mono.Y_value, (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST(PesDataField, StepsOverWhatItCannotReadWithoutPassingTheEnd) {
  // Unknown units are passed over by their own lengths, here 4, 2 and 3 bytes in total. A length
  // of 0 still moves on by two, so reading cannot stall on it.
  Reading r = ReadField(DataField({{0xC1, 2, 0, 0}, {0xC2, 0}, {0x04, 1, 9}, kTeletext}));
  EXPECT_EQ(Ids(r.field), std::vector<uint8_t>{0x03});
  EXPECT_EQ(r.unknown, (Reports{{0xC1, kUnknownTag}, {0xC2, kUnknownTag}, {0x04, kUnknownTag}}));

  // A last unit that is cut short, or a kind byte alone.
  r = ReadField(DataField({kTeletext, Bytes(kTeletext.begin(), kTeletext.end() - 3)}));
  EXPECT_EQ(r.units, (Reports{{0x03, kOk}, {0x03, kNotEnoughData}}));
  // The id is reported although no length follows it, but no unit is added.
  r = ReadField(DataField({kTeletext, {0x03}}));
  EXPECT_EQ(r.units, (Reports{{0x03, kOk}, {0x03, kNotEnoughData}}));
  EXPECT_EQ(r.field.data_units.size(), 1u);

  // Other data (here DVB subtitles), and nothing at all.
  r = ReadField(DataField({kTeletext}, 0x20));
  EXPECT_EQ(r.result, kOk);
  EXPECT_TRUE(r.field.data_units.empty());
  PES_data_field field;
  BitstreamContext empty;
  EXPECT_EQ(field.Read(empty), kNotEnoughData);
}

TEST(PesDataField, ReadingAgainAppendsTheUnits) {
  const Reading first = ReadField(DataField({kTeletext}));
  // The identifier is replaced while the units add up. Whoever reuses a field and wants just the
  // new units has to clear `data_units` first.
  const Reading both = ReadField(DataField({Vps(14, 1, 16)}, 0x99), first.field);
  EXPECT_EQ(both.field.data_identifier, 0x99);
  EXPECT_EQ(Ids(both.field), (std::vector<uint8_t>{0x03, 0xC3}));
}

TEST(DataUnit, ReadAloneKnowsNoDataIdentifier) {
  const Bytes vps = Vps(14, 1, 16);
  BitstreamContext context = ReadContext(vps);
  // Length 14 passes here although the same unit fails under identifier 0x10: the 44-byte rule
  // comes from the field, not from the unit.
  const auto unit = ReadDataUnit(context);
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->data_unit_length, 14);
  VpsDataField direct;
  context = ReadContext(vps);
  EXPECT_EQ(direct.Read(context), kOk);
  EXPECT_TRUE(direct.Equals(*unit));
}

Bytes Written(IStream& object) {
  Bytes bytes;
  EXPECT_EQ(AppendBytes(object, bytes), kOk);
  return bytes;
}

TEST(PesDataField, MeasureSetsTheLengthsThatReadExpects) {
  auto teletext = std::make_shared<TxtDataField>();
  // TxtDataField serves 0x02 as well as 0x03, so the id is chosen by hand.
  teletext->data_unit_id = 0x03;
  // Length and pixel count start at 0 and are filled in by writing: 4 + 10 pixels = 14, and 1 + 2
  // + 14 = 17 bytes for the field.
  auto mono = std::make_shared<MonochromeDataField>(0, 1, 1, 0, 7, 0, 0, std::vector<uint8_t>(10, 0x80));
  PES_data_field other(0x99, {mono});
  EXPECT_EQ(Written(other).size(), 17u);
  EXPECT_EQ(mono->n_pixels, 10);
  EXPECT_EQ(mono->data_unit_length, 14);

  // Under EBU data every unit keeps 44 bytes, padded with 0xFF.
  auto vps = std::make_shared<VpsDataField>(0, 1, 16, std::array<uint8_t, 13>{1, 2, 3});
  auto wss = std::make_shared<WssDataField>(0, 1, 23, 0x2AAA);
  // `mono` is the same object as in the field above, so writing this one changes its length from
  // 14 to 44.
  PES_data_field ebu(0x10, {teletext, vps, wss, mono, std::make_shared<DataUnitStuffing>(3)});
  const Bytes bytes = Written(ebu);
  ASSERT_EQ(bytes.size(), 1 + 5 * 46u);
  for (const auto& unit : ebu.data_units) EXPECT_EQ(unit->data_unit_length, 44);
  // The VPS unit starts at 1 + 46. Behind its id and length stand 14 bytes of content, so this is
  // the first byte of padding.
  EXPECT_EQ(bytes[1 + 46 + 2 + 14], 0xFF);
  // The line byte is 0xC0 | 1 << 5 | 23 = 0xF7. The 14 bits of 0x2AAA split into 0xAA and 0x2A;
  // the latter moves up by two with the spare bits set, giving 0xAB.
  EXPECT_EQ(Bytes(bytes.begin() + 1 + 2 * 46 + 2, bytes.begin() + 1 + 2 * 46 + 6), Hex("F7 AA AB FF"));
  const Reading again = ReadField(bytes);
  // The message is evaluated only if the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(again.log.empty()) << again.log.front();
  EXPECT_EQ(again.field, ebu);

  // More than the unit can hold there.
  mono->Y_value.resize(41);
  BitstreamContext counter;
  EXPECT_EQ(ebu.Measure(counter), kBadData);
}

TEST(PesDataField, JsonCarriesEveryUnitAndLeavesOutUnknownOnes) {
  const Reading r = ReadField(DataField({Vps(14, 1, 16),
                                         Line(0xC4, 1, 23, 0xFF),
                                         Line(0xC5, 0, 21, 0x80),
                                         Monochrome(8, 4),
                                         {0xFF, 3, 0xFF, 0xFF, 0xFF},
                                         kTeletext},
                                        0x99));
  ASSERT_EQ(r.field.data_units.size(), 6u);
  std::string json = to_string(&r.field, VisitMode::kJsonWrite);
  PES_data_field back;
  ASSERT_EQ(from_string(back, json.c_str()), kOk) << json;
  EXPECT_EQ(back, r.field) << json;

  const std::string unknown = R"({"data_unit_id":4,"data_unit_length":0},)";
  // Goes in right behind the opening bracket; its trailing comma keeps the array valid.
  json.insert(json.find("[{") + 1, unknown);
  // `back` already holds the six units, so equality also shows that from_string replaces the list,
  // where Read would append to it.
  ASSERT_EQ(from_string(back, json.c_str()), kOk) << json;
  EXPECT_EQ(back, r.field) << json;

  const std::string text = to_string(&r.field, VisitMode::kText);
  EXPECT_NE(text.find("\n        ttx_data_field\n            data_unit_id = 0x3 (3)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("monochrome_data_field"), std::string::npos);
}

TEST(DataUnit, EqualsOnlyAUnitOfItsClassAndFields) {
  const VpsDataField a(14, 1, 16, {1});
  VpsDataField b = a;
  EXPECT_TRUE(a.Equals(b));
  b.vps_data_block[12] = 1;
  EXPECT_FALSE(a.Equals(b));
  // Id and length agree here; the class alone makes the difference.
  EXPECT_FALSE(DataUnitStuffing(4).Equals(DataUnit(0xFF, 4)));
  EXPECT_TRUE(DataUnitStuffing(4).Equals(DataUnitStuffing(4)));
  const DataUnit unknown(0x04, 0);
  // A plain DataUnit does not even equal itself, so Equals cannot serve as a test of identity.
  EXPECT_FALSE(unknown.Equals(unknown));
  EXPECT_STREQ(GetDataUnitName(0xC0), "ttx_data_field");
  EXPECT_STREQ(GetDataUnitName(0xC1), "unknown_data_field");
}

}  // namespace
}  // namespace test
