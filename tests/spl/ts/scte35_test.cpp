#include "spl/ts/scte35.h"

#include <gtest/gtest.h>

#include "spl/ts/recorder.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace SPL_TS;
using namespace SPL_TS::SCTE35;
using Times = std::vector<uint64_t>;

/// SCTE 35, 14.1: a time_signal for the start of a placement opportunity.
const Bytes kSample = Hex(
    "FC3034000000000000FFFFF00506FE72BD0050001E021C435545494800008E7FCF0001A599B00808000000002CA0A18A3402009AC9D17E");

struct Splice {
  std::string command = "06 FE0000000A";
  std::string descriptors;
  std::string stuffing;
  uint64_t pts_adjustment = 0;
  bool encrypted = false;

  Bytes bytes() const {
    BitPacker body;
    body.Bits(8, 0).Flag(encrypted).Bits(6, encrypted).Bits(33, pts_adjustment).Bits(8, 0).Ones(12);
    body.Bits(12, Hex(command).size() - 1).Raw(Hex(command)).Sized(16, Hex(descriptors)).Raw(Hex(stuffing));
    return WithCrc(BitPacker().Bits(12, 0xFC3).Bits(12, body.bytes().size() + 4).Raw(body.bytes()).bytes());
  }
};

Times TimesOf(const TSTableSCTE35& table) {
  Times times;
  table.CollectSpliceTimes(times);
  return times;
}

Bytes Moved(Bytes section, uint64_t offset, bool rewrite_times) {
  EXPECT_TRUE(TSTableSCTE35().ProcessSCTE35Message(section, offset, rewrite_times));
  return section;
}

void ExpectRewrittenAsItWas(const Bytes& section) {
  TSTableSCTE35 table;
  Bytes copy = section;
  EXPECT_TRUE(table.Parse(copy) && table.Write(copy)) << ToHex(section);
  EXPECT_EQ(ToHex(copy), ToHex(section));
}

TEST(SpliceTable, ReadsTheStandardsSample) {
  TSTableSCTE35 table;
  ASSERT_TRUE(table.Parse(kSample));
  EXPECT_EQ(TimesOf(table), Times{0x072BD0050});
  const auto& segment = dynamic_cast<SpliceDescriptor_Segmentation&>(*table.descriptors.at(0));
  EXPECT_EQ(std::tuple(segment.segmentation_event_id, segment.segmentation_duration, segment.segmentation_type_id),
            std::tuple(0x4800008Eu, 0x0001A599B0u, 0x34));
  EXPECT_EQ(segment.segmentation_upid, Hex("000000002CA0A18A"));
  EXPECT_FALSE(segment.has_sub_segments);
  ExpectRewrittenAsItWas(kSample);
  ExpectRewrittenAsItWas(Join({{0}, kSample, {0xFF, 0xFF}}));
}

