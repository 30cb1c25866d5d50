// Floods of tables through the whole core: what it holds stays within its budget however many the stream names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "demux/floods/held_bytes.h"
#include "demux/push/psi_si_reader.h"
#include "demux/streams/late_stream_budget.h"
#include "demux/streams/transport_stream.h"
#include "demux/support/media.h"
#include "spl/detect/base_detect.h"
#include "spl/detect/detect_streams.h"
#include "support/transport.h"

namespace test {
namespace {

/// A section of a PAT that lists the programmes `first` to `last`, each on a PMT PID of its own.
Bytes PatSection(const SectionHeader& header, uint32_t first, uint32_t last) {
  BitPacker programs;
  for (uint32_t program = first; program <= last; ++program)
    programs.Bits(16, program).Bits(3, 7).Bits(13, 0x20 + program % 0x1000);
  return LongSection(header, programs.bytes());
}

Bytes Weight() { return Descriptor(0x80, Bytes(100, 0x5A)); }

/// PMTs of `count` programme numbers on the PMT PID of the clip, each with two streams.
Bytes PmtFlood(uint32_t count = 20'000) {
  Multiplex mux;
  for (uint32_t program = 2; program <= count + 1; ++program) {
    const auto number = static_cast<uint16_t>(program);
    mux.AddSection(0x1000, Pmt(number, 0x100, {{0x02, 0x100, Weight()}, {0x03, 0x101, Weight()}}));
  }
  return mux.bytes();
}

/// A PAT of `sections` x `per_section` programmes, and their PMTs, each with two streams of its own. The programmes
/// are numbered from `offset` + 1 on.
Bytes ProgrammeFlood(uint32_t offset = 0, uint32_t sections = 64, uint32_t per_section = 250, bool packed = false) {
  Multiplex mux;
  const uint32_t kSections = sections, kPerSection = per_section;
  for (uint32_t number = 0; number < kSections; ++number) {
    const SectionHeader header{
        .version = 1, .number = static_cast<uint8_t>(number), .last_number = static_cast<uint8_t>(kSections - 1)};
    mux.AddSection(0, PatSection(header, number * kPerSection + 1 + offset, (number + 1) * kPerSection + offset));
  }
  std::map<uint16_t, std::vector<Bytes>> pmts;  // by PID
  for (uint32_t program = 1 + offset; program <= kSections * kPerSection + offset; ++program) {
    const auto number = static_cast<uint16_t>(program);
    const auto pid = static_cast<uint16_t>(0x1100 + program % 0x800 * 2);
    const Bytes pmt = Pmt(number, pid, {{0x02, pid, Weight()}, {0x03, static_cast<uint16_t>(pid + 1), Weight()}});
    const auto pmt_pid = static_cast<uint16_t>(0x20 + program % 0x1000);
    if (packed) {
      pmts[pmt_pid].push_back(pmt);
    } else {
      mux.AddSection(pmt_pid, pmt);
    }
  }
  Bytes bytes = mux.bytes();
  for (const auto& [pid, sections_of_pid] : pmts) Append(bytes, PackTightly(pid, sections_of_pid));
  return bytes;
}

/// A PAT of 8 x 250 programmes on the PMT PIDs from 0x1101 on, and PMTs of the first 1,900, each with one stream
/// on one of the ten PIDs from 0x1800 on. Those ten are the PMT PIDs of programmes 1,792 to 1,801 too, so that each
/// stream that the PMTs ask for, as many as are made, has a PID that carries another programme's PMT.
Bytes PmtPidsListedAsStreams() {
  constexpr uint32_t kSections = 8, kPerSection = 250, kPmts = 1'900;
  constexpr uint16_t kFirstPmtPid = 0x1100, kFirstStreamPid = 0x1800, kStreamPids = 10;
  Multiplex mux;
  for (uint32_t number = 0; number < kSections; ++number) {
    const SectionHeader header{
        .version = 1, .number = static_cast<uint8_t>(number), .last_number = static_cast<uint8_t>(kSections - 1)};
    BitPacker programs;
    for (uint32_t program = number * kPerSection + 1; program <= (number + 1) * kPerSection; ++program)
      programs.Bits(16, program).Bits(3, 7).Bits(13, kFirstPmtPid + program);
    mux.AddSection(0, LongSection(header, programs.bytes()));
  }
  for (uint32_t program = 1; program <= kPmts; ++program) {
    const auto pid = static_cast<uint16_t>(kFirstStreamPid + program % kStreamPids);
    mux.AddSection(static_cast<uint16_t>(kFirstPmtPid + program),
                   Pmt(static_cast<uint16_t>(program), 0x1FFF, {{0x1B, pid}}));
  }
  return mux.bytes();
}

/// Tables that never agree and carry nothing: PATs whose every version moves 40 programmes to other PMT PIDs, and
/// PMTs that give the clip's PIDs, and those beside them, another stream_type each time. At least `size` bytes.
Bytes ContradictoryTables(size_t size) {
  constexpr uint8_t kTypes[] = {0x02, 0x03, 0x0F, 0x1B, 0x81, 0x06, 0x24, 0x01};
  constexpr uint16_t kPrograms = 40;
  Multiplex mux;
  for (uint32_t round = 0; mux.bytes().size() < size; ++round) {
    const auto version = static_cast<uint8_t>(round % 32);
    const auto pmt_pid = [version](uint16_t program) {
      return static_cast<uint16_t>(0x20 + (program * 7 + version) % 0x40);
    };
    std::map<uint16_t, uint16_t> programs;
    for (uint16_t program = 1; program <= kPrograms; ++program) programs[program] = pmt_pid(program);
    mux.AddSection(0, Pat(programs, version));
    for (uint16_t program = 1; program <= kPrograms; ++program) {
      std::vector<PmtElement> elements;
      for (uint32_t k = 0; k < 4; ++k) {
        elements.push_back(
            {kTypes[(program + k + round) % std::size(kTypes)], static_cast<uint16_t>(0x100 + (program + k) % 16)});
      }
      mux.AddSection(pmt_pid(program), Pmt(program, static_cast<uint16_t>(0x100 + program % 16), elements, version));
    }
  }
  return mux.bytes();
}

/// A PAT, and PMTs whose every version gives each of the 16 PIDs from 0x100 on another stream_type; nothing else.
Bytes RedeclaringPmts(uint32_t versions) {
  constexpr uint8_t kTypes[] = {0x02, 0x03, 0x1B, 0x0F, 0x81, 0x24};
  Multiplex mux;
  mux.AddSection(0, Pat({{1, 0x1000}}));
  for (uint32_t version = 0; version < versions; ++version) {
    std::vector<PmtElement> elements;
    for (uint16_t pid = 0x100; pid < 0x110; ++pid) {
      elements.push_back({kTypes[(version + pid) % std::size(kTypes)], pid});
    }
    mux.AddSection(0x1000, Pmt(1, 0x100, elements, static_cast<uint8_t>(version % 32)));
  }
  return mux.bytes();
}

/// The most that the core holds while it is pushed the bytes, beyond what it held before.
int64_t PeakOf(RecordingHost& host, ByteSpan bytes) {
  const int64_t before = HeldBytes();
  TakePeakHeldBytes();
  host.Push(bytes);
  return TakePeakHeldBytes() - before;
}

/// Pushes a flood of PMTs and one of programmes, each before the clip is detected and after: what the core holds
/// stays within `detection_budget` more than the clip needs during detection, and within the table budgets after.
void ExpectFloodsWithinBudget(Bytes pmts, Bytes programmes, int64_t detection_budget) {
  // The budgets of PMTs, object descriptors and pending sections (1 MiB each), the streams that a PAT may ask for
  // (512 of some 8 KiB), and the records of the PIDs that tables name.
  constexpr int64_t kBudget = int64_t{10} << 20;
  const Bytes clip = ReadFile(PlainClip("mpegts"));
  RecordingHost clean;
  const int64_t detection = PeakOf(clean, clip);
  const struct {
    const char* name;
    Bytes tables;
  } cases[] = {{"PMTs", std::move(pmts)}, {"programmes", std::move(programmes)}};
  for (const auto& [name, tables] : cases) {
    RecordingHost detecting;
    EXPECT_LT(PeakOf(detecting, tables), detection + detection_budget) << name;
    RecordingHost detected;
    detected.Push(clip);
    EXPECT_LT(PeakOf(detected, tables), kBudget) << name;
    EXPECT_EQ(detected.PinNames().size(), 2u) << name;
  }
}

TEST(Floods, OfTablesKeepWhatTheCoreHoldsWithinItsBudget) {
  // During detection the reader of the tables holds its own PMTs and PID records, and the streams are made twice.
  ExpectFloodsWithinBudget(PmtFlood(), ProgrammeFlood(), int64_t{16} << 20);
}

/// What a reader of the tables that detection renders holds once it has read `bytes`, beyond what it holds new, and
/// the programmes whose PMTs it has left unread.
std::pair<int64_t, uint64_t> HeldByTheTablesReader(ByteSpan bytes) {
  const int64_t before = HeldBytes();
  DMX::PUSH::PsiSiReader reader;
  const int64_t made = HeldBytes();
  for (size_t offset = 0; offset < bytes.size(); offset += RecordingHost::kBlockSize) {
    const size_t size = std::min(RecordingHost::kBlockSize, bytes.size() - offset);
    reader.PutData(bytes.data() + offset, static_cast<uint32_t>(size));
  }
  EXPECT_GT(made, before);
  return {HeldBytes() - made, reader.GetUnreadProgramCount()};
}

// While the input is detected, its tables are read to be described to the host. Of a PAT of 16,000 programmes on
// 4,096 PMT PIDs, with the PMTs of all, what is read beyond the PAT itself, which stays, has a bound. So it has where
// each PID's PMTs come back to back, one starting behind another within a packet: behind a PMT that is read, or in a
// packet that ends the PMT before it.
TEST(Floods, OfProgrammesKeepWhatTheTablesReaderHoldsDuringDetectionWithinItsBudget) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "a packet each");
    const Bytes flood = ProgrammeFlood(0, 64, 250, packed);
    Multiplex pat;
    for (const Bytes& section : CarriedSections(flood, 0)) pat.AddSection(0, section);
    // The PMTs of the programmes read, some 3 KiB each as parsed, and the sections pending on their PIDs.
    constexpr int64_t kBudget = int64_t{2} << 20;
    const auto [held, unread] = HeldByTheTablesReader(flood);
    EXPECT_LT(held, HeldByTheTablesReader(pat.bytes()).first + kBudget);
    EXPECT_EQ(unread, 16'000 - DMX::PUSH::PsiSiReader::kReadPrograms);
  }
}

