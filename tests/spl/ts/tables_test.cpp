#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "spl/mpeg4/decoder_specific_info.h"
#include "spl/support/sync_layer.h"
#include "spl/ts/allocations.h"
#include "spl/ts/crc.h"
#include "spl/ts/recorder.h"
#include "spl/ts/si_descriptors.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace SPL_TS;

Bytes Filler(size_t size) { return Descriptor(0x80, Bytes(size, 0x5A)); }

Bytes Eit(uint16_t service, ByteSpan descriptors = {}) {
  return LongSection(
      {.table_id = 0x4E, .extension = service},
      BitPacker().Raw(Hex("0001 0002 00 4E 0007 C079124500 013045")).Bits(4, 8).Sized(12, descriptors).bytes());
}

Bytes Tot(ByteSpan descriptors) {
  return WithCrc(BitPacker()
                     .Bits(12, 0x737)
                     .Bits(12, 11 + descriptors.size())
                     .Raw(Hex("C079124500"))
                     .Ones(4)
                     .Sized(12, descriptors)
                     .bytes());
}

const Bytes kTdt = Hex("70 7005 C079124500");

/// What the rig allocates to take the bytes.
int64_t AllocationsOf(auto& rig, ByteSpan bytes) {
  const int64_t before = AllocationCount();
  rig.Push(bytes);
  return AllocationCount() - before;
}

TEST(Sections, AreFoundOnceWhereverThePacketsCutThem) {
  const Bytes big = Join({Filler(200), Filler(200)});
  const struct {
    uint16_t pid;
    std::vector<Bytes> sections;
  } cases[] = {
      {0x00, {Pat({{1, 0x20}}, 1), Pat({{1, 0x20}, {2, 0x21}}, 2)}},
      {0x20, {Pmt(1, 0x100, {{0x02, 0x100, big}}), Pmt(2, 0x100, {}), Pmt(3, 0x100, {{0x02, 0x100, Filler(99)}})}},
      {kEitPid, {Eit(1), Eit(2, big), Eit(3), Eit(4)}},
      {kTimePid, {kTdt, Tot(big), kTdt}},
  };
  for (const auto& c : cases) {
    for (size_t lead = 0; lead < 183; ++lead) {
      TransportRig rig;
      if (c.pid != 0) rig.Push(Multiplex().AddSection(0, Pat({{1, 0x20}})).bytes()).sections.clear();
      const Bytes packets = PackTightly(c.pid, c.sections, lead);
      rig.Push(packets);
      rig.Push(Packet({c.pid, static_cast<uint8_t>(packets.size() / 188)}, Bytes(184, 0)));  // continues nothing
      ASSERT_EQ(rig.stream().sections, c.sections) << "PID " << c.pid << ", lead " << lead;
    }
  }
}

TEST(Sections, OneThatIsDamagedCostsNoOther) {
  Bytes bad_pmt = Pmt(1, 0x100, {});
  Bytes bad_tot = Tot({});
  bad_pmt.back() ^= 1;
  bad_tot.back() ^= 1;
  Bytes cut = Pmt(4, 0x100, {{0x02, 0x100, Filler(250)}});
  cut.resize(200);
  const Bytes foreign = LongSection({.table_id = 0xC0}, Bytes(9, 0));
  const std::vector<Bytes> good = {Pmt(2, 0x100, {}), Pmt(3, 0x100, {}), kTdt};

  TransportRig rig;  // This PID needs no PAT.
  rig.Push(PackTightly(0x1FC9, {cut, good[0], bad_pmt, foreign, good[1]}));
  rig.Push(PackTightly(kTimePid, {bad_tot, kTdt}));
  for (const uint8_t pointer_field : {183, 184, 255}) {
    rig.Push(Packet({kEitPid, pointer_field, true}, Join({{pointer_field}, Bytes(183, 0x4E)})));
  }
  Bytes no_payload = Packet({kEitPid, 0, true}, {});
  no_payload[3] |= 0x10;
  EXPECT_EQ(rig.Push(no_payload).sections, good);
}

TEST(Sections, OnlyAForeignTableEndsServiceInformation) {
  const struct {
    uint16_t pid;
    uint8_t table_id;
    bool scrambled;
    bool ends;
  } cases[] = {
      {kSdtPid, 0x4A, false, false}, {kNitPid, 0x72, false, false}, {kEitPid, 0x72, false, false},
      {kEitPid, 0x13, true, false},  {kNitPid, 0x4A, false, true},  {kTimePid, 0x02, false, true},
  };
  for (const auto& c : cases) {
    Multiplex mux;
    Bytes bytes =
        mux.AddSection(c.pid, LongSection({.table_id = c.table_id}, Bytes(4, 0))).AddSection(kEitPid, Eit(1)).bytes();
    if (c.scrambled) bytes[3] |= 0x80;
    TransportRig rig;
    EXPECT_EQ(rig.Push(bytes).eits.empty(), c.ends) << c.pid << " " << +c.table_id;
  }
}

