// The primitives, on invented syntaxes that have the awkward shapes of real ones.
#include "bitstream/common/pass.h"

#include "bitstream/mpeg2s/packets/time_fields.h"
#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;
using test::MeasureResult;
using test::ReadAs;

struct Example : SyntaxObject {
  uint8_t a{};
  uint64_t pts{};
  int8_t offset{};
  std::vector<uint16_t> list;

  void Syntax(Pass& s) override {
    const ScopeGuard scope = s.Scope("example");
    s.Bits(8, FIELD(a));
    s.Bits(33, FIELD(pts));
    s.Bits(5, FIELD(offset));
    // The fields before this take 8 + 33 + 5 = 46 bits, so two bits are skipped to let the list
    // start on a byte.
    s.Align();
    s.Values(16, FIELD(list), kToEnd);
  }
  bool operator==(const Example&) const = default;
};

// pts is the 32 bits 000000D5 and the first bit of FF, 0xD5 * 2 + 1 = 0x1AB. The next five bits,
// all ones, are offset -1.
constexpr char kExample[] = "12 000000D5 FF 0001 0203";

TEST(Pass, RendersTextHexAndJson) {
  const auto example = ReadAs<Example>(kExample);
  EXPECT_EQ(to_string(&example, VisitMode::kText),
            "example\n    a = 0x12 (18)\n    pts = 0x1AB (427)\n    offset = 0xFFFFFFFF (4294967295)\n"
            "    list = 0x1 (1)\n    list = 0x203 (515)");
  EXPECT_EQ(to_string(&example, VisitMode::kHex), "\nexample: 0x12, 0x00000001ABULL, 0xFFFFFFFF, { 0x0001, 0x0203, },");
  EXPECT_EQ(to_string(&example, VisitMode::kJsonWrite), R"({"a":18,"pts":427,"offset":-1,"list":[1,515]})");
  EXPECT_EQ(to_string(nullptr, VisitMode::kText), "");
  ExpectWire<Example>(kExample, "offset=-1", {.open_ended = true});
}

TEST(Pass, ASmallTextBufferIsNotOverrun) {
  auto example = ReadAs<Example>(kExample);
  const std::string whole = to_string(&example, VisitMode::kText);
  for (size_t size = 1; size < whole.size(); ++size) {
    test::Bytes buffer(size);
    BitstreamContext context = WriteContext(buffer);
    example.Visit(context);
    // A buffer of n bytes holds the first n - 1 characters and a closing zero, so a size of 1
    // gives an empty string.
    EXPECT_EQ(reinterpret_cast<const char*>(buffer.data()), whole.substr(0, size - 1));
  }
}

TEST(Pass, JsonIsCutToTheFieldAndOtherKindsAreIgnored) {
  auto example = ReadAs<Example>(kExample);
  // Numbers keep the low bits of their field: 300 - 256 = 44, 2^33 + 1 becomes 1, and 17 is 10001
  // in five bits, which is -15 when signed. A negative number for an unsigned element counts as
  // another kind, like the text and the array, and leaves the new element 0.
  EXPECT_EQ(from_string(example, R"({"a":300,"pts":8589934593,"offset":17,"list":[-1,65537,"x",[]]})"), kOk);
  test::ExpectFields(example, "a=44 pts=1 offset=-15 list=[0,1,0,0]");
  // Fields of the wrong kind keep their earlier values, but a list given as an object is emptied.
  EXPECT_EQ(from_string(example, R"({"a":-1,"pts":2.5,"offset":"3","list":{}})"), kOk);
  test::ExpectFields(example, "a=44 pts=1 offset=-15 list=[]");
}

TEST(Pass, MalformedOrDeepJsonIsSurvived) {
  Example example;
  const test::LogCapture log;
  EXPECT_EQ(from_string(example, ""), kBadJson);
  EXPECT_TRUE(log.Contains("doc.HasParseError(), offset:0 \"The document is empty.\""));
  // Text behind the document refuses all of it before a field is set, so a stays 0.
  EXPECT_EQ(from_string(example, R"({"a":1} 2)"), kBadJson);
  EXPECT_EQ(example.a, 0);
  // Handling this with one stack frame for each of the 200000 levels could exhaust the stack.
  EXPECT_EQ(from_string(example, (std::string(200000, '[') + std::string(200000, ']')).c_str()), kOk);
}