// The values are those of sections/scte35.xml.
TEST(SpliceTable, ReadsAndRewritesWhatAnotherToolWrote) {
  SKIP_WITHOUT_CORPUS();
  const auto sections = SplitSections(ReadFile(CorpusPath("sections/scte35.bin")));
  ASSERT_EQ(sections.size(), 15u);
  for (const Bytes& section : sections) ExpectRewrittenAsItWas(section);

  TSTableSCTE35 table;
  ASSERT_TRUE(table.Parse(sections[10]));
  EXPECT_EQ(TimesOf(table), (Times{123'789, 123'751, 123'801}));
  const auto& insert = dynamic_cast<SpliceCommand_Insert&>(*table.command);
  EXPECT_EQ(std::tuple(insert.duration, insert.unique_program_id, insert.avails_expected), std::tuple(456u, 0x6754, 3));

  ASSERT_TRUE(table.Parse(sections[12]));
  EXPECT_EQ(table.command->GetTimeReferences().size(), 3u);
  EXPECT_EQ(TimesOf(table), Times{});
  EXPECT_EQ(dynamic_cast<SpliceCommand_Schedule&>(*table.command).events.at(1).duration, 64'565u);
  EXPECT_EQ(dynamic_cast<SpliceDescriptor_Avail&>(*table.descriptors.at(0)).provider_avail_id, 0x98765432);
  EXPECT_EQ(dynamic_cast<SpliceDescriptor_DTMF&>(*table.descriptors.at(1)).DTMF_chars, Ascii("*1234#"));
  EXPECT_EQ(dynamic_cast<SpliceDescriptor_Time&>(*table.descriptors.at(2)).TAI_seconds, 1'525'032'891u);
  const auto& segment = dynamic_cast<SpliceDescriptor_Segmentation&>(*table.descriptors.at(5));
  EXPECT_EQ(std::tuple(segment.components.at(1).pts_offset, segment.segmentation_duration, segment.has_sub_segments),
            std::tuple(456u, 987'654u, true));

  ASSERT_TRUE(table.Parse(sections[14]));
  const auto& audio = dynamic_cast<SpliceDescriptor_Audio&>(*table.descriptors.at(1)).components.at(0);
  EXPECT_EQ(std::tuple(audio.component_tag, audio.Bit_Stream_Mode, audio.Num_Channels), std::tuple(137, 6, 14));
}

TEST(SpliceTable, RewritesReservedBitsAsTheyCame) {
  // The standard's sample with zeros in the header's two reserved bits, in the six of time_signal and in the seven
  // after the segmentation descriptor's event id.
  const auto sample = [](const char* time) {
    return WithCrc(Hex(std::string("FC0034 00 0000000000 FF FFF005 06 80") + time +
                       "001E 021C 43554549 4800008E 00 CF 0001A599B0 08 08 000000002CA0A18A 34 02 00"));
  };
  ExpectRewrittenAsItWas(sample("72BD0050"));
  EXPECT_EQ(ToHex(Moved(sample("72BD0050"), 2, true)), ToHex(sample("72BD004E")));
}

TEST(SpliceTable, MovesTimesAndNothingElse) {
  // A private descriptor, a reserved tag, bytes behind a segmentation descriptor's fields; then alignment stuffing.
  const std::string descriptors = "0205 41424344 01  7704 43554549  0212 43554549 00000001 7F BF 0000 10 00 01 AABBCC";
  const auto signal = [&](const std::string& time, uint64_t adjustment) {
    return Splice{"06" + time, descriptors, "FFFFFF", adjustment}.bytes();
  };
  EXPECT_EQ(Moved(signal("FE0000000A", 1), 2, true), signal("FE00000008", 1));
  EXPECT_EQ(Moved(signal("FE0000000A", 1), 2, false), signal("FE0000000A", 0x1FFFFFFFF));

  // Components out of order, and one tag twice.
  const auto insert = [](const std::string& components) {
    return Splice{"05 00000001 7F 8F 03" + components + "0001 00 00"}.bytes();
  };
  EXPECT_EQ(Moved(insert("09 FE00000010  02 FE00000001  09 7F"), 2, true),
            insert("09 FE0000000E  02 FFFFFFFFFF  09 7F"));

  for (const bool rewrite_times : {false, true}) {
    Splice encrypted{.stuffing = "1122334455667788 99AABBCC", .pts_adjustment = 5, .encrypted = true};
    for (const char* ciphertext : {"06 FE0000000A", "00 0102030405"}) {
      encrypted.command = ciphertext;
      Splice moved = encrypted;
      moved.pts_adjustment = 3;
      EXPECT_EQ(Moved(encrypted.bytes(), 2, rewrite_times), moved.bytes());
    }
  }
}

// A descriptor whose descriptor_length points past the loop's end costs itself alone: the command and the descriptors
// before it are read and moved, and its bytes are written back as they came.
TEST(SpliceTable, DropsAloneADescriptorThatOverrunsItsLoop) {
  const struct {
    std::string command;
    std::string descriptors;  // the last overruns the loop
    size_t overrun;           // its bytes
    size_t read;              // the descriptors before it
  } cases[] = {
      {"06 FE0000000A", "0012 43554549 00000007", 10, 0},
      {"06 FE0000000A", "0008 43554549 00000007  00FF 43554549", 6, 1},
      {"05 00000001 7F CF FE0000000A 0000 01 02",
       "0216 43554549 00000001 7F 3F 01 0A FE00000010 00 00 30 01 01  0203 4355", 4, 1},
      {"06 FE0000000A", "0008 43554549 00000007  00", 1, 1},
  };
  for (const auto& [command, descriptors, overrun, read] : cases) {
    SCOPED_TRACE(descriptors);
    const Bytes section = Splice{command, descriptors}.bytes();
    TSTableSCTE35 table;
    ASSERT_TRUE(table.Parse(section));
    EXPECT_EQ(TimesOf(table), Times{10});
    EXPECT_EQ(table.descriptors.size(), read);
    ExpectRewrittenAsItWas(section);

    const Bytes moved = Moved(section, 2, true);
    ASSERT_TRUE(table.Parse(moved));
    EXPECT_EQ(TimesOf(table), Times{8});
    const size_t loop_end = section.size() - 4;
    EXPECT_EQ(ToHex(ByteSpan(moved).subspan(loop_end - overrun, overrun)),
              ToHex(ByteSpan(section).subspan(loop_end - overrun, overrun)));
  }
}

// A descriptor that fits the loop but whose body does not hold its fields is kept as it came: the command and the
// other descriptors are read, and their times moved, as the library's reader reads them.
TEST(SpliceTable, KeepsAsItCameADescriptorThatDoesNotRead) {
  const struct {
    std::string descriptors;
    size_t kept_at;  // the one that does not read, from the loop's start
    size_t kept;     // its bytes
    size_t listed;   // descriptors, with that one
  } cases[] = {
      {"0006 43554549 0001", 0, 8, 1},                                          // too short for provider_avail_id
      {"0008 43554549 00000007  0002 4355  0008 43554549 00000009", 10, 4, 3},  // too short for its identifier
      {"0106 43554549 0A E0  0008 43554549 00000007", 0, 8, 2},                 // seven DTMF characters in none
      {"0008 43554549 00000007  020D 43554549 00000001 7F 3F 01 0A FE  0008 43554549 00000008", 10, 15, 3},
      {"0216 43554549 00000001 7F 3F 01 0A FE00000010 00 00 30 01 01  0406 43554549 F2 00", 24, 8, 2},
  };
  for (const auto& [descriptors, kept_at, kept, listed] : cases) {
    SCOPED_TRACE(descriptors);
    const Bytes section = Splice{"06 FE0000000A", descriptors}.bytes();
    TSTableSCTE35 table;
    ASSERT_TRUE(table.Parse(section));
    EXPECT_EQ(TimesOf(table), Times{10});
    EXPECT_EQ(table.descriptors.size(), listed);
    ExpectRewrittenAsItWas(section);

    const Bytes moved = Moved(section, 2, true);
    ASSERT_TRUE(table.Parse(moved));
    EXPECT_EQ(TimesOf(table), Times{8});
    const size_t loop_start = section.size() - 4 - Hex(descriptors).size();
    EXPECT_EQ(ToHex(ByteSpan(moved).subspan(loop_start + kept_at, kept)),
              ToHex(ByteSpan(section).subspan(loop_start + kept_at, kept)));
  }
}

TEST(SpliceTable, RefusesWhatDoesNotFit) {
  Bytes bad_crc = kSample;
  bad_crc.back() ^= 1;
  Bytes long_loop(kSample.begin(), kSample.end() - 4);
  long_loop[20] = 0x22;
  for (Bytes section :
       {Bytes{}, Bytes{0}, Bytes(kSample.begin(), kSample.end() - 1), bad_crc, WithCrc(long_loop),
        WithCrc(Hex("FC3004")), Splice{"01"}.bytes(), Splice{"05 00000001 7F 8F 20"}.bytes(), Splice{"00"}.bytes()}) {
    const Bytes before = section;
    EXPECT_FALSE(TSTableSCTE35().ProcessSCTE35Message(section, 1, false)) << ToHex(before);
    EXPECT_EQ(section, before);
  }

  TSTableSCTE35 table;
  Bytes small(kSample.size() - 1);
  EXPECT_FALSE(table.Write(small));
  ASSERT_TRUE(table.Parse(kSample));
  EXPECT_FALSE(table.Write(small));
}

}  // namespace
}  // namespace test
