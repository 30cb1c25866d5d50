/*
 * Sends PSI and SI sections to the reader and checks which events they raise and what the parsed
 * tables then hold. `TsClient::Send` wraps a section in packets and returns the events beyond the
 * packet and section level, so most expectations are exact lists. State builds up within a test:
 * versions, continuity counters and the tables held carry over from one step to the next, so the
 * order of the steps matters. The last tests flood the reader with programmes to check the limits
 * on the PMTs held.
 */
#include <gtest/gtest.h>

#include "bitstream/readers/ts/pmt_budget.h"
#include "bitstream/ts_reader/ts_client.h"

namespace bitstream {
namespace {

using namespace test;

const Events kPatNew = {SR_EVENT_TS_PAT_RECEIVED, SR_EVENT_TS_PAT_CHANGED, SR_EVENT_TS_PAT_COMPLETE};
// Raised for a section that is new but does not make the current table complete.
const Events kPatPartial = {SR_EVENT_TS_PAT_RECEIVED, SR_EVENT_TS_PAT_CHANGED};

TEST(TsTables, RaiseAChangeOnceForEachVersion) {
  TsClient client;
  EXPECT_EQ(client.Send(0, Pat({{1, 0x20}})), kPatNew);
  EXPECT_EQ(client.Send(0, Pat({{1, 0x20}})), Events{SR_EVENT_TS_PAT_RECEIVED});
  EXPECT_EQ(client.Send(0, Pat({{1, 0x20}}, 1)), kPatNew);

  // A section marked as not yet current is kept apart as the next table, so version 1 stays in
  // force. The same version marked as current then replaces it and empties `next`.
  EXPECT_EQ(client.Send(0, LongSection({.version = 2, .current = false}, {})), kPatPartial);
  EXPECT_EQ(client.psi().pat.current.version_number, 1);
  EXPECT_EQ(client.Send(0, LongSection({.version = 2}, {})), kPatNew);
  EXPECT_FALSE(client.psi().pat.next.version_number);

  // Sections may come in any order: number 1 of 0 to 1 arrives first, and number 0 completes the
  // table.
  EXPECT_EQ(client.Send(0, LongSection({.version = 3, .number = 1, .last_number = 1}, {})), kPatPartial);
  EXPECT_EQ(client.Send(0, LongSection({.version = 3, .number = 0, .last_number = 1}, {})), kPatNew);
  // Version 3 is already complete, yet a section with another last_number counts as a change and
  // leaves the table incomplete.
  EXPECT_EQ(client.Send(0, LongSection({.version = 3, .number = 200, .last_number = 200}, {})), kPatPartial);
}

TEST(TsTables, EachKindHasItsEventsAndItsBit) {
  const auto si = [](uint8_t table_id, const char* body) {
    return LongSection({.table_id = table_id, .private_indicator = table_id > 3}, Hex(body));
  };
  const char* const loops = "f000 f000";
  const char* const event = "0002 0007 00 4e";
  // Each row gives a section, the events it raises and the bit it adds to the table mask. The
  // second, identical 0x70 section raises both its events again, unlike a repeated PAT, and adds
  // no bit. The last row, 0x74, raises nothing.
  const std::tuple<Bytes, Events, uint32_t> cases[] = {
      {si(0x01, ""), {1049, 1067, 1084}, 0x2},
      {si(0x03, ""), {1051, 1069, 1086}, 0},
      {si(0x40, loops), {1057, 1073, 1089}, 0x200},
      {si(0x41, loops), {1058, 1074, 1090}, 0x400},
      {si(0x42, "0007 ff"), {1059, 1077, 1091}, 0x800},
      {si(0x46, "0007 ff"), {1060, 1078, 1092}, 0x1000},
      {si(0x4A, loops), {1056, 1076, 1088}, 0x80},
      {si(0x4D, "00"), {1055, 1075, 1087}, 0x100},
      {si(0x4E, event), {1061, 1079, 1093}, 0x2000},
      {si(0x4F, event), {1062, 1080, 1094}, 0x4000},
      {si(0x5F, event), {1063, 1081, 1095}, 0x8000},
      {si(0x60, event), {1064, 1082, 1096}, 0x10000},
      {Hex("70 7005 c079124500"), {1052, 1070}, 0x10},
      {Hex("70 7005 c079124500"), {1052, 1070}, 0},
      {Hex("71 7009 0001 0002 0003 0004 fc"), {1054, 1072}, 0},
      {WithCrc(Hex("73 700b c079124500 f000")), {1053, 1071}, 0x20},
      {si(0x74, loops), {}, 0},
  };
  TsClient client;
  uint32_t mask = 0;
  for (const auto& [section, events, bit] : cases) {
    // The sections share PID 0x12, so here the table_id alone decides the kind.
    EXPECT_EQ(client.Send(0x12, section), events) << ToHex(section);
    // Bits accumulate: after the first three rows the mask is 0x2, 0x2 and 0x202.
    EXPECT_EQ(client.psi().table_mask, mask |= bit) << ToHex(section);
  }
}

TEST(TsTables, RequiredOnesAreAnnouncedWithTheLastPmtOfTheCurrentPat) {
  TsClient client;
  client.Set(SR_PARAM_TS_REQUIRED_TABLES, kMandatoryTables);
  // Section 0 of this PAT never comes. Version 1 replaces it, so the PMTs of programmes 7 and 8
  // must not be waited for.
  client.Send(0, LongSection({.number = 1, .last_number = 1}, Hex("0007 e027 0008 e028")));
  client.Send(0, Pat({{0, 0x10}, {1, 0x20}, {2, 0x21}}, 1));
  // The PMT of a programme that the PAT does not list takes no place of another.
  client.Send(0x20, Pmt(9, 0x100, {}));
  client.Send(0x20, Pmt(1, 0x100, {}));
  EXPECT_EQ(client.Count(SR_EVENT_TS_REQUIRED_TABLES), 0u);
  client.Send(0x21, Pmt(2, 0x100, {}));
  client.Send(0x21, Pmt(2, 0x100, {}, 1));
  EXPECT_EQ(client.Count(SR_EVENT_TS_REQUIRED_TABLES), 1u);
}

TEST(TsTables, AreAssembledAtEveryCutAndSurviveBadOnes) {
  const Bytes pat = Pat({{1, 0x20}});
  TsClient client;
  uint8_t counter = 0;
  const auto start = [&](const std::vector<Bytes>& payload) {
    return client.SendPackets(
        Packet({.continuity = static_cast<uint8_t>(counter++ % 16), .unit_start = true}, Join(payload)));
  };
  // Both parts keep at least one byte. Cuts 1 and 2 end before the section_length is complete, so
  // the size is not yet known when the packet ends.
  for (size_t cut = 1; cut < pat.size(); ++cut) {
    // A whole PAT, then the first `cut` bytes of another. The pointer_field of the next packet
    // counts the remaining bytes: with 16 in all and a cut of 5, it is 11.
    start({{0}, pat, Bytes(pat.begin(), pat.begin() + cut)});
    // Without the stuffing, the pointer_field spans all that follows it, and no section starts behind the tail.
    const Bytes stuffing = cut % 2 ? Hex("ff") : Bytes{};
    EXPECT_EQ(start({{static_cast<uint8_t>(pat.size() - cut)}, Bytes(pat.begin() + cut, pat.end()), stuffing}),
              Events{SR_EVENT_TS_PAT_RECEIVED});
  }

  start({{0}, Bytes(pat.begin(), pat.begin() + 5)});
  EXPECT_EQ(start({{255}}), Events{});  // The pointer_field leaves the packet.
  // The five bytes begun above were never finished, so an error comes before the new section is
  // read.
  EXPECT_EQ(start({{0}, pat}), (Events{SR_EVENT_TS_SECTION_ERROR, SR_EVENT_TS_PAT_RECEIVED}));
  Bytes corrupt = pat;
  corrupt.back() ^= 1;
  EXPECT_EQ(start({{0}, corrupt}), Events{SR_EVENT_TS_UNIT_ERROR});
  // Just a repetition: the section with the broken CRC has not touched the table held.
  EXPECT_EQ(start({{0}, pat}), Events{SR_EVENT_TS_PAT_RECEIVED});
}

TEST(TsTables, TheCatOpensItsPidsAndSectionsAreReported) {
  TsClient client;
  int reports = 0;
  // It captures nothing, so that it converts to a plain function pointer; the counter reaches it
  // through `user`.
  const ReportCallback count = [](void* user, const BitstreamContext&, ReportCategory category, uint32_t id, Result) {
    *static_cast<int*>(user) += category == ReportCategory::kSection && id == 0x82;
  };
  client.api->SetParamPair(client.reader, SR_PARAM_REPORT_CALLBACK, reinterpret_cast<uintptr_t>(count), 1);
  client.api->SetParamPair(client.reader, SR_PARAM_REPORT_USER, ToParam(&reports), 1);
  client.Send(0x123, Hex("82 7001 00"));
  // The descriptor's last two bytes, e123, hold PID 0x123 in their lower 13 bits. The same section
  // before and after this CAT is thus reported once, the second time.
  client.Send(1, LongSection({.table_id = 1}, Hex("0904 0b00e123")));
  client.Send(0x123, Hex("82 7001 00"));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(client.Object<Section>(SR_PARAM_TS_SECTION)->PID, 0x123);
}

TEST(TsTables, ServiceNamesReachThePmtsThatHaveAFirstSection) {
  TsClient client;
  client.PutAll(ReadFile(TwoPrograms()));
  EXPECT_EQ(client.pmt(1).service_name, "Première");
  EXPECT_EQ(client.pmt(2).service_provider_name, "FFmpeg");
  // This new version brings section 1 without section 0, so the name is gone.
  client.Send(0x1001, LongSection({.table_id = 2, .extension = 2, .version = 1, .number = 1, .last_number = 1},
                                  Hex("e100 f000")));
  EXPECT_EQ(client.pmt(2).service_name, "");
}

/// A PAT of `sections` sections of 200 programmes each, on PMT PID 0x20.
Bytes PatOf200s(uint8_t sections) {
  Multiplex mux;
  for (uint8_t number = 0; number < sections; ++number) {
    BitPacker programs;
    // Section 5 lists programmes 1,001 to 1,200. At 4 bytes each, 200 programmes take 800 bytes,
    // which stays within the limit of a PAT section.
    for (int i = 1; i <= 200; ++i) programs.Bits(16, number * 200 + i).Bits(3, 7).Bits(13, 0x20);
    mux.AddSection(0, LongSection({.number = number, .last_number = uint8_t(sections - 1)}, programs.bytes()));
  }
  return mux.bytes();
}

Bytes PmtsOf(uint16_t first, uint16_t last) {
  Multiplex mux;
  for (uint16_t program = first; program <= last; ++program) mux.AddSection(0x20, Pmt(program, 0x100, {{2, 0x100}}));
  return mux.bytes();
}

TEST(TsTables, RequiredOnesAreAnnouncedWhenAPatListsMorePmtsThanAreKept) {
  TsClient client;
  client.Set(SR_PARAM_TS_REQUIRED_TABLES, kMandatoryTables);
  // The PMT of programme 1,200 is left out, and the announcement must still come.
  client.SendPackets(Join({PatOf200s(6), PmtsOf(1, 1199)}));
  EXPECT_EQ(client.Count(SR_EVENT_TS_REQUIRED_TABLES), 1u);
}

TEST(TsTables, HoldFewPmtsBeyondThoseThatThePatLists) {
  using stream_reader::ts::PmtBudget;
  TsClient client;
  client.SendPackets(Join({PatOf200s(1), PmtsOf(1, 2000)}));
  const auto& held = client.psi().pmt;
  EXPECT_EQ(held.size(), 200 + PmtBudget::kMaxUnlisted);
  for (uint16_t program = 1; program <= 200; ++program) EXPECT_TRUE(held.contains({program})) << program;
  // Of the unlisted PMTs the latest stay: a limit of 10 would keep 1,991 to 2,000.
  for (uint16_t program = 2001 - PmtBudget::kMaxUnlisted; program <= 2000; ++program) {
    EXPECT_TRUE(held.contains({program})) << program;
  }
  client.Select(0x100);
  // Each PMT lists PID 0x100, so the programs of that PID must shrink with the PMTs dropped.
  EXPECT_EQ(client.Object<std::set<uint16_t>>(SR_PARAM_TS_PROGRAMS)->size(), held.size());

  // However many programmes a PAT lists.
  client.SendPackets(Join({PatOf200s(6), PmtsOf(1, 1200)}));
  // `held` is a reference, so it shows the state after the second flood.
  EXPECT_EQ(held.size(), PmtBudget::kMax);
  EXPECT_TRUE(held.contains({1200}));
}

}  // namespace
}  // namespace bitstream