TEST(Sections, JunkBehindOneDoesNotEndServiceInformation) {
  TransportRig rig;
  rig.Push(Packet({kTimePid, 0, true}, Join({Hex("00"), kTdt, Bytes(30, 0)})));
  EXPECT_EQ(rig.Push(Multiplex().AddSection(kEitPid, Eit(1)).bytes()).sections, (std::vector<Bytes>{kTdt, Eit(1)}));
}

TEST(Sections, OfACaptureAreThoseThatTsharkFinds) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/eit.ts");
  std::vector<uint32_t> expected;
  // Of every section, as all of them hold their CRC: the events of each follow those of the one before.
  std::vector<uint16_t> expected_events;
  for (const Record& packet :
       Tshark(path, "dvb_eit && mp2t.pid == 0x12", {"mpeg_sect.crc", "mpeg_sect.crc.status", "dvb_eit.evt.id"})) {
    if (!packet.Has("mpeg_sect.crc")) continue;
    const auto crcs = Split(packet.Text("mpeg_sect.crc"), ',');
    const auto good = Split(packet.Text("mpeg_sect.crc.status"), ',');
    for (size_t i = 0; i < crcs.size(); ++i) {
      if (good[i] == "1") expected.push_back(static_cast<uint32_t>(std::stoull(crcs[i], nullptr, 16)));
    }
    if (!packet.Has("dvb_eit.evt.id")) continue;
    for (const std::string& id : Split(packet.Text("dvb_eit.evt.id"), ',')) {
      expected_events.push_back(static_cast<uint16_t>(std::stoul(id, nullptr, 16)));
    }
  }
  TransportRig rig;
  std::vector<uint32_t> found;
  // Each section is parsed into the entries of one before it, which must leave nothing of that one behind.
  std::vector<uint16_t> events;
  for (const TSTableEIT& eit : rig.Push(ReadFile(path), 1316).eits) {
    found.push_back(static_cast<uint32_t>(std::stoull(ToHex(eit.GetSection().last(4)), nullptr, 16)));
    for (const auto& event : eit.entries) events.push_back(event.event_id);
  }
  EXPECT_GT(expected.size(), 300u);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(events, expected_events);
}

TEST(Table, TakesOnlyItsOwnBytesAndCompletesOnce) {
  const Bytes section = Pat({{1, 0x20}});
  const Bytes bytes = Join({section, Bytes(9, 0xFF)});
  TSTablePAT pat;
  size_t taken = 0;
  EXPECT_FALSE(pat.AddData(bytes, taken, false));
  EXPECT_FALSE(pat.AddData(ByteSpan(bytes).first(2), taken, true));
  EXPECT_TRUE(pat.AddData(ByteSpan(bytes).subspan(2), taken, false));
  EXPECT_EQ(taken, section.size() - 2);
  EXPECT_FALSE(pat.AddData(bytes, taken, false));
  EXPECT_EQ(SPL::Crc32Inverted(Ascii("abc")), ~0x9B73448Cu);
  EXPECT_FALSE(SPL::Crc32Mpeg2Check({}));
}

template <class Table>
bool Parses(uint8_t table_id, const std::string& body) {
  return Table().Parse(LongSection({.table_id = table_id}, Hex(body)));
}

TEST(Table, EntriesMustEndBeforeTheCrc) {
  const struct {
    bool (*parses)(uint8_t, const std::string&);
    uint8_t table_id;
    std::string up_to_length;
  } cases[] = {
      {Parses<TSTablePMT>, 0x02, "E100 F000 02 E100 F0"},
      {Parses<TSTableSDT>, 0x42, "0001 FF 0001 FC 80"},
      {Parses<TSTableEIT>, 0x4E, "0001 0002 00 4E 0007 C079124500 013045 80"},
      {Parses<TSTableNIT>, 0x40, "F000 F008 0001 0002 F0"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.parses(c.table_id, c.up_to_length + "02 8000")) << c.up_to_length;
    EXPECT_FALSE(c.parses(c.table_id, c.up_to_length + "03 8000")) << c.up_to_length;
    EXPECT_FALSE(c.parses(0x03, c.up_to_length + "02 8000")) << c.up_to_length;
    EXPECT_FALSE(c.parses(c.table_id, "00"));
  }
  EXPECT_FALSE(Parses<TSTablePMT>(0x02, "E100 F000 02 E100 F0"));
  EXPECT_FALSE(Parses<TSTablePAT>(0x00, ""));
}