// The floods at the sizes met on a live source: 65,000 programme numbers on one PMT PID, and a PAT of 64,768
// programmes (the most that its 256 sections hold) with their PMTs.
TEST(Floods, AsLargeAsALiveSourceBringsKeepWhatTheCoreHoldsWithinItsBudget) {
  // During detection the reader of the tables and the container each hold the PAT's 64,768 programmes in a form of
  // their own, and the streams that the first PMTs ask for are made; the programmes table holds 4 bytes for each.
  ExpectFloodsWithinBudget(PmtFlood(65'000), ProgrammeFlood(0, 256, 253), int64_t{20} << 20);
}

// A real programme listed among 20,000 in a PAT of 80 sections, whose PMTs flood in from the second second on: the
// PMTs held for the budget come and go, and the programme's stream goes on whole.
TEST(Floods, OfListedProgrammesLeaveARealProgrammeWhole) {
  constexpr uint16_t kAudio = 0x101;
  constexpr size_t kFrameSize = 1'152;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  constexpr uint32_t kSections = 80, kPerSection = 250;
  const Bytes frames = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=4 -ac 2 -c:a mp2 -b:a 384k -f mp2"));
  const size_t count = frames.size() / kFrameSize;
  std::vector<Bytes> pat;
  for (uint32_t number = 0; number < kSections; ++number) {
    const SectionHeader header{.version = 1, .number = static_cast<uint8_t>(number), .last_number = kSections - 1};
    BitPacker programs;
    if (number == 0) programs.Bits(16, 1).Bits(3, 7).Bits(13, 0x1000);
    for (uint32_t program = number * kPerSection + 2; program <= (number + 1) * kPerSection + 1; ++program)
      programs.Bits(16, program).Bits(3, 7).Bits(13, 0x200 + program % 0xE00);
    pat.push_back(LongSection(header, programs.bytes()));
  }
  Multiplex mux;
  uint64_t pts = 900'000;
  uint32_t flooded = 2;
  for (size_t i = 0; i < count; ++i) {
    if (i % 4 == 0) {
      for (const Bytes& section : pat) mux.AddSection(0, section);
      mux.AddSection(0x1000, Pmt(1, kAudio, {{0x03, kAudio}}));
    }
    for (int k = 0; i > count / 2 && k < 600; ++k, flooded = flooded % 20'000 + 2) {
      const auto number = static_cast<uint16_t>(flooded);
      const auto pid = static_cast<uint16_t>(0x1100 + flooded % 0x700 * 2);
      mux.AddSection(static_cast<uint16_t>(0x200 + flooded % 0xE00),
                     Pmt(number, pid, {{0x02, pid, Weight()}, {0x03, static_cast<uint16_t>(pid + 1), Weight()}}));
    }
    mux.AddPes(kAudio, Pes(0xC0, ByteSpan(frames).subspan(i * kFrameSize, kFrameSize), pts), pts * 300);
    pts += kFrameTicks;
  }
  RecordingHost host;
  host.Push(mux.bytes());
  host.Finish();
  EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257 @ Prog# 1").bytes, ByteSpan(frames).first(count * kFrameSize)));
}

TEST(Floods, OfProgrammesLeaveTheStreamsThatFollowThem) {
  // Each flood's PAT names the clip's PIDs among its PMT PIDs, and its PMTs ask for far more streams than are made.
  // Then the clip's PAT lists the clip's one programme again.
  const std::string path = PlainClip("mpegts");
  const Bytes clip = ReadFile(path);
  // In whole packets.
  const auto first_bytes = [](const Bytes& bytes, size_t size) {
    constexpr size_t kPacketSize = 188;
    return Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size / kPacketSize * kPacketSize));
  };
  const Bytes flood = ProgrammeFlood();
  // The clip's programme as a PMT of the same version gives it just before the clip's own.
  const auto first_pmt = [](std::vector<PmtElement> elements) {
    Multiplex mux;
    mux.AddSection(0, Pat({{1, 0x1000}}));
    mux.AddSection(0x1000, Pmt(1, 0x100, elements));
    return mux.bytes();
  };
  // Without the clip's programme number, and so short that all its PMTs stay: so do the streams that they list, and
  // that of the clip.
  const Bytes others = first_bytes(ProgrammeFlood(1), 300'000);
  const struct {
    const char* name;
    std::vector<Bytes> pushed;
    bool pins_taken_back = true;  // by a stream of their format that the core makes anew
  } cases[] = {
      {"detected, then a flood", {clip, flood, clip}},
      {"detected, then a flood of other programmes", {clip, others, clip}},
      {"a flood first", {flood, clip, clip}},
      {"the first megabyte of a flood first", {first_bytes(flood, 1'000'000), clip, clip}},
      {"a flood of other programmes first", {others, clip, clip}},
      {"contradictory tables first", {ContradictoryTables(2'000'000), clip, clip}},
      {"PMTs on the PIDs of other programmes' streams first", {PmtPidsListedAsStreams(), clip, clip}},
      {"a PMT that gives the audio another stream_type first",
       {first_pmt({{0x02, 0x100}, {0x0F, 0x101}}), clip, clip},
       false},
      {"a PMT without the audio first", {first_pmt({{0x02, 0x100}}), clip, clip}, false},
  };
  const Bytes audio = StreamBytes(path, "a:0"), video = StreamBytes(path, "v:0");
  for (const auto& [name, pushed, pins_taken_back] : cases) {
    RecordingHost host;
    host.pins_taken_back = pins_taken_back;
    for (const Bytes& bytes : pushed) host.Push(bytes);
    // Detection ends on the clip, not only at the end of the input.
    EXPECT_EQ(host.init_done_count, 1) << name;
    host.Finish();
    EXPECT_EQ(host.PinNames().size(), 2u) << name;
    if (host.PinNames().size() != 2) continue;
    EXPECT_TRUE(SameBytes(host.Pin("Audio").bytes, Join({audio, audio}))) << name;
    EXPECT_TRUE(SameBytes(host.Pin("Video").bytes, Join({video, video}))) << name;
  }
}

// Each version of a PMT that gives a PID another stream_type asks for another stream. Until the PID's data come, or
// detection asks, that stream is its declaration alone: a flood of such versions costs no detector for each.
TEST(Floods, OfPmtsThatDeclareTheirPidsAnewBuildNoDetectorForEachDeclaration) {
  constexpr uint32_t kVersions = 2'000, kPids = 16;
  const Bytes pmts = RedeclaringPmts(kVersions);
  const Bytes clip = ReadFile(PlainClip("mpegts"));
  for (const bool detected : {false, true}) {
    RecordingHost host;
    if (detected) host.Push(clip);
    const int64_t before = AllocatedBytes();
    host.Push(pmts);
    const int64_t per_declaration = (AllocatedBytes() - before) / (kVersions * kPids);
    EXPECT_LT(per_declaration, static_cast<int64_t>(sizeof(SPL::DetectStreams))) << "detected: " << detected;
  }
}

/// A service_descriptor or short_event_descriptor (EN 300 468, 6.2.33 and 6.2.37) that takes `size` bytes or so.
Bytes Named(uint8_t tag, size_t size) {
  const Bytes name(size / 2, 'n'), text(size - size / 2, 't');
  return Descriptor(tag, BitPacker().Raw(Ascii(tag == 0x48 ? "\x01" : "eng")).Sized(8, name).Sized(8, text).bytes());
}

/// A section of the SDT of transport stream 7, whose services all have names of `name_size` bytes or so.
Bytes Sdt(uint8_t number, uint8_t last_number, uint16_t first_service, uint16_t services, size_t name_size) {
  BitPacker body;
  body.Bits(16, 0x22).Ones(8);
  for (uint16_t service = first_service; service < first_service + services; ++service) {
    body.Bits(16, service).Ones(6).Bits(2, 3).Bits(4, 8).Sized(12, Named(0x48, name_size));
  }
  const SectionHeader header{
      .table_id = 0x42, .extension = 7, .number = number, .last_number = last_number, .private_indicator = true};
  return LongSection(header, body.bytes());
}

/// A section of an EIT sub-table with `events` events of ever longer texts.
Bytes Eit(uint8_t table_id, uint16_t service, uint8_t number, uint8_t last_number, uint16_t events) {
  BitPacker body;
  body.Bits(16, 7).Bits(16, 0x22).Bits(8, last_number).Bits(8, table_id);
  for (uint16_t event = 0; event < events; ++event) {
    const auto id = static_cast<uint16_t>(number << 8 | event);
    body.Bits(16, id).Bits(40, 0xC079124500).Bits(24, 0x013045).Bits(4, 8).Sized(12, Named(0x4D, 20 + 30 * event));
  }
  const SectionHeader header{.table_id = table_id,
                             .extension = service,
                             .number = number,
                             .last_number = last_number,
                             .private_indicator = true};
  return LongSection(header, body.bytes());
}

/// The UTC_time of a TDT or TOT (EN 300 468, 5.2.5): a Modified Julian Date and BCD hours, minutes and seconds.
uint64_t UtcTime(int second) {
  const auto bcd = [](int value) { return static_cast<uint64_t>(value / 10 << 4 | value % 10); };
  return uint64_t{0xC079} << 24 | bcd(12) << 16 | bcd(second / 60 % 60) << 8 | bcd(second % 60);
}

Bytes Tdt(int second) { return BitPacker().Bits(8, 0x70).Bits(4, 7).Bits(12, 5).Bits(40, UtcTime(second)).bytes(); }

/// With a local_time_offset_descriptor (EN 300 468, 6.2.20).
Bytes Tot(int second) {
  const Bytes offset = Descriptor(0x58, Hex("444555 02 0100 C079020000 0200"));
  const Bytes descriptors = BitPacker().Ones(4).Sized(12, offset).bytes();
  return WithCrc(BitPacker()
                     .Bits(8, 0x73)
                     .Bits(4, 7)
                     .Bits(12, 5 + descriptors.size() + 4)
                     .Bits(40, UtcTime(second))
                     .Raw(descriptors)
                     .bytes());
}

// A multiplex repeats its tables several times a second for as long as it runs: a repetition is the table held, and
// takes no memory anew. Nor does a table of several sections that come in turn, or a time that changes every second.
TEST(Floods, OfRepeatedTablesAllocateNothing) {
  const Bytes clip = ReadFile(PlainClip("mpegts"));
  using Sections = std::vector<std::pair<uint16_t, Bytes>>;
  Sections clip_tables;
  for (const uint16_t pid : {uint16_t{0}, uint16_t{0x1000}, uint16_t{0x11}}) {
    clip_tables.emplace_back(pid, CarriedSections(clip, pid).at(0));
  }
  const struct {
    const char* name;
    std::function<Sections(int round)> round;
  } cases[] = {
      {"the clip's PAT, PMT and SDT", [&](int) { return clip_tables; }},
      {"an SDT of three sections",
       [](int) {
         return Sections{{0x11, Sdt(0, 2, 1, 4, 30)}, {0x11, Sdt(1, 2, 5, 9, 12)}, {0x11, Sdt(2, 2, 14, 1, 200)}};
       }},
      {"EIT present/following of two services",
       [](int) {
         Sections sections;
         for (const uint16_t service : {1, 2}) {
           for (const uint8_t number : {0, 1}) sections.emplace_back(0x12, Eit(0x4E, service, number, 1, 1 + number));
         }
         return sections;
       }},
      {"EIT schedule sub-tables of several segments",
       [](int) {
         Sections sections;
         for (const uint8_t table_id : {0x50, 0x51}) {
           for (const uint8_t number : {0, 1, 8, 9, 16}) {
             sections.emplace_back(0x12, Eit(table_id, 1, number, 16, static_cast<uint16_t>(1 + number % 5)));
           }
         }
         return sections;
       }},
      {"a TDT and a TOT of every second",
       [](int round) {
         return Sections{{0x14, Tdt(round)}, {0x14, Tot(round)}};
       }},
  };
  for (const auto& [name, round] : cases) {
    // The first rounds join the tables to the clip.
    Multiplex repeats;
    size_t joining_size = 0;
    for (int number = 0; number < 510; ++number) {
      for (const auto& [pid, section] : round(number)) repeats.AddSection(pid, section);
      if (number == 9) joining_size = repeats.bytes().size();
    }
    const ByteSpan joining = ByteSpan(repeats.bytes()).first(joining_size);
    const ByteSpan repeated = ByteSpan(repeats.bytes()).subspan(joining_size);
    // As many null packets show what the push itself costs.
    Bytes nulls;
    while (nulls.size() < repeated.size()) Append(nulls, Packet({.pid = 0x1FFF}, Bytes(184, 0xFF)));
    RecordingHost host;
    host.Push(Join({clip, Bytes(joining.begin(), joining.end()), nulls}));
    const auto allocations = [&](ByteSpan bytes) {
      const int64_t before = AllocationCount();
      host.Push(bytes);
      return AllocationCount() - before;
    };
    EXPECT_EQ(allocations(repeated), allocations(nulls)) << name;
    EXPECT_EQ(host.PinNames().size(), 2u) << name;
  }
}

// After the start-up, the latest packets of PIDs that carry PES packets but no stream are kept, for a stream that a
// PMT may list on such a PID next. A flood of them on thousands of PIDs takes that memory once, a few hundred KiB,
// and lap after lap no more allocations than as many null packets.
TEST(Floods, OfPesPacketsOnUnlistedPidsTakeTheMemoryKeptOfThemOnce) {
  constexpr uint16_t kPids = 3'000, kFirstPid = 0x200;
  Multiplex flood;
  size_t first_lap = 0;
  for (int lap = 0; lap < 2; ++lap) {
    for (uint16_t i = 0; i < kPids; ++i)
      flood.AddPes(static_cast<uint16_t>(kFirstPid + i), Pes(0xC0, Bytes(300, 0x55)));
    if (lap == 0) first_lap = flood.bytes().size();
  }
  const ByteSpan laps[] = {ByteSpan(flood.bytes()).first(first_lap), ByteSpan(flood.bytes()).subspan(first_lap)};
  Bytes nulls;
  while (nulls.size() < laps[1].size()) Append(nulls, Packet({.pid = 0x1FFF}, Bytes(184, 0xFF)));
  RecordingHost host;
  host.Push(Join({ReadFile(PlainClip("mpegts")), nulls}));
  EXPECT_LT(PeakOf(host, laps[0]), int64_t{512} << 10);
  const auto allocations = [&](ByteSpan bytes) {
    const int64_t before = AllocationCount();
    host.Push(bytes);
    return AllocationCount() - before;
  };
  EXPECT_EQ(allocations(laps[1]), allocations(nulls));
  EXPECT_EQ(host.PinNames().size(), 2u);
}

// A capture whose PAT names PMT PIDs that carry nothing keeps the core detecting for as long as it loops, while its
// EIT and other SI sections repeat: what the core reads of them to describe the PAT and PMTs takes no memory anew.
TEST(Floods, OfSiSectionsWhileTheInputIsDetectedAllocateNoMoreThanNullPackets) {
  SKIP_WITHOUT_CORPUS();
  const Bytes lap = ReadFile(CorpusPath("streams/eit.ts"));
  Bytes nulls;
  while (nulls.size() < lap.size()) Append(nulls, Packet({.pid = 0x1FFF}, Bytes(184, 0xFF)));
  RecordingHost host;
  // The first laps fill what is held for the tables, and the detection buffer, which grows while PMTs are awaited:
  // twice its largest size fills it and has it drop its older half.
  constexpr size_t kLargestDetectionBuffer = 8'000'000;
  for (size_t pushed = 0; pushed < 2 * kLargestDetectionBuffer; pushed += lap.size()) host.Push(lap);
  const auto allocations = [&](ByteSpan bytes) {
    const int64_t before = AllocationCount();
    host.Push(bytes);
    return AllocationCount() - before;
  };
  const int64_t of_nulls = allocations(nulls);
  // The index of the detection buffer's packets by PID, which null packets stay out of, grows now and then.
  EXPECT_LE(allocations(lap), of_nulls + 2);
  EXPECT_EQ(host.init_done_count, 0);
}

// Hundreds of PIDs that the PMTs list, each with one short PES packet before the start-up ends: their probes hold what
// the PIDs carried, not a probe buffer each.
TEST(Floods, OfListedPidsWithAPacketEachHoldLittleMoreThanTheyCarry) {
  constexpr uint16_t kPids = 500, kPerProgramme = 125, kFirstPid = 0x100;
  Multiplex tables;
  tables.AddSection(0, Pat({{1, 0x1000}, {2, 0x1001}, {3, 0x1002}, {4, 0x1003}}));
  for (uint16_t program = 1; program <= kPids / kPerProgramme; ++program) {
    std::vector<PmtElement> elements;
    for (uint16_t i = 0; i < kPerProgramme; ++i) {
      elements.push_back({0x03, static_cast<uint16_t>(kFirstPid + (program - 1) * kPerProgramme + i)});
    }
    tables.AddSection(static_cast<uint16_t>(0x1000 + program - 1), Pmt(program, kFirstPid, elements));
  }
  Multiplex payloads;
  for (uint16_t i = 0; i < kPids; ++i) payloads.AddPes(kFirstPid + i, Pes(0xC0, Bytes(100, 0x55), 90'000));
  RecordingHost host;
  host.Push(tables.bytes());
  // Each PID has carried 100 bytes; a probe buffer of 128 KiB each would hold 62.5 MiB.
  EXPECT_LT(PeakOf(host, payloads.bytes()), int64_t{8} << 20);
}

/// A PAT, and a PMT of version `version` that lists beside the clip's two streams 24 PIDs of AC-3, each of which then
/// carries 1.3 MB of data that AC-3's probe never trims, in PES packets of 1,800 bytes, with the PMT repeated among
/// them; then the clip without its PMT packets.
Bytes ListedPidsThatNeverSettle(ByteSpan clip, uint8_t version) {
  constexpr uint16_t kFloodPids = 24, kFirstFloodPid = 0x200, kPmtPid = 0x1000;
  constexpr size_t kFloodBytesOfPid = 1'300'000, kPesSize = 1'800;
  std::vector<PmtElement> elements = {{0x02, 0x100}, {0x03, 0x101}};
  for (uint16_t i = 0; i < kFloodPids; ++i) elements.push_back({0x81, static_cast<uint16_t>(kFirstFloodPid + i)});
  const Bytes pmt = Pmt(1, 0x100, elements, version);
  Multiplex mux;
  mux.AddSection(0, Pat({{1, kPmtPid}}));
  for (size_t round = 0; round < kFloodBytesOfPid / kPesSize; ++round) {
    if (round % 20 == 0) mux.AddSection(kPmtPid, pmt);
    for (uint16_t pid = kFirstFloodPid; pid < kFirstFloodPid + kFloodPids; ++pid) {
      mux.AddPes(pid, Pes(0xBD, Bytes(kPesSize, 0x55)));
    }
  }
  mux.AddSection(kPmtPid, pmt);
  Bytes input = mux.bytes();
  for (size_t offset = 0; offset < clip.size(); offset += 188) {
    const ByteSpan packet = clip.subspan(offset, 188);
    if (((packet[1] & 0x1F) << 8 | packet[2]) != kPmtPid) input.insert(input.end(), packet.begin(), packet.end());
  }
  return input;
}

// PIDs that the PMT lists beside a real programme's, each carrying more than a probe buffer holds of data that AC-3's
// probe never trims: while the start-up waits for them, or once it is over and a new version of the PMT adds them,
// what their probes hold has one bound, and the programme's streams, which follow, get their pins and every byte.
TEST(Floods, OfListedPidsThatNeverSettleKeepTheirProbesWithinABudgetAndTheRealStreamsWhole) {
  const std::string path = PlainClip("mpegts");
  const Bytes clip = ReadFile(path);
  const Bytes audio = StreamBytes(path, "a:0"), video = StreamBytes(path, "v:0");
  RecordingHost clean;
  const int64_t detection = PeakOf(clean, clip);
  // Without a bound each PID's probe would grow to 2 MiB, and what is kept of its payloads as much: 48 to 96 MiB.
  const struct {
    const char* name;
    bool after_start_up;  // the clip has been detected before the flood
    size_t budget;
    int64_t slack;  // what the core may hold beside the budget
  } cases[] = {
      // The clip's detection, and a first probe buffer for each PID.
      {"during the start-up", false, DMX::STREAMS::DTSTransportStream::kStartUpProbeBytes,
       detection + (int64_t{1} << 20)},
      // What the new PMT makes for its PIDs: each growth of a probe buffer, or of the payloads kept for it, counts
      // before it is made, and so does the old block that it replaces.
      {"after the start-up", true, DMX::STREAMS::LateStreamBudget::kMostBytes, int64_t{512} << 10},
  };
  for (const auto& [name, after_start_up, budget, slack] : cases) {
    RecordingHost host;
    if (after_start_up) host.Push(clip);
    const int64_t peak = PeakOf(host, ListedPidsThatNeverSettle(clip, after_start_up ? 1 : 0));
    host.Finish();
    EXPECT_LT(peak, static_cast<int64_t>(budget) + slack) << name;
    ASSERT_EQ(host.PinNames().size(), 2u) << name;
    const size_t laps = after_start_up ? 2 : 1;  // of the clip
    EXPECT_TRUE(SameBytes(host.Pin("Audio").bytes, Join(std::vector<Bytes>(laps, audio)))) << name;
    EXPECT_TRUE(SameBytes(host.Pin("Video").bytes, Join(std::vector<Bytes>(laps, video)))) << name;
  }
}

/// `size` bytes of a program stream whose packets carry noise without a start code in private_stream_1, on the 16
/// sub-stream ids of AC-3 and DTS in turn (ISO/IEC 13818-1, 2.4.3.7): none ever settles.
Bytes PrivateStreamsOfNoise(size_t size) {
  const Bytes pack = Hex("000001BA 4400040004 01 0189C3 F8");
  std::vector<uint8_t> sub_stream_ids;
  for (int id = 0x80; id < 0x90; ++id) sub_stream_ids.push_back(static_cast<uint8_t>(id));
  constexpr size_t kPayloadSize = 2'000;
  Bytes stream;
  for (uint32_t packet = 0; stream.size() < size; ++packet) {
    if (packet % 8 == 0) Append(stream, pack);
    // No PTS and no header data, then the sub-stream id.
    Bytes body = {0x80, 0x00, 0x00, sub_stream_ids[packet % sub_stream_ids.size()]};
    Append(body, RandomBytes(kPayloadSize, packet + 1));
    for (size_t at = 2; at < body.size(); ++at) {
      if (body[at - 2] == 0 && body[at - 1] == 0 && body[at] == 1) body[at - 1] = 2;
    }
    Append(stream, Bytes{0, 0, 1, 0xBD, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())});
    Append(stream, body);
  }
  return stream;
}

// The streams that a program stream begins to carry once it is detected keep their packets while they settle, for
// the outputs that they will become. Of streams that never settle, what all of them keep has one bound, however many
// there are: without it, each of these 16 would keep up to 2 MiB, nearly all of the 24 MiB.
TEST(Floods, OfProgramStreamPacketsThatNeverSettleKeepWhatTheirStreamsHoldWithinABudget) {
  RecordingHost host;
  host.Push(ReadFile(PlainClip("vob")));
  const int64_t peak = PeakOf(host, PrivateStreamsOfNoise(size_t{24} << 20));
  host.Finish();
  EXPECT_EQ(host.PinNames().size(), 2u);
  // The probes' buffers, some 64 KiB for each stream, and the budget of the packets kept.
  constexpr int64_t kProbes = int64_t{4} << 20;
  EXPECT_LT(peak, static_cast<int64_t>(SPL::kMostProbedPacketBytes) + kProbes);
}

}  // namespace
}  // namespace test
