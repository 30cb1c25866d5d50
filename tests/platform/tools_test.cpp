// The other tests trust these builders and tools, on both targets.
#include "support/tools.h"

#include <gtest/gtest.h>

#include "support/transport.h"

namespace test {
namespace {

TEST(Tools, ReadAHandPackedMultiplex) {
  const std::string video = Ffmpeg("tiny.m2v", "-f lavfi -i testsrc2=s=64x48:d=0.2");
  Multiplex multiplex;
  // The tables chain by PID: the PAT on PID 0 sends program 7 to PID 0x20, where the PMT lists the
  // video on 0x100.
  multiplex.AddSection(0, Pat({{7, 0x20}})).AddSection(0x20, Pmt(7, 0x100, {{.stream_type = 2, .pid = 0x100}}));
  // The PTS needs all 33 bits. The PCR is 90,000 * 300 + 1, so both its base and its extension are
  // non-zero.
  multiplex.AddPes(0x100, Pes(0xE0, ReadFile(video), 0x123456789, 0x123456000), 27'000'001);
  const std::string path = Store("packed.ts", multiplex.bytes());

  EXPECT_EQ(StreamBytes(path, "v:0"), ReadFile(video));
  EXPECT_EQ(Ffprobe(path, "-show_programs").at(0).Number("program_num"), 7);
  EXPECT_EQ(Ffprobe(path, "-show_packets").at(0).Number("pts"), 0x123456789);
  // Tshark gives 1 for a checksum that it has verified as good.
  EXPECT_EQ(Tshark(path, "mpeg_pmt", {"mpeg_sect.crc.status"}).at(0).Number("mpeg_sect.crc.status"), 1);
  EXPECT_EQ(Tshark(path, "mp2t.af.pcr", {"mp2t.af.pcr"}).at(0).Number("mp2t.af.pcr"), 27'000'001);
  EXPECT_EQ(TraceHeaders(path).at(0).fields.at(1), (std::pair<std::string, int64_t>{"horizontal_size_value", 64}));
  EXPECT_THROW(Ffmpeg("never.ts", "-i missing"), std::runtime_error);
}

}  // namespace
}  // namespace test