TEST(ProgramMap, DiffersByItsStreamsInEitherDirection) {
  const auto parse = [](uint16_t program, const std::vector<PmtElement>& elements) {
    TSTablePMT pmt;
    EXPECT_TRUE(pmt.Parse(Pmt(program, 0x1FF, elements)));
    return pmt;
  };
  const TSTablePMT both = parse(1, {{0x02, 0x100}, {0x03, 0x101}});
  EXPECT_EQ(both.entries.back(), (TSTablePMT::PMTEntry{0, 0x1FF, {}}));  // for the PCR
  EXPECT_FALSE(both != parse(2, {{0x03, 0x101}, {0x02, 0x100}}));
  for (const auto& other : {parse(1, {{0x02, 0x100}}), parse(1, {{0x02, 0x100}, {0x03, 0x101, Filler(1)}})}) {
    EXPECT_TRUE(both != other);
    EXPECT_TRUE(other != both);
  }
}

TEST(TableSupervisor, HoldsPmtsWithinABudgetButThoseThatThePatLists) {
  constexpr uint16_t kPmtPid = 0x20;
  std::map<uint16_t, uint16_t> listed;
  for (uint16_t program = 1; program <= 100; ++program) listed[program] = kPmtPid;
  Multiplex mux;
  mux.AddSection(0, Pat(listed));
  constexpr uint16_t kLast = 6000;
  for (uint16_t program = 1; program <= kLast; ++program) {
    mux.AddSection(kPmtPid, Pmt(program, 0x100, {{0x03, 0x100, Filler(200)}}));
  }
  TransportRig rig;
  const RecordingStream& stream = rig.Push(mux.bytes());
  const auto& pmts = stream.GetPMTs();
  EXPECT_LE(stream.GetPMTBytes(), TSTableSupervisor::kPMTBudget);
  EXPECT_GT(pmts.size(), 1000u);
  EXPECT_EQ(stream.GetDroppedTableCount(), kLast - pmts.size());
  // Those listed came first, and stay; the others go oldest first.
  for (uint16_t program = 1; program <= 100; ++program) EXPECT_TRUE(pmts.contains(program)) << program;
  const uint16_t oldest_held = kLast - static_cast<uint16_t>(pmts.size()) + 101;
  EXPECT_FALSE(pmts.contains(oldest_held - 1));
  for (uint16_t program = oldest_held; program <= kLast; ++program) ASSERT_TRUE(pmts.contains(program)) << program;

  // Those that a new PAT no longer lists go like any other.
  Multiplex more;
  more.AddSection(0, Pat({{kLast, kPmtPid}}));
  for (uint16_t program = kLast + 1; program <= kLast + 200; ++program) {
    more.AddSection(kPmtPid, Pmt(program, 0x100, {{0x03, 0x100, Filler(200)}}));
  }
  rig.Push(more.bytes());
  EXPECT_TRUE(pmts.contains(kLast));
  for (uint16_t program = 1; program <= 100; ++program) EXPECT_FALSE(pmts.contains(program)) << program;
}

/// A section of a PAT that lists the programmes `first` to `last`, each on a PMT PID of its own when `pid_of` says
/// so and else on 0x20.
Bytes PatSection(SectionHeader header, uint16_t first, uint16_t last, uint16_t (*pid_of)(uint16_t) = nullptr) {
  BitPacker programs;
  for (uint32_t program = first; program <= last; ++program) {
    programs.Bits(16, program).Bits(3, 7).Bits(13, pid_of ? pid_of(static_cast<uint16_t>(program)) : 0x20);
  }
  return LongSection(header, programs.bytes());
}

