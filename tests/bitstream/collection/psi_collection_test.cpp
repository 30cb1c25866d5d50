/*
 * Reads runs of PSI and DVB SI sections into one collection and checks what comes back as section
 * bytes, as JSON, as equality and as validity messages. Small builders make sections with nearly
 * empty bodies, and AllKinds joins them into the reference input for most tests. Read and FromJson
 * fill a collection, while Written and Json turn it back into strings that can be compared and
 * printed. Since equality leaves out some members, such as table_mask, those are checked on their
 * own.
 */
#include "bitstream/mpeg2s/psi/psi_collection.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include "bitstream/common/render.h"
#include "support/log_capture.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using namespace test;
using Psi = ProgramSpecificInformation;

// DVB tables set the bit after the section syntax indicator, which MPEG's own tables leave at
// zero.
Bytes Si(uint8_t table_id, uint16_t extension, const char* body) {
  return LongSection({.table_id = table_id, .extension = extension, .private_indicator = true}, Hex(body));
}
// Each f000 is four reserved bits and a 12-bit length of zero, so both loops are empty. A BAT has
// the same layout, which is why Bat builds on this.
Bytes Nit(uint8_t table_id, uint16_t network) { return Si(table_id, network, "f000 f000"); }
// Original network 7, one reserved byte and no services.
Bytes Sdt(uint8_t table_id, uint16_t stream) { return Si(table_id, stream, "0007 ff"); }
// Transport stream 2 of original network 7, without events. The JSON test expects these numbers.
Bytes Eit(uint8_t table_id, uint16_t service) { return Si(table_id, service, "0002 0007 00 4e"); }
Bytes Bat(uint16_t bouquet) { return Nit(0x4A, bouquet); }
// A short section: five bytes of time, here ending in 12:45:00 as BCD digits, and no CRC.
Bytes Tdt() { return Hex("70 7005 c079124500"); }

/// One or two sections of every kind that is written, in the order of writing.
std::vector<Bytes> AllKinds() {
  // The order is not that of the table ids: tables of the actual network and stream (0x40 to 0x51)
  // precede those of others (0x41 to 0x6F), and BAT, TDT and TOT close the list. Tests compare
  // written output with this list, so a new kind has to go in at the place where it is written.
  return {Pat({{1, 0x100}, {3, 0x101}}),
          LongSection({.table_id = 1, .extension = 0xFFFF}, Hex("0904 0b00e123")),
          Pmt(1, 0x200, {{0x1B, 0x200, {}}}),
          Pmt(3, 0x201, {}),
          LongSection({.table_id = 3, .extension = 0xFFFF}, {}),
          Nit(0x40, 5),
          Sdt(0x42, 1),
          Sdt(0x42, 2),
          Eit(0x4E, 1),
          Eit(0x50, 9),
          Eit(0x51, 1),
          Nit(0x41, 4),
          Sdt(0x46, 1),
          Eit(0x4F, 1),
          Eit(0x6F, 1),
          Bat(8),
          Tdt(),
          WithCrc(Hex("73 700b c079124500 f000"))};
}

// Expects success for any input, because unwanted or cut sections are no error for the reader.
Psi Read(const Bytes& bytes) {
  Psi psi;
  BitstreamContext context = ReadContext(bytes);
  EXPECT_EQ(psi.Read(context), kOk);
  return psi;
}

Psi FromJson(const std::string& json) {
  Psi psi;
  EXPECT_EQ(from_string(psi, json.c_str()), kOk);
  return psi;
}

// Works on a copy, so whatever writing does to the collection stays out of the caller's object.
std::string Written(Psi psi) {
  Bytes bytes;
  EXPECT_EQ(AppendBytes(psi, bytes), kOk);
  return ToHex(bytes);
}

std::string Json(const Psi& psi) { return to_string(&psi, VisitMode::kJsonWrite); }

// Lists the members of the object at a JSON pointer in order, with values only for unsigned
// integers, for example "network_id=4 sub_table ". An empty path means the whole document, and a
// path that leads nowhere gives an empty string.
std::string MemberNames(const Psi& psi, const char* path) {
  rapidjson::Document document;
  document.Parse(Json(psi).c_str());
  const rapidjson::Value* object = rapidjson::Pointer(path).Get(document);
  std::string names;
  for (unsigned i = 0; object && i < object->MemberCount(); ++i) {
    const auto& member = object->MemberBegin()[i];
    names += member.name.GetString() + (member.value.IsUint() ? "=" + JsonToString(member.value) : "") + " ";
  }
  return names;
}

