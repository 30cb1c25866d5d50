/*
 * Checks the MPEG system stream path at three levels: the packet header parser on whole, short and
 * malformed bytes, the demultiplexer on packets that contain false headers, and the probe that
 * recognises such a stream.
 */
#include <gtest/gtest.h>

#include "spl/ss/stream_descriptor.h"
#include "spl/support/containers.h"

namespace SPL_SS {
namespace {

using test::Bytes;
using test::Hex;
using test::Join;

Bytes Packet(uint8_t stream_id, const Bytes& body) {
  return test::BitPacker().Bits(24, 1).Bits(8, stream_id).Sized(16, body).bytes();
}

TEST(SystemPacketHeader, ReadsPastStuffingAndBufferSizeButNotPastItsBytes) {
  // Three stuffing bytes, two of buffer size, then PTS and DTS of five bytes each. The PTS has all
  // 33 bits set; the DTS has only its highest and lowest, which gives 0x100000001.
  const Bytes whole = Hex("000001E0 0100 FFFFFF 602E 3FFFFFFFFF 1900010003");
  SSHdrPacket header;
  for (uint32_t size = 0; size <= whole.size(); ++size) {
    const Bytes bytes(whole.begin(), whole.begin() + size);
    EXPECT_EQ(header.Parse(bytes.data(), size), size == whole.size()) << size;
  }
  EXPECT_EQ(header.GetHeaderSize(), whole.size());
  EXPECT_EQ(header.GetPTS(), 0x1FFFFFFFFU);
  EXPECT_EQ(header.GetDTS(), 0x100000001U);

  // In turn a byte that cannot follow the length, a PTS whose last marker bit is 0, and a DTS with
  // the prefix of a lone PTS. More input would mend none of them, so they must not count as cut
  // off.
  for (const char* broken : {"000001E0 0100 80", "000001E0 0100 2100010000", "000001E0 0100 3100010001 2100010001"}) {
    const Bytes bytes = Hex(broken);
    EXPECT_FALSE(header.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()))) << broken;
    EXPECT_FALSE(header.IsCutOff()) << broken;
  }
}

TEST(SystemPacketHeader, IsNotAwaitedBeyondTheLongestPacket) {
  const Bytes bytes = Join({Hex("000001E0 0100"), Bytes(70000, 0xFF)});
  SSHdrPacket header;
  // A 16-bit length cannot describe 70000 bytes, so endless stuffing has to be given up there
  // instead of waiting for more.
  for (const uint32_t size : {100, 70000}) {
    EXPECT_FALSE(header.Parse(bytes.data(), size));
    EXPECT_EQ(header.IsCutOff(), size == 100);
  }
}

TEST(SystemStream, FindsNoPacketsInsideThoseItHasNoStreamFor) {
  // A false audio header claiming 0x400 bytes; a parser that searched inside skipped packets would
  // add its bytes to track 0xC000.
  const Bytes decoy = Join({Bytes(60, 0x55), Hex("000001C0 0400 0F"), Bytes(60, 0x55)});
  // The second audio packet has length 0 and runs up to the next start code, so the 00 ahead of
  // 000001BA still belongs to its payload.
  const Bytes bytes = Join({Packet(0xBD, Join({Hex("0F"), decoy})), Packet(0xBF, decoy), Packet(0xBE, decoy),
                            Packet(0xC0, Join({Bytes(50, 0xFF), Hex("0F 0102")})), Hex("000001C0 0000 0F 0304 00"),
                            Hex("000001BA 2100010001 800001")});
  for (size_t chunk_size = 1; chunk_size < bytes.size(); ++chunk_size) {
    auto tracks = test::Demultiplex<test::SystemProcessor>(bytes, chunk_size);
    ASSERT_EQ(tracks.size(), 1U) << chunk_size;
    ASSERT_EQ(tracks[0xC000].payload, Hex("0102 030400")) << chunk_size;
  }
}

TEST(SystemStreamProbe, CountsOnlyAudioAndVideoPacketsBehindTheFirst) {
  const Bytes body = Join({Hex("0F"), Bytes(50, 1)});
  const Bytes audio = Packet(0xC0, body);
  // Five audio packets pass and four do not, the 0xBD packet helping neither; a stray byte after
  // the second fails even seven.
  const std::pair<Bytes, bool> kCases[] = {
      {Join({audio, audio, audio, Packet(0xBD, body), audio, audio}), true},
      {Join({audio, audio, audio, Packet(0xBD, body), audio}), false},
      {Join({audio, audio, Hex("00"), audio, audio, audio, audio, audio}), false},
  };
  for (const auto& [bytes, expected] : kCases) {
    SSSystemStreamDescriptor descriptor;
    EXPECT_EQ(descriptor.DetectPacket(bytes.data(), static_cast<uint32_t>(bytes.size())), expected);
    EXPECT_EQ(descriptor.IsValid(), expected);
  }
}

}  // namespace
}  // namespace SPL_SS