TEST(TableSupervisor, KeepsThePmtsOfEverySectionOfTheCurrentPat) {
  constexpr uint16_t kPmtPid = 0x20;
  constexpr auto pcr_pid = [](uint16_t program) { return static_cast<uint16_t>(0x1000 + program); };
  Multiplex mux;
  mux.AddSection(0, PatSection({.number = 0, .last_number = 1}, 1, 100));
  mux.AddSection(0, PatSection({.number = 1, .last_number = 1}, 101, 200));
  // A section of the next version lists nothing until that version is current.
  mux.AddSection(0, PatSection({.version = 1, .current = false}, 9000, 9000));
  for (uint16_t program = 1; program <= 6000; ++program) {
    const uint16_t pcr = program <= 200 ? pcr_pid(program) : 0x100;
    mux.AddSection(kPmtPid, Pmt(program, pcr, {{0x03, pcr, Filler(200)}}));
  }
  TransportRig rig;
  RecordingStream& stream = rig.Push(mux.bytes());
  EXPECT_LE(stream.GetPMTBytes(), TSTableSupervisor::kPMTBudget);
  for (uint16_t program = 1; program <= 200; ++program) ASSERT_TRUE(stream.GetPMTs().contains(program)) << program;
  // A PCR finds its programme, however many PMTs there are.
  rig.Push(Packet({.pid = pcr_pid(5), .pcr = 1000}, {}));
  EXPECT_EQ(stream.pcrs.back(), std::pair(uint16_t{5}, uint64_t{1000}));

  // Once another version is current, only what it lists stays.
  Multiplex more;
  more.AddSection(0, PatSection({.version = 1}, 9000, 9000));
  for (uint16_t program = 6001; program <= 7000; ++program) more.AddSection(kPmtPid, Pmt(program, 0x100, {}));
  rig.Push(more.bytes());
  for (uint16_t program = 1; program <= 200; ++program) ASSERT_FALSE(stream.GetPMTs().contains(program)) << program;
  rig.Push(Packet({.pid = pcr_pid(5), .continuity = 1, .pcr = 2000}, {}));
  EXPECT_EQ(stream.pcrs.back(), std::pair(uint16_t{0}, uint64_t{2000}));
}

TEST(TableSupervisor, DropsListedPmtsTooWhenTheyAloneExceedTheBudget) {
  Multiplex mux;
  constexpr uint16_t kSections = 24;
  for (uint16_t number = 0; number < kSections; ++number) {
    const SectionHeader header{.number = static_cast<uint8_t>(number), .last_number = kSections - 1};
    mux.AddSection(0, PatSection(header, number * 250 + 1, number * 250 + 250));
  }
  for (uint16_t program = 1; program <= kSections * 250; ++program) {
    mux.AddSection(0x20, Pmt(program, 0x100, {{0x03, 0x100, Filler(200)}}));
  }
  TransportRig rig;
  const RecordingStream& stream = rig.Push(mux.bytes());
  const auto& pmts = stream.GetPMTs();
  EXPECT_LE(stream.GetPMTBytes(), TSTableSupervisor::kPMTBudget);
  EXPECT_EQ(stream.GetDroppedTableCount(), kSections * 250 - pmts.size());
  EXPECT_EQ(pmts.begin()->first, kSections * 250 - pmts.size() + 1);
}

// Where PMTs on two PIDs give one number, the PMT held for it is that of the PID which the PAT names for it, else the
// first, as long as the PAT names its PID.
TEST(TableSupervisor, HoldsForANumberThePmtOfThePidThatThePatNamesForIt) {
  constexpr uint16_t kFirst = 0x20, kSecond = 0x21;
  const auto pmt = [](uint16_t on) {
    const auto stream = static_cast<uint16_t>(0x100 + on);
    return Multiplex().AddSection(on, Pmt(7, stream, {{0x03, stream}})).bytes();
  };
  const struct {
    const char* name;
    std::vector<std::map<uint16_t, uint16_t>> then;  ///< The PAT's sections when the second PID's PMT comes.
    uint16_t held;
  } cases[] = {
      {"both numbered otherwise", {{{1, kFirst}, {2, kSecond}}}, kFirst},
      {"the PAT names the second PID for the number", {{{1, kFirst}, {7, kSecond}}}, kSecond},
      {"the PAT no longer names the first PID", {{{2, kSecond}}}, kSecond},
      {"a later section of the PAT names the second PID for the number",
       {{{1, kFirst}, {2, kSecond}}, {{7, kSecond}}},
       kSecond},
  };
  for (const auto& [name, then, held] : cases) {
    SCOPED_TRACE(name);
    TransportRig rig;
    rig.Push(Join({Multiplex().AddSection(0, Pat({{1, kFirst}, {2, kSecond}})).bytes(), pmt(kFirst)}));
    Multiplex pat;
    for (size_t i = 0; i < then.size(); ++i) {
      const auto last = static_cast<uint8_t>(then.size() - 1);
      pat.AddSection(0,
                     Pat(then[i], SectionHeader{.version = 1, .number = static_cast<uint8_t>(i), .last_number = last}));
    }
    const RecordingStream& stream = rig.Push(Join({pat.bytes(), pmt(kSecond)}));
    ASSERT_TRUE(stream.GetPMTs().contains(7));
    EXPECT_EQ(stream.GetPMTs().at(7).PID, held);
    // The clock of the number is that of the PMT held.
    EXPECT_EQ(stream.FindProgramOfPID(static_cast<uint16_t>(0x100 + held)), 7);
  }
}