/// Counts far from their lists, one of them less one and shared by the rows of an array of arrays.
struct Grid : SyntaxObject {
  uint8_t columns_minus_1{};
  uint32_t row_count{};
  uint8_t id_count{};
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> ids;

  void Syntax(Pass& s) override {
    const ScopeGuard scope = s.Scope();
    const std::vector<uint8_t> one_column(1);
    const Extent columns = s.Count(4, FIELD(columns_minus_1), rows.empty() ? one_column : rows[0], 1);
    const Extent id_extent = s.Count(4, FIELD(id_count), ids);
    // The count is carried while the arguments of List are evaluated, so row_count stands right
    // before the first row, after both four-bit counts.
    s.List(FIELD(rows), s.Count(32, FIELD(row_count), rows), {.flat = true},
           [&](std::vector<uint8_t>& row) { s.Bytes("cell", row, columns); });
    s.List(FIELD(ids), id_extent, {.flat = true}, [&](uint8_t& id) {
      s.Reserved(2);
      s.Bits(6, "ids[i]", id);
    });
  }
  bool operator==(const Grid&) const = default;
};

// 12 holds columns_minus_1 = 1, so two columns, and id_count = 2. C5 and C9 are two reserved ones
// followed by the six-bit ids 5 and 9.
constexpr char kGrid[] = "12 00000002 0102 0304 C5 C9";

TEST(Pass, CarriesArraysOfArraysAndFlatArrays) {
  ExpectWire<Grid>(kGrid, "columns_minus_1=1 rows=[[1,2],[3,4]] ids=[5,9]");
  const auto grid = ReadAs<Grid>(kGrid);
  EXPECT_EQ(to_string(&grid, VisitMode::kHex),
            " 0x01, 0x02, 0x00000002, { 0x01, 0x02, }, { 0x03, 0x04, }, 0x05, 0x09,");
}

TEST(Pass, CountsComeFromTheContentAndMustFit) {
  Grid grid;
  // The claimed row_count gives way to the size of rows, one row of three cells, so the first byte
  // is 20: columns_minus_1 = 2 and no ids.
  EXPECT_EQ(from_string(grid, R"({"row_count":4000000000,"rows":[[7,8,9]]})"), kOk);
  EXPECT_EQ(test::Written(grid), test::Hex("20 00000001 070809"));
  // An empty row would need a columns_minus_1 of -1, and the rows below differ in length though
  // they share one column count.
  EXPECT_EQ(from_string(grid, R"({"rows":[[]]})"), kBadData);
  EXPECT_EQ(from_string(grid, R"({"rows":[[1],[2,3]]})"), kBadData);
  grid = {};
  // Sixteen ids are one more than a four-bit count can hold.
  grid.ids.resize(16);
  EXPECT_EQ(MeasureResult(grid), kBadData);
  ExpectRefused<Grid>("00 FFFFFFFF 01", "", kNotEnoughData);
}

/// Nested lengths, a text, a named group and an optional tail.
struct Linkage : SyntaxObject {
  struct Entry {
    uint8_t length{};
    uint8_t name_length{};
    std::vector<uint8_t> name;

    void Syntax(Pass& s) {
      // The length counts one byte more than the body behind it: in 04 02 41 42 the body has three
      // bytes. The region must stay alive while the name is carried, since it bounds what may be
      // read.
      const Pass::Region body = s.Length(8, FIELD(length), {.extra = 1});
      s.CountedText(8, FIELD(name_length), FIELD(name));
    }
    bool operator==(const Entry&) const = default;
  };

  uint8_t loop_length{};
  std::vector<Entry> entries;
  std::optional<uint16_t> tail;

  void Syntax(Pass& s) override {
    {
      const auto group = s.Group("info");
      s.Reserved(4);
      // The region ends with the enclosing block. That is what stops the list, which runs to the
      // end, before the tail.
      const Pass::Region loop = s.Length(4, FIELD(loop_length), {.checked = true});
      s.List(FIELD(entries), kToEnd, {.item = "entry"});
    }
    s.OptionalBits(16, FIELD(tail));
  }
  bool operator==(const Linkage&) const = default;
};