TEST(PsiCollection, WritesItsSectionsInAFixedOrderAlsoAfterJson) {
  const std::vector<Bytes> sections = AllKinds();
  // Reading in reverse shows that the order of writing does not depend on the order of arrival.
  Psi psi = Read(Join({sections.rbegin(), sections.rend()}));
  // Bits 0 to 16 without 6 and 8 make 15, as many as the kinds in AllKinds when actual and other,
  // and present and schedule, are counted apart.
  EXPECT_EQ(psi.table_mask, 0x1FEBFu);
  EXPECT_EQ(psi.program_count, 2u);
  EXPECT_EQ(Written(psi), ToHex(Join(sections)));
  EXPECT_EQ(FromJson(Json(psi)), psi);
  EXPECT_EQ(Written(FromJson(Json(psi))), ToHex(Join(sections)));

  // The mask alone decides what is put out. The other tables are still in memory, yet the bytes,
  // the text and the JSON leave them out.
  psi.table_mask = kTableNitActual | kTableTdt;
  EXPECT_EQ(Written(psi), ToHex(Join({Nit(0x40, 5), Tdt()})));
  EXPECT_TRUE(to_string(&psi, VisitMode::kText).starts_with("NIT"));
  psi.table_mask = 0;
  EXPECT_EQ(Json(psi), "{}");
}

TEST(PsiCollection, LaysOutItsJsonByKindAndKey) {
  const Psi psi = Read(Join(AllKinds()));
  EXPECT_EQ(MemberNames(psi, ""), "PAT PMT CAT TSDT NIT SDT EIT BAT TDT TOT ");
  EXPECT_EQ(MemberNames(psi, "/EIT"), "pf schedule ");
  EXPECT_EQ(MemberNames(psi, "/NIT/other/0"), "network_id=4 sub_table ");
  EXPECT_EQ(MemberNames(psi, "/SDT/actual/1"), "original_network_id=7 transport_stream_id=2 sub_table ");
  // Index 1 is table 0x51 (81) of service 1, after table 0x50 of service 9: the table id sorts
  // before the service.
  EXPECT_EQ(MemberNames(psi, "/EIT/schedule/actual/1"),
            "original_network_id=7 transport_stream_id=2 service_id=1 table_id=81 sub_table ");
  // A member stands where its first table falls in the order of writing. With only a NIT of
  // another network, NIT therefore moves behind SDT.
  EXPECT_EQ(MemberNames(Read(Join({Nit(0x41, 1), Sdt(0x42, 1)})), ""), "SDT NIT ");

  // The entries exist but hold no current sections, although every mask bit is set. PMT still
  // gives an empty array, while NIT gives no member at all.
  Psi only_next;
  only_next.table_mask = ~0u;
  only_next.pmt[{1}];
  only_next.nit[Psi::kActual][{1}];
  EXPECT_EQ(Json(only_next), R"({"PMT":[]})");
}

TEST(PsiCollection, ShowsApplicationsInJsonOnly) {
  // The table id extension 0x10 is the application type, 16 in the JSON.
  const Psi psi = Read(Si(0x74, 0x10, "f000 f000"));
  EXPECT_EQ(MemberNames(psi, "/AIT/0"), "application_type=16 sub_table ");
  EXPECT_EQ(FromJson(Json(psi)), psi);
  EXPECT_EQ(Written(psi), "");
}

TEST(PsiCollection, ReadsPastWhatItDoesNotKeepAndStopsAtACutSection) {
  const Bytes first = Pmt(1, 0x200, {});
  Bytes cut = Pat({{1, 0x100}});
  // Without its last byte the PAT is incomplete, so it must not turn up in the output.
  cut.pop_back();
  const Bytes running_status = Hex("71 7009 0001 0002 0003 0004 fc");
  // Of the two TDTs the later one remains, but of the two PMTs for program 1 the earlier one does.
  // The PAT that is not yet current, the running status table and the section of length zero leave
  // nothing behind.
  const Psi psi = Read(Join({Hex("70 7005 c079000000"), LongSection({.current = false}, {}), first, running_status,
                             Hex("00 b000"), Pmt(1, 0x201, {}, 1), Tdt(), cut}));
  EXPECT_EQ(Written(psi), ToHex(Join({first, Tdt()})));
  EXPECT_FALSE(psi.rst);
}