// A capture may begin between a PAT and its PMT. A PMT that comes before the PAT in force is read once that PAT names
// its PID, as had it come behind it: the latest of each PID and number, also one that spans packets, one that a later
// section of the PAT names, and one whose packets the PAT comes between. One whose PID the PAT does not name by the
// time it is whole, or whose CRC_32 fails, is not.
TEST(TableSupervisor, ReadsAPmtThatCameBeforeThePatOnceThePatNamesItsPid) {
  const Bytes one = Pmt(1, 0x100, {{0x03, 0x100}});
  const Bytes long_one = Pmt(1, 0x100, {{0x03, 0x100, Filler(250)}});
  const Bytes other = Pmt(2, 0x200, {{0x03, 0x200}});
  Bytes spoilt = one;
  spoilt.back() ^= 1;
  const Bytes pat = Pat({{1, 0x20}, {2, 0x21}});
  const Bytes next_pat = Pat({{1, 0x20}, {2, 0x21}}, {.current = false});
  const Bytes first_of_two = Pat({{1, 0x20}}, {.last_number = 1});
  const Bytes second_of_two = Pat({{2, 0x21}}, {.number = 1, .last_number = 1});
  const struct {
    const char* name;
    std::vector<std::pair<uint16_t, Bytes>> early;  // PID and section
    std::vector<Bytes> pats;                        // behind the first `packets_before` packets of the early ones
    std::vector<Bytes> read;                        // after the PAT
    size_t packets_before = SIZE_MAX;
  } cases[] = {
      {"one", {{0x20, one}}, {pat}, {one}},
      {"one that spans packets", {{0x20, long_one}}, {pat}, {long_one}},
      {"a repeat, then a new version", {{0x20, one}, {0x20, long_one}}, {pat}, {long_one}},
      {"of two programmes", {{0x21, other}, {0x20, one}}, {pat}, {other, one}},
      {"on a PID that the PAT does not name", {{0x22, one}}, {pat}, {}},
      {"with a bad CRC", {{0x20, spoilt}}, {pat}, {}},
      {"before a PAT not yet in force", {{0x20, one}}, {next_pat, pat}, {one}},
      {"on a PID that a later section names", {{0x21, other}}, {first_of_two, second_of_two}, {other}},
      {"whose packets the PAT comes between", {{0x20, long_one}}, {pat}, {long_one}, 1},
      {"on a PID that only a later version names", {{0x22, one}}, {pat, Pat({{1, 0x22}}, 1)}, {}},
  };
  for (const auto& [name, early, pats, read, packets_before] : cases) {
    SCOPED_TRACE(name);
    Multiplex before;
    for (const auto& [pid, section] : early) before.AddSection(pid, section);
    Multiplex tables;
    for (const Bytes& section : pats) tables.AddSection(0, section);
    const Bytes& packets = before.bytes();
    const auto cut = packets.begin() + static_cast<ptrdiff_t>(std::min(packets.size() / 188, packets_before) * 188);
    TransportRig rig;
    std::vector<Bytes> expected = pats;
    expected.insert(expected.end(), read.begin(), read.end());
    EXPECT_EQ(rig.Push(Join({{packets.begin(), cut}, tables.bytes(), {cut, packets.end()}})).sections, expected);
  }
}

