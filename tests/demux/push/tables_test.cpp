// The tables that the core keeps for its host.
#include <gtest/gtest.h>

#include "demux/push/section_store.h"
#include "demux/support/recording_host.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

/// Detects a stream of MPEG audio on PID 0x100 whose PMT is on 0x1000.
struct Tables : testing::Test {
  Tables() {
    host.Push(ReadFile(Ffmpeg("radio.ts", "-f lavfi -i anoisesrc=d=4:seed=1 -c:a mp2 -metadata service_name=Radio")));
  }

  void Send(uint16_t pid, ByteSpan section) {
    const size_t sent = multiplex.bytes().size();
    multiplex.AddSection(pid, section).AddSection(0x1FFE, section).AddSection(0x1FFE, section);
    host.Push(ByteSpan(multiplex.bytes()).subspan(sent));
  }

  RecordingHost host;
  Multiplex multiplex;
};

Bytes Eit(uint8_t version, uint8_t number) {
  return LongSection({.table_id = 0x4E, .version = version, .number = number, .last_number = 1},
                     Hex("0002 FF01 01 4E  0007 E489120000 003000 8000"));
}

TEST_F(Tables, EitSectionRaisesOneEventForEachVersionAndOutlastsAReset) {
  for (const Bytes& eit : {Eit(3, 0), Eit(3, 0), Eit(3, 1), Eit(3, 0), Eit(4, 0)}) Send(0x12, eit);
  ASSERT_EQ(host.events.size(), 3u);
  EXPECT_EQ(host.events[0],
            R"({"event":{"id":536883201,"name":"DMX_NEW_EIT_DETECTED"},"description":"New EIT section detected",)"
            R"("data":{"table_id":78,"service_id":1,"version_number":3,"section_number":0,)"
            R"("current_next_indicator":1}})");

  host.core().Reset();
  DMX::SectionMap sections;
  host.core().GetEitEntries(sections);
  EXPECT_EQ(sections, (DMX::SectionMap{{0xFF01'0002'0001'4E'00, Eit(4, 0)}, {0xFF01'0002'0001'4E'01, Eit(3, 1)}}));
  std::map<uint64_t, std::wstring> names;
  host.core().GetServiceNames(names);
  EXPECT_EQ(names, (decltype(names){{1, L"Radio"}}));
}

TEST_F(Tables, OnlyAPmtThatDiffersCountsAsAChange) {
  const auto changes = [&] { return host.core().GetValue(DMX::ValueId::kPmtChanges); };
  EXPECT_EQ(changes(), 0);
  for (int repeat = 0; repeat < 3; ++repeat) Send(0x1000, Pmt(1, 0x1FFF, {{0x03, 0x100}}, 1));
  EXPECT_EQ(changes(), 1);
  Send(0x1000, Pmt(1, 0x100, {{0x03, 0x100}}, 2));
  EXPECT_EQ(changes(), 2);
}

TEST_F(Tables, ProgrammesThatShareAPmtPidAreToldApart) {
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (const uint16_t program : {2, 3}) Send(0x1000, Pmt(program, 0x1FFF, {}));
  }
  EXPECT_EQ(host.core().GetValue(DMX::ValueId::kPmtChanges), 2);
}

TEST(SectionStore, OverBudgetDropsWhatWasReceivedLongestAgo) {
  DMX::PUSH::SectionStore store(3'500);
  const Bytes section(1'000, 0);
  for (const uint64_t key : {1, 2, 3, 1, 4}) store.Put(key, section);
  EXPECT_EQ(store.GetAll(), (DMX::SectionMap{{1, section}, {3, section}, {4, section}}));
}

}  // namespace
}  // namespace test
