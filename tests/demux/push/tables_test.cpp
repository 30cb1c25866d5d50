// The tables that the core keeps for its host.
#include <gtest/gtest.h>

#include <vector>

#include "demux/push/iso8859_5.h"
#include "demux/push/section_store.h"
#include "demux/support/recording_host.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

/// A stream of MPEG audio on PID 0x100 whose PMT is on 0x1000.
Bytes Radio() {
  // The muxer writes the name into the SDT under service 1, its default number, where the tests
  // look for it.
  return ReadFile(Ffmpeg("radio.ts", "-f lavfi -i anoisesrc=d=4:seed=1 -c:a mp2 -metadata service_name=Radio"));
}

/// Sends the section on its PID, and twice on another that follows it.
void Send(RecordingHost& host, Multiplex& multiplex, uint16_t pid, ByteSpan section) {
  // The multiplex keeps the packets of earlier calls, so only those behind this offset are pushed.
  const size_t sent = multiplex.bytes().size();
  multiplex.AddSection(pid, section).AddSection(0x1FFE, section).AddSection(0x1FFE, section);
  host.Push(ByteSpan(multiplex.bytes()).subspan(sent));
}

/// Has detected the radio.
struct Tables : testing::Test {
  // There is no Finish here, so the input stays open for the sections that each test sends after
  // the radio.
  Tables() { host.Push(Radio()); }

  // The qualified name is needed: this member hides the free function of the same name.
  void Send(uint16_t pid, ByteSpan section) { test::Send(host, multiplex, pid, section); }

  RecordingHost host;
  Multiplex multiplex;
};

// The body names transport stream 2 and original network 0xFF01, then holds one event, number 7,
// without descriptors. Only version and section number vary between calls.
Bytes Eit(uint8_t version, uint8_t number) {
  return LongSection({.table_id = 0x4E, .version = version, .number = number, .last_number = 1},
                     Hex("0002 FF01 01 4E  0007 E489120000 003000 8000"));
}

TEST_F(Tables, EitSectionRaisesOneEventForEachVersionAndOutlastsAReset) {
  // Three of the five are new: version 3 of section 0, version 3 of section 1 and version 4 of
  // section 0. The fourth repeats the first and raises nothing, although another section came
  // between them.
  for (const Bytes& eit : {Eit(3, 0), Eit(3, 0), Eit(3, 1), Eit(3, 0), Eit(4, 0)}) Send(0x12, eit);
  ASSERT_EQ(host.events.size(), 3u);
  EXPECT_EQ(host.events[0],
            R"({"event":{"id":536883201,"name":"DMX_NEW_EIT_DETECTED"},"description":"New EIT section detected",)"
            R"("data":{"table_id":78,"service_id":1,"version_number":3,"section_number":0,)"
            R"("current_next_indicator":1}})");

  host.core().Reset();
  DMX::SectionMap sections;
  host.core().GetEitEntries(sections);
  // The key is made of original network, transport stream, service, table_id and section number.
  // The version is not in it, so version 4 of section 0 has replaced version 3, while section 1
  // stays at version 3.
  EXPECT_EQ(sections, (DMX::SectionMap{{0xFF01'0002'0001'4E'00, Eit(4, 0)}, {0xFF01'0002'0001'4E'01, Eit(3, 1)}}));
  std::map<uint64_t, std::wstring> names;
  host.core().GetServiceNames(names);
  EXPECT_EQ(names, (decltype(names){{1, L"Radio"}}));
}

/// A service descriptor (EN 300 468, 6.2.33) for each name, numbered from `first_service`.
Bytes Sdt(uint16_t transport_stream_id, uint16_t first_service, const std::vector<Bytes>& names) {
  Bytes body = Hex("0001 FF");  // original_network_id, reserved_future_use
  uint16_t service_id = first_service;
  for (const Bytes& name : names) {
    Bytes descriptor_body = Hex("01 00");  // service_type, an empty provider name
    // The length is one byte, and the descriptor's own length counts the three bytes before the
    // name as well, so a name can have at most 252 bytes.
    descriptor_body.push_back(static_cast<uint8_t>(name.size()));
    descriptor_body.insert(descriptor_body.end(), name.begin(), name.end());
    const Bytes descriptor = Descriptor(0x48, descriptor_body);
    // 0xFC sets the reserved bits and leaves both EIT flags at 0. In the next byte 0x80 is
    // running_status 4 with free_CA_mode 0, and its low four bits begin the 12-bit length of the
    // descriptors.
    const Bytes service = {static_cast<uint8_t>(service_id >> 8), static_cast<uint8_t>(service_id), 0xFC,
                           static_cast<uint8_t>(0x80 | descriptor.size() >> 8),
                           static_cast<uint8_t>(descriptor.size())};
    body.insert(body.end(), service.begin(), service.end());
    body.insert(body.end(), descriptor.begin(), descriptor.end());
    ++service_id;
  }
  return LongSection({.table_id = 0x42, .extension = transport_stream_id, .private_indicator = true}, body);
}

TEST_F(Tables, ServiceNamesAreCyrillicBehindTheirSelectorAndElseOneCharacterPerByte) {
  Bytes cyrillic;
  for (int byte = 0xA0; byte <= 0xFF; ++byte) cyrillic.push_back(static_cast<uint8_t>(byte));
  Bytes selected = {0x01};
  selected.insert(selected.end(), cyrillic.begin(), cyrillic.end());
  // The names belong to services 7 and 8. The second begins with a printable byte and so has no
  // selector; its 0x01 comes last and is a character like the others.
  Send(0x11, Sdt(2, 7, {selected, Hex("41 C0 FF 01")}));

  // The entry put in beforehand shows that GetServiceNames adds to the map and does not clear it.
  std::map<uint64_t, std::wstring> names{{99, L"kept"}};
  host.core().GetServiceNames(names);
  EXPECT_EQ(names[1], L"Radio");
  EXPECT_EQ(names[7], FromIso8859_5(cyrillic));
  EXPECT_EQ(names[8], L"\x41\xC0\xFF\x01");
  EXPECT_EQ(names[99], L"kept");
}