// A PID may be one programme's stream and another's PCR_PID, or carry the PCRs of a programme that lists it nowhere
// else: whether a PCR is a programme's clock is whether any PMT held names its PID for it, as new versions come and
// programmes share a clock.
TEST(TableSupervisor, KnowsTheClockOfEveryProgrammeThatNamesAPidForIt) {
  constexpr uint16_t kFirst = 0x20, kSecond = 0x21, kThird = 0x22;
  const auto pmt = [](uint16_t on, uint16_t program, uint16_t pcr_pid, std::vector<PmtElement> streams,
                      uint8_t version = 0) {
    return Multiplex().AddSection(on, Pmt(program, pcr_pid, streams, version)).bytes();
  };
  const struct {
    const char* step;
    Bytes pushed;
    std::set<uint16_t> clocks;  ///< Among 0x100 to 0x103, 0x1F0 and 0x1FFF.
  } steps[] = {
      {"1 with its clock on a PID of its own, 2 on 1's audio",
       Join({Multiplex().AddSection(0, Pat({{1, kFirst}, {2, kSecond}, {3, kThird}})).bytes(),
             pmt(kFirst, 1, 0x1F0, {{0x1B, 0x100}, {0x03, 0x101}}), pmt(kSecond, 2, 0x101, {{0x03, 0x101}})}),
       {0x101, 0x1F0}},
      {"3 on 1's audio too", pmt(kThird, 3, 0x101, {{0x03, 0x101}, {0x03, 0x102}}), {0x101, 0x1F0}},
      {"2 on its own audio", pmt(kSecond, 2, 0x103, {{0x03, 0x101}, {0x03, 0x103}}, 1), {0x101, 0x103, 0x1F0}},
      {"3 on its own audio", pmt(kThird, 3, 0x102, {{0x03, 0x101}, {0x03, 0x102}}, 1), {0x102, 0x103, 0x1F0}},
      {"1 without a clock", pmt(kFirst, 1, kNullPid, {{0x1B, 0x100}, {0x03, 0x101}}, 1), {0x102, 0x103}},
  };
  TransportRig rig;
  for (const auto& [step, pushed, clocks] : steps) {
    SCOPED_TRACE(step);
    const RecordingStream& stream = rig.Push(pushed);
    for (const uint16_t pid : {0x100, 0x101, 0x102, 0x103, 0x1F0, 0x1FFF}) {
      EXPECT_EQ(stream.IsPCRPID(pid), clocks.contains(pid)) << pid;
    }
  }
}

// A PID's programme, which gives its clock, is the lowest number of the PMTs held that list it, through versions
// that keep, add, drop, repeat and retype its entries; the PCR_PID counts as listed.
TEST(TableSupervisor, FindsThePidsProgrammeThroughEachVersionOfItsPmts) {
  struct Version {
    uint16_t program;
    uint16_t pcr_pid;
    std::vector<PmtElement> elements;
  };
  const Version versions[] = {
      {7, 0x100, {{0x02, 0x100}, {0x03, 0x101}, {0x1B, 0x102}}},
      {3, 0x101, {{0x03, 0x101}, {0x0F, 0x103}}},
      {7, 0x100, {{0x1B, 0x100}, {0x0F, 0x101}, {0x02, 0x102}}},  // retyped, same PIDs
      {3, 0x104, {{0x0F, 0x103}, {0x03, 0x102}}},                 // 0x101 left, 0x102 joined, a PCR_PID of its own
      {7, 0x100, {{0x02, 0x101}, {0x02, 0x101}, {0x03, 0x104}}},  // 0x101 twice; 0x102 left
      {3, 0x103, {{0x0F, 0x103}}},
      {7, 0x101, {{0x03, 0x104}}},  // 0x101 once more, 0x100 left
      {3, 0x103, {}},
  };
  TransportRig rig;
  rig.Push(Multiplex().AddSection(0, Pat({{3, 0x20}, {7, 0x21}})).bytes());
  std::map<uint16_t, std::set<uint16_t>> listed;  // by programme, the PIDs of its PMT held
  uint8_t version = 0;
  for (const auto& [program, pcr_pid, elements] : versions) {
    const RecordingStream& stream = rig.Push(
        Multiplex().AddSection(program == 3 ? 0x20 : 0x21, Pmt(program, pcr_pid, elements, ++version)).bytes());
    std::set<uint16_t>& pids = listed[program] = {pcr_pid};
    for (const PmtElement& element : elements) pids.insert(element.pid);
    for (uint16_t pid = 0x100; pid <= 0x104; ++pid) {
      const auto lists = [&](const auto& held) { return held.second.contains(pid); };
      const auto lowest = std::ranges::find_if(listed, lists);
      EXPECT_EQ(stream.FindProgramOfPID(pid), lowest == listed.end() ? 0 : lowest->first)
          << "PID " << pid << " after version " << int{version};
      EXPECT_EQ(stream.FindPMTOfPID(pid) != nullptr, lowest != listed.end()) << "PID " << pid;
    }
  }
}

