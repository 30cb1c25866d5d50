/*
 * Feeds hand-packed PVA packets through the demultiplexer in chunks of several sizes and compares
 * the payload of each track, then asks the descriptor's probe about runs of packets.
 */
#include <gtest/gtest.h>

#include "spl/pva/stream_descriptor.h"
#include "spl/support/containers.h"

namespace SPL_PVA {
namespace {

using test::Bytes;
using test::Hex;
using test::Join;
using test::PvaPacket;

TEST(PvaStream, DeliversNeitherHeaderBytesNorBytesBeyondAPacket) {
  // The third packet's PES header announces 0xC8 = 200 further header bytes and gets exactly
  // those, so its payload starts at 03 04; the next audio packet appends 05 06.
  const Bytes bytes = Join({
      PvaPacket(kVideoStreamId, 0, 0x10, Hex("0102")),                  // too short for its time stamp
      PvaPacket(kAudioStreamId, 0, 0x10, Hex("000001C0 0100 8000F0")),  // too short for its PES header
      PvaPacket(kAudioStreamId, 1, 0x10, Join({Hex("000001C0 0100 8000C8"), Bytes(200, 0xFF), Hex("0304")})),
      PvaPacket(kAudioStreamId, 2, 0, Hex("0506")),
      PvaPacket(kVideoStreamId, 1, 0, Hex("0708")),
  });
  for (const size_t chunk_size : {1, 50, 1000}) {
    auto tracks = test::Demultiplex<test::PvaProcessor>(bytes, chunk_size);
    EXPECT_EQ(tracks[0x100].payload, Hex("0708")) << chunk_size;
    EXPECT_EQ(tracks[0x200].payload, Hex("03040506")) << chunk_size;
    EXPECT_TRUE(tracks[0x200].pts.empty());
  }
}

TEST(PvaProbe, WantsAnUnbrokenRunOfSevenPacketsOrUpToTheEnd) {
  const Bytes packet = PvaPacket(kVideoStreamId, 0, 0, Bytes(100, 1));
  const Bytes junk(1000, 2);
  const auto run = [&](size_t count) { return Join(std::vector<Bytes>(count, packet)); };
  // Junk may surround seven packets but ends six too early, while two suffice when the data ends
  // with them. One stray byte spoils the last case although nine packets follow it.
  const std::pair<Bytes, bool> kCases[] = {
      {Join({junk, run(7), junk}), true},         {Join({run(6), junk}), false}, {run(2), true}, {run(1), false},
      {Join({run(2), Hex("00"), run(9)}), false},
  };
  for (const auto& [bytes, expected] : kCases) {
    EXPECT_EQ(PVAStreamDescriptor().Detect(bytes.data(), static_cast<uint32_t>(bytes.size())), expected)
        << bytes.size();
  }
}

}  // namespace
}  // namespace SPL_PVA