TEST_F(Tables, TimeTablesAreEmptyUntilOneComes) {
  // Filled beforehand, so that an empty result proves that the call cleared the vector.
  std::vector<uint8_t> tot{1, 2, 3};
  std::vector<uint8_t> tdt{1, 2, 3};
  EXPECT_EQ(host.core().GetTOT(tot), S_OK);
  EXPECT_EQ(host.core().GetTDT(tdt), S_OK);
  EXPECT_TRUE(tot.empty());
  EXPECT_TRUE(tdt.empty());
}

TEST_F(Tables, OnlyAPmtThatDiffersCountsAsAChange) {
  const auto changes = [&] { return host.core().GetValue(DMX::ValueId::kPmtChanges); };
  EXPECT_EQ(changes(), 0);
  for (int repeat = 0; repeat < 3; ++repeat) Send(0x1000, Pmt(1, 0x1FFF, {{0x03, 0x100}}, 1));
  EXPECT_EQ(changes(), 1);
  // The streams are as before, but the PCR PID goes from 0x1FFF to 0x100, which alone is enough
  // for a change.
  Send(0x1000, Pmt(1, 0x100, {{0x03, 0x100}}, 2));
  EXPECT_EQ(changes(), 2);
}

TEST_F(Tables, ProgrammesThatShareAPmtPidAreToldApart) {
  // The two PMTs alternate, so comparing each with the last one on the PID would count all six.
  // Compared by programme, only the first of each counts.
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (const uint16_t program : {2, 3}) Send(0x1000, Pmt(program, 0x1FFF, {}));
  }
  EXPECT_EQ(host.core().GetValue(DMX::ValueId::kPmtChanges), 2);
}

// A PMT is told from the last by its streams, each stream_type with its PID and descriptors, in whatever order it
// lists them and however often.
TEST(PmtChanges, AreToldByEachStreamsTypePidAndDescriptors) {
  const Bytes english = Descriptor(0x0A, Hex("656E6700")), german = Descriptor(0x0A, Hex("64657500"));
  const struct {
    const char* name;
    std::vector<PmtElement> elements;
    int64_t changes;
  } cases[] = {
      {"the same streams in another order", {{0x03, 0x101, english}, {0x02, 0x100}}, 0},
      {"a stream listed twice", {{0x02, 0x100}, {0x03, 0x101, english}, {0x02, 0x100}}, 0},
      {"the stream_types swapped between the PIDs", {{0x03, 0x100}, {0x02, 0x101, english}}, 1},
      {"the descriptor moved to the other stream", {{0x02, 0x100, english}, {0x03, 0x101}}, 1},
      {"another descriptor", {{0x02, 0x100}, {0x03, 0x101, german}}, 1},
      {"a stream on another PID", {{0x02, 0x100}, {0x03, 0x102, english}}, 1},
  };
  const Bytes radio = Radio();
  for (const auto& [name, elements, changes] : cases) {
    // A new host for each case, so that the count starts from 0.
    RecordingHost host;
    host.Push(radio);
    Multiplex multiplex;
    // What the elements of each case are compared with.
    Send(host, multiplex, 0x1000, Pmt(1, 0x100, {{0x02, 0x100}, {0x03, 0x101, english}}, 1));
    Send(host, multiplex, 0x1000, Pmt(1, 0x100, elements, 2));
    // The first is a change from the radio's own.
    EXPECT_EQ(host.core().GetValue(DMX::ValueId::kPmtChanges), 1 + changes) << name;
  }
}

// The first PAT is all its sections: the PMTs that any of them names are no change.
TEST(PmtChanges, AreNoneForThePmtsOfEverySectionOfTheFirstPat) {
  Multiplex mux;
  // The PMT of programme 1 comes before PAT sections 1 and 2, so the PAT is still incomplete when
  // the first PMT arrives. The last section, number 2, names programme 3 on PID 0x1003.
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (uint8_t number = 0; number < 3; ++number) {
      const auto program = static_cast<uint16_t>(number + 1);
      const auto pid = static_cast<uint16_t>(0x1001 + number);
      mux.AddSection(0, Pat({{program, pid}}, {.number = number, .last_number = 2}));
      mux.AddSection(pid, Pmt(program, 0x1FFF, {{0x03, static_cast<uint16_t>(0x100 + number)}}));
    }
  }
  RecordingHost host;
  host.Push(mux.bytes());
  EXPECT_EQ(host.core().GetValue(DMX::ValueId::kPmtChanges), 0);
}

TEST(SectionStore, OverBudgetDropsWhatWasReceivedLongestAgo) {
  DMX::PUSH::SectionStore store(3'500);
  const Bytes section(1'000, 0);
  // Three sections of 1,000 bytes fit into 3,500, a fourth does not. Putting 1 again replaces it
  // and makes it the newest, which leaves 2 as the oldest when 4 comes, so 2 is dropped.
  for (const uint64_t key : {1, 2, 3, 1, 4}) store.Put(key, section);
  EXPECT_EQ(store.GetAll(), (DMX::SectionMap{{1, section}, {3, section}, {4, section}}));
}

}  // namespace
}  // namespace test