// New versions of a PMT that list the same streams, as a multiplexer sends where a descriptor of the programme
// changes, take no memory anew: each is parsed into the storage of the last and stored into that of the one it
// replaces.
TEST(TableSupervisor, TakesNoMemoryForNewVersionsOfAPmt) {
  constexpr int kVersions = 20, kWarmUp = 3;  // one of each size
  const auto version = [](int number) {
    return Pmt(7, 0x100, {{0x02, 0x100}, {0x03, 0x101}}, static_cast<uint8_t>(number % 32), Filler(4 + number % 3));
  };
  Multiplex mux;
  mux.AddSection(0, Pat({{7, 0x20}}));
  for (int number = 0; number < kWarmUp; ++number) mux.AddSection(0x20, version(number));
  const size_t warm = mux.bytes().size();
  for (int number = kWarmUp; number < kWarmUp + kVersions; ++number) mux.AddSection(0x20, version(number));
  const size_t versions_end = mux.bytes().size();
  // As many null packets show what the push itself costs.
  for (int number = 0; number < kVersions; ++number) mux.AddSection(0x1FFF, version(number));
  const ByteSpan bytes = mux.bytes();
  TransportRig<TSTransportStream> rig;
  rig.Push(bytes.first(warm));
  EXPECT_EQ(AllocationsOf(rig, bytes.subspan(warm, versions_end - warm)),
            AllocationsOf(rig, bytes.subspan(versions_end)));
  EXPECT_EQ(rig.stream().GetPMTs().at(7).version_number, kWarmUp + kVersions - 1);
}

// A PMT of a number that another PID's PMT holds has no say while the PAT names that PID: it is not reported, the
// PIDs that its IOD names for object descriptors are not read, and its repetitions parse nothing. It counts among its
// PID's PMTs, as the start-up waits for so many.
TEST(TableSupervisor, TakesNothingFromAPmtThatItRefuses) {
  constexpr uint16_t kHolding = 0x20, kRefused = 0x21, kObjects = 0x101;
  constexpr int kRepeats = 20;
  const Bytes held = Pmt(7, 0x100, {{0x03, 0x100}});
  const Bytes refused = Pmt(7, kObjects, {{0x13, kObjects, Hex("1E02 0001")}}, 0,
                            Iod(EsDescriptor(1, 1, SPL_MPEG4::kObjectDescriptorStream)));
  Multiplex mux;
  mux.AddSection(0, Pat({{1, kHolding}, {2, kRefused}})).AddSection(kHolding, held).AddSection(kRefused, refused);
  const size_t first_end = mux.bytes().size();
  for (int i = 0; i < kRepeats; ++i) mux.AddSection(kRefused, refused);
  const size_t refused_end = mux.bytes().size();
  // As many null packets show what the push itself costs.
  for (int i = 0; i < kRepeats; ++i) mux.AddSection(0x1FFF, refused);
  const ByteSpan bytes = mux.bytes();
  TransportRig rig;
  rig.Push(bytes.first(first_end));
  EXPECT_EQ(AllocationsOf(rig, bytes.subspan(first_end, refused_end - first_end)),
            AllocationsOf(rig, bytes.subspan(refused_end)));
  const RecordingStream& stream = rig.stream();
  EXPECT_EQ(stream.GetPMTs().at(7).PID, kHolding);
  EXPECT_EQ(std::ranges::count(stream.sections, refused), 0);
  EXPECT_FALSE(stream.GetSectionPIDs().contains(kObjects));
  EXPECT_EQ(stream.GetSectionPIDs().at(kRefused).receive_count, kRepeats + 1);
}

TEST(TableSupervisor, HoldsPendingSectionsWithinABudget) {
  // A PAT whose 4,000 programmes have a PMT PID each, and on each PID the first five packets of a six-packet PMT.
  constexpr uint16_t kPrograms = 4000;
  constexpr auto pmt_pid = [](uint16_t program) { return static_cast<uint16_t>(0x100 + program); };
  Multiplex mux;
  for (uint16_t number = 0; number < kPrograms / 250; ++number) {
    const SectionHeader header{.number = static_cast<uint8_t>(number), .last_number = kPrograms / 250 - 1};
    mux.AddSection(0, PatSection(header, number * 250 + 1, number * 250 + 250, pmt_pid));
  }
  // One section serves all, as those that are dropped never reach their CRC_32.
  const Bytes section = Pmt(kPrograms, 0x100, {{0x03, 0x100, Filler(990)}});
  const auto packets = [&](uint16_t program) { return Multiplex().AddSection(pmt_pid(program), section).bytes(); };
  ASSERT_EQ(packets(1).size(), 6 * 188u);
  TransportRig rig;
  rig.Push(mux.bytes());
  Bytes pending;
  for (uint16_t program = 1; program <= kPrograms; ++program)
    Append(pending, ByteSpan(packets(program)).first(5 * 188));
  const RecordingStream& stream = rig.Push(pending);
  EXPECT_LE(stream.GetAssemblerBytes(), TableBudgets::kAssemblerBytes);
  EXPECT_GT(stream.GetDroppedTableCount(), 0u);

  // The sections fed last are still pending and complete; the first ones are gone.
  const size_t sections = stream.sections.size();
  rig.Push(ByteSpan(packets(kPrograms)).subspan(5 * 188));
  EXPECT_EQ(stream.sections.size(), sections + 1);
  rig.Push(ByteSpan(packets(1)).subspan(5 * 188));
  EXPECT_EQ(stream.sections.size(), sections + 1);
}