TEST(PsiCollection, SkipsJsonThatIsOutOfPlace) {
  // Covers values that are no objects, table ids that do not belong where they stand, keys that
  // are strings or fractions, and a missing sub_table. Table 95 is 0x5F, a schedule of the actual
  // stream, but is listed under "other".
  for (const char* json :
       {"[1]", R"({"PAT":[7,{"table_id":2}],"PMT":[{"table_id":0}],"TDT":[],"TOT":{"table_id":112},"NIT":3})",
        R"({"BAT":[0,{"bouquet_id":"1","sub_table":[]},{"bouquet_id":1.5,"sub_table":[]},{"bouquet_id":1}]})",
        R"({"EIT":{"schedule":{"other":[{"original_network_id":1,"transport_stream_id":1,"service_id":1,
            "table_id":95,"sub_table":[{"table_id":95}]}]}}})"}) {
    const Psi psi = FromJson(json);
    EXPECT_EQ(psi, Psi()) << json;
    // Checked separately, because equality ignores table_mask.
    EXPECT_EQ(psi.table_mask, 0u) << json;
  }
  const Psi wrapped = FromJson(R"({"EIT":{"schedule":{"actual":[{"original_network_id":65537,"transport_stream_id":2,
      "service_id":3,"table_id":97,"sub_table":[]}]}}})");
  // 65537 is cut to 16 bits and becomes 1. Table 97 is 0x61, and its low four bits give index 1.
  EXPECT_TRUE(wrapped.eit_schedule[1].contains({1, 2, 3}));
}

TEST(PsiCollection, AppendsJsonButKeepsOnePmtForEachProgram) {
  Psi psi = Read(Join(AllKinds()));
  // Reading into a filled collection adds to it, so the same JSON doubles the PAT and BAT
  // sections, while the PMT of a program still has just one.
  ASSERT_EQ(from_string(psi, Json(psi).c_str()), kOk);
  EXPECT_EQ(psi.pat.current.sections.size(), 2u);
  EXPECT_EQ(psi.bat.at({8}).current.received_count, 2u);
  EXPECT_EQ(psi.pmt.at({3}).current.sections.size(), 1u);
}

TEST(PsiCollection, ComparesCurrentTablesInBothDirections) {
  const Bytes all = Join(AllKinds());
  // The flag tells whether the current tables still count as equal with this section added. An SDT
  // of another stream and an EIT do not matter to that comparison, though they do to operator==.
  const std::pair<Bytes, bool> additions[] = {{Bat(9), false},        {Sdt(0x42, 3), false}, {Nit(0x40, 6), false},
                                              {Pmt(4, 1, {}), false}, {Sdt(0x46, 3), true},  {Eit(0x4E, 2), true}};
  for (const auto& [section, equal] : additions) {
    const Psi a = Read(all), b = Read(Join({all, section}));
    EXPECT_NE(a, b);
    EXPECT_EQ(EqualCurrentTables(a, b), equal) << ToHex(section);
    // The swapped call catches a comparison that walks only the tables of its first argument.
    EXPECT_EQ(EqualCurrentTables(b, a), equal) << ToHex(section);
  }
}

TEST(PsiCollection, EqualityLeavesOutWhatIsNotATableOfThisStream) {
  const Psi a = Read(Join(AllKinds()));
  Psi b = a;
  b.sat[{1, 2}].current.sections.push_back(a.tdt);
  b.rst = a.tdt;
  b.program_count = b.video_program_count = b.audio_program_count = b.other_program_count = b.bitrate = 9;
  b.table_mask = 0;
  EXPECT_EQ(a, b);

  // A next table counts for operator== but not for EqualCurrentTables.
  b.pat.next = a.pat.current;
  EXPECT_NE(a, b);
  EXPECT_TRUE(EqualCurrentTables(a, b));
  b.pat.current.sections.pop_back();
  EXPECT_FALSE(EqualCurrentTables(a, b));
}

TEST(PsiCollection, NamesTheFirstTableThatIsMissing) {
  const Bytes pmt = Pmt(1, 0x200, {});
  // Program 0 in the PAT gives the PID of the NIT. The second case lacks only an SDT among its DVB
  // tables, and the last one includes it and passes. In the fourth, e100 and e101 are three
  // reserved bits with PIDs 0x100 and 0x101, both for program 1.
  const std::pair<std::vector<Bytes>, std::vector<std::string>> cases[] = {
      {{pmt}, {"There are no mandatory PSI tables"}},
      {{Pat({{0, 0x10}}), pmt, Nit(0x40, 1), Tdt()}, {"There are no mandatory DVB SI tables"}},
      {{Pat({{0, 0x11}}), pmt}, {"NIT PID 0x11(17) not found"}},
      {{LongSection({}, Hex("0001 e100 0001 e101")), pmt}, {"Program duplicate 1 PID 0x101(257)"}},
      {{Pat({{2, 0x100}}), pmt}, {"PMT[2] PID 0x100(256) not found"}},
      {{Pat({{0, 0x10}, {1, 0x100}}), pmt, Nit(0x40, 1), Tdt(), Sdt(0x42, 1)}, {}},
  };
  for (const auto& [sections, messages] : cases) {
    const Psi psi = Read(Join(sections));
    // Created after Read, so that only messages from IsValid are captured.
    const LogCapture log;
    EXPECT_EQ(psi.IsValid(), messages.empty());
    EXPECT_EQ(log.messages(), messages);
  }
}

}  // namespace
}  // namespace bitstream