TEST(Pass, LengthsNest) {
  ExpectWire<Linkage>("F8 04 02 4142 04 02 05E9 1234",
                      "info.entries.0.name.text='AB' info.entries.0.name.character_table=32 tail=0x1234 "
                      "info.entries.1.name.text='é' info.entries.1.name.character_table_name='ISO_IEC_8859_9'",
                      {.open_ended = true});
  // The first entry's body is 01 41 99, and the name uses only two of its bytes. The leftover 99
  // is skipped and not kept, so writing shortens the entry to 03 and the loop to 5.
  ExpectWire<Linkage>("F6 04 01 41 99 02 00", "info.entries.#=2 tail=-", {.rewritten = "F5 03 01 41 02 00"});
  // The name wants two bytes but its entry has one left, even though 42 follows in the buffer. In
  // the next case the entry reaches beyond its loop in the same way. An inner region cannot borrow
  // bytes from outside.
  ExpectRefused<Linkage>("F4 03 02 41 42", "", kNotEnoughData);
  ExpectRefused<Linkage>("F2 03 01 41", "", kNotEnoughData);
  // A length of 0 is below the one extra byte that it has to count.
  ExpectRefused<Linkage>("F1 00", "");
  ExpectRefused<Linkage>("F3 02 00", "bitstream_remaining_bytes(bs)(2) >= loop_length(3)");

  Linkage linkage;
  // Eight empty entries take two bytes each, and 16 does not fit the four-bit loop_length.
  linkage.entries.resize(8);
  EXPECT_EQ(MeasureResult(linkage), kBadData);
}

TEST(Pass, TextsAreReportedAndPrintedRaw) {
  const test::Bytes wire = test::Hex("F6 04 02 1541 02 00");
  test::ReportLog log;
  BitstreamContext context = log.Attach(ReadContext(wire));
  Linkage linkage;
  ASSERT_EQ(linkage.Read(context), kOk);
  // The empty text of the second entry makes no report.
  EXPECT_EQ(log.reports, std::vector<std::string>{"B:15:0"});
  EXPECT_EQ(to_string(&linkage, VisitMode::kHex),
            "\ninfo: 0x06, {\nentry: 0x04, 0x02,\ndvb_text: { 0x15, 0x41, },\nentry: 0x02, 0x00,\ndvb_text: { }, },");
}

struct EventName : SyntaxObject {
  std::vector<uint8_t> event_name_char;

  void Syntax(Pass& s) override { s.Text(FIELD(event_name_char), kToEnd); }
};

TEST(Pass, ATextIsBytesInTextAndHexButDecodedInJson) {
  const auto name = ReadAs<EventName>("41 42");
  EXPECT_EQ(to_string(&name, VisitMode::kText),
            "dvb_text\n    event_name_char = 0x41 (65)\n    event_name_char = 0x42 (66)");
  EXPECT_EQ(to_string(&name, VisitMode::kHex), "\ndvb_text: { 0x41, 0x42, },");
  EXPECT_EQ(to_string(&name, VisitMode::kJsonWrite),
            R"({"event_name_char":{"character_table":32,"character_table_name":"ISO_IEC_6937_DVB","text":"AB"}})");
}

struct Times : SyntaxObject {
  uint64_t PTS{};
  uint64_t PCR{};
  uint64_t ESCR{};

  void Syntax(Pass& s) override {
    s.Reserved(4, 0b0010);
    pts_dts_OP(s, FIELD(PTS));
    PCR_OP(s, FIELD(PCR));
    s.Reserved(2);
    // The last argument selects the layout with marker bits between the parts of the clock, as a
    // PTS has them.
    PCR_OP(s, FIELD(ESCR), true);
  }
  bool operator==(const Times&) const = default;
};

// The PTS has the parts 4, 1 and 1, each followed by a marker bit: 4 * 2^30 + 2^15 + 1 =
// 0x100008001. In the PCR, FF2B gives the last bit of the base, six reserved ones and the
// extension 299, so 1 * 300 + 299 = 599.
TEST(Pass, CarriesTimeStampsAndClockReferences) {
  // The ESCR has the base 2^32 + 1 and the extension 2.
  ExpectWire<Times>("29 0003 0003  00000000FF2B  E4 0004 000C 05", "PTS=0x100008001 PCR=599 ESCR=1288490189102");
  ExpectRefused<Times>("21 0001 0000", "reserved(0) == ones(1)");
  // The extension counts from 0 to 299; the 2B at the end of the PCR above is the highest that
  // passes, and 2C makes it 300.
  ExpectRefused<Times>("21 0001 0001  00000000FF2C", "PCR_ext(300) < 300(300)");
}

}  // namespace
}  // namespace bitstream