// The values are those of sections/tables.xml.
TEST(ServiceInformation, ReadsWhatAnotherToolWrote) {
  SKIP_WITHOUT_CORPUS();
  Multiplex mux;
  for (const Bytes& section : SplitSections(ReadFile(CorpusPath("sections/tables.bin")))) {
    if (TableId::IsNIT(section[0])) mux.AddSection(kNitPid, section);
    if (TableId::IsSDT(section[0])) mux.AddSection(kSdtPid, section);
    if (TableId::IsEIT(section[0])) mux.AddSection(kEitPid, section);
  }
  TransportRig rig;
  const RecordingStream& stream = rig.Push(mux.bytes());

  const TSTableNIT& nit = stream.nits.at(0);
  TSTableNIT_Descriptors network;
  EXPECT_TRUE(network.Parse(nit.network_descriptors) && network.HasDescriptor());
  EXPECT_EQ(network.network_name, "net 1");
  ASSERT_EQ(nit.entries.size(), 2u);
  EXPECT_EQ(std::pair(+nit.entries[1].transport_stream_id, +nit.entries[1].original_network_id),
            std::pair(0x1234, 0x682));

  EXPECT_EQ(stream.sdts.at(0).original_network_id, 0x46AC);
  const auto& service = stream.sdts[0].entries.at(1);
  EXPECT_EQ(std::tuple(service.service_id, service.EIT_schedule_flag, service.EIT_present_following_flag,
                       service.running_status, service.free_CA_mode),
            std::tuple(0x46A9, true, false, 3, true));

  const TSTableEIT& eit = stream.eits.at(0);
  EXPECT_EQ(std::tuple(eit.table_id_extension, eit.transport_stream_id, eit.original_network_id, eit.version_number),
            std::tuple(0x234, 0x4661, 0x621A, 2));
  const auto& event = eit.entries.at(0);
  EXPECT_EQ(std::tuple(event.event_id, event.duration, event.running_status), std::tuple(0x7684, 0x014744u, 2));
  EXPECT_EQ(TSTableEIT::MjdUtcToText(event.start_time), "20170921142830");
  TSTableEIT_Descriptors names;
  EXPECT_TRUE(names.Parse(event.descriptors));
  EXPECT_EQ(names.language + "|" + names.event_name + "|" + names.text, "egt|Event name|Event description");
}

TEST(ServiceInformation, NamesMayBeEmptyAndStayWithinTheirDescriptor) {
  TSTableEIT_Descriptors event;
  EXPECT_TRUE(event.Parse(Hex("4D05 656E67 00 00")) && event.HasDescriptor(0));
  EXPECT_FALSE(event.Parse(Hex("4D05 656E67 09 00")));
  TSTableNIT_Descriptors network;
  EXPECT_TRUE(network.Parse(Hex("4001 41")));
  EXPECT_EQ(network.network_name, "A");
  TSTableSDT_Descriptors service;
  EXPECT_FALSE(service.Parse(Hex("4805 01 00 09 4142 8005 43")));
  EXPECT_TRUE(service.HasDescriptor());
  EXPECT_EQ(service.service_name, "AB");
}

// The example of EN 300 468, annex C; `date -u -d '1993-10-13 12:45' +%s` gives 750516300.
TEST(ServiceInformation, ConvertsTimes) {
  EXPECT_EQ(TSTableEIT::MjdUtcToText(0xC079124500), "19931013124500");
  EXPECT_EQ(TSTableEIT::MjdUtcToText(0xC079000001), "19931013000001");
  EXPECT_EQ(TSTableEIT::MjdUtcToFileTime(0xC079124500), (750516300 + 11644473600ull) * 10'000'000);
  EXPECT_EQ(TSTableEIT::MjdUtcToFileTime(0xFFFFFFFFFF), 0u);
  EXPECT_EQ(TSTableEIT::BcdDurationTo100ns(0x013045), 54'450'000'000);
}

}  // namespace
}  // namespace test
