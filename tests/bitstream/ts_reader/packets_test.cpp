/*
 * Checks how the reader cuts a byte stream into transport packets: finding sync, surviving damage,
 * and noticing missing or repeated packets. Test streams are derived from one generated multiplex
 * by cutting, repacking, dropping or doubling its packets. The client records the events it gets,
 * and most checks compare these lists or counts between two ways of delivering the same packets. A
 * callback's return value can make the reader skip a packet.
 */
#include <gtest/gtest.h>

#include "bitstream/ts_reader/ts_client.h"

namespace bitstream {
namespace {

using namespace test;

Bytes Head(size_t packets) {
  Bytes bytes = ReadFile(TwoPrograms());
  bytes.resize(packets * 188);
  return bytes;
}

// Turns 188-byte packets into a larger format with zero filler: 4 bytes in front for 192, and 16
// or 20 behind for 204 and 208.
Bytes Repack(ByteSpan stream, size_t packet_size) {
  Bytes out;
  ForEachChunk(stream, 188, [&](ByteSpan packet) {
    if (packet_size == 192) out.resize(out.size() + 4);
    Append(out, packet);
    if (packet_size > 192) out.resize(out.size() + packet_size - 188);
  });
  return out;
}

// The default chunk size exceeds any test stream, so everything goes in with one push.
Events EventsOf(ByteSpan stream, size_t chunk_size = SIZE_MAX / 2) {
  TsClient client;
  client.PutAll(stream, chunk_size);
  return client.events;
}

TEST(TsPackets, GiveTheSameEventsWhateverTheChunksThePacketSizeAndTheJunkBefore) {
  const Bytes stream = Head(60);
  const Events expected = EventsOf(stream);
  ASSERT_EQ(std::ranges::count(expected, SR_EVENT_TS_PACKET), 60);
  for (const size_t packet_size : {188, 192, 204, 208}) {
    for (const size_t junk : {0, 1, 21, 81, 207, 208, 831, 1000}) {
      // One byte at a time splits each header; 187 and 813 shift the boundary from packet to
      // packet; the last takes the whole stream at once.
      for (const size_t chunk_size : {1, 187, 813, 1 << 20}) {
        SCOPED_TRACE(testing::Message() << packet_size << " " << junk << " " << chunk_size);
        TsClient client;
        client.on_event = [&](uint32_t event) {
          if (event == SR_EVENT_SYNC_FOUND) {
            // For 192-byte packets this is the start of the four leading bytes, not the sync byte
            // behind them.
            EXPECT_EQ(client.I64(SR_PARAM_POSITION), junk);
          }
          return 0;
        };
        client.PutAll(Join({RandomBytes(junk), Repack(stream, packet_size)}), chunk_size);
        // An ASSERT, so that one broken combination does not go on to report the other 127.
        ASSERT_EQ(client.events, expected);
        ASSERT_EQ(client.I32(SR_PARAM_TS_PACKET_SIZE), packet_size);
      }
    }
  }
}

TEST(TsPackets, LoseNoneAroundDamageOrInTheShortestStream) {
  Bytes stream = Head(40);
  // 333 is 188 + 145, so the packets behind the damage lie on a shifted grid and sync has to be
  // found anew.
  stream.insert(stream.begin() + 20 * 188, 333, 0);
  const Events events = EventsOf(stream);
  EXPECT_EQ(std::ranges::count(events, SR_EVENT_TS_PACKET), 40);
  EXPECT_EQ(std::ranges::count(events, SR_EVENT_SYNC_LOST), 1);
  EXPECT_EQ(EventsOf(stream, 100), events);

  EXPECT_EQ(std::ranges::count(EventsOf(Head(4)), SR_EVENT_TS_PACKET), 4);
  // Random bytes must not produce a false sync, so the end of the stream is the sole event.
  EXPECT_EQ(EventsOf(RandomBytes(50'000)), Events{SR_EVENT_END_OF_STREAM});
}

// Drops packets 23, 46 and so on, then lets tshark judge the result. A plain count of the drops
// would not do, because the continuity counter does not advance on packets without payload.
TEST(TsPackets, ThatAreMissingGiveTheContinuityErrorsThatTsharkCounts) {
  Bytes stream;
  size_t index = 0;
  ForEachChunk(ReadFile(TwoPrograms()), 188, [&](ByteSpan packet) {
    if (++index % 23 != 0) Append(stream, packet);
  });
  std::vector<int64_t> expected, found;
  for (const Record& drop : Tshark(Store("gaps.ts", stream), "mp2t.cc.drop", {"frame.number"})) {
    // tshark numbers frames from 1, the reader numbers packets from 0.
    expected.push_back(drop.Number("frame.number") - 1);
  }
  TsClient client;
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_TS_CC_ERROR) found.push_back(client.I64(SR_PARAM_TS_PACKET_INDEX).value());
    return 0;
  };
  client.PutAll(stream);
  // Guards against two empty lists that would agree without proving anything.
  ASSERT_GT(expected.size(), 5u);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(client.I64(SR_PARAM_TS_CC_ERRORS), expected.size());
}

TEST(TsPackets, SentTwiceAreReportedButCountOnce) {
  Bytes doubled;
  ForEachChunk(Head(300), 188, [&](ByteSpan packet) {
    Append(doubled, packet);
    Append(doubled, packet);
  });
  const Events once = EventsOf(Head(300));
  // The copy may arrive in the next push, after the caller has reused the buffer of the first.
  for (const size_t chunk_size : {size_t{1}, size_t{188}, size_t{813}, size_t{1} << 20}) {
    SCOPED_TRACE(chunk_size);
    TsClient client;
    ForEachChunk(doubled, chunk_size, [&](ByteSpan chunk) {
      Bytes scratch(chunk.begin(), chunk.end());
      client.Put(scratch);
      // Overwrites the buffer once Put returns, so a reader that kept a pointer instead of the
      // bytes would compare the copy with 0xFF.
      std::ranges::fill(scratch, 0xFF);
    });
    // Chunks were pushed by hand here rather than by PutAll, so the end must be signalled as well.
    client.End();
    const Events& twice = client.events;
    for (const uint32_t event : {SR_EVENT_TS_PES_DATA, SR_EVENT_TS_PES_HEADER, SR_EVENT_TS_SECTION}) {
      EXPECT_EQ(std::ranges::count(twice, event), std::ranges::count(once, event));
    }
    // The copies are not swallowed silently: they raise continuity events although their payload
    // counts once.
    EXPECT_GT(std::ranges::count(twice, SR_EVENT_TS_CC_ERROR), 0);
  }
}

TEST(TsPackets, CanBeSkippedAndInspected) {
  const Bytes stream = Head(10);
  Bytes seen;
  TsClient client;
  client.on_event = [&](uint32_t event) {
    // The pointer leads to the 188 bytes of the packet proper, past the four in front, which is
    // why `seen` can equal the original stream.
    if (event == SR_EVENT_TS_PACKET) Append(seen, {client.Object<uint8_t>(SR_PARAM_TS_PACKET), 188});
    return SR_RESULT_SKIP_PACKET;
  };
  client.PutAll(Repack(stream, 192));
  EXPECT_EQ(seen, stream);
  // Sections are not assembled from skipped packets, yet the PID statistics below still count
  // them.
  EXPECT_EQ(client.Count(SR_EVENT_TS_SECTION), 0u);
  // The packet can be had during its event, not after the stream has ended.
  EXPECT_EQ(client.Object<uint8_t>(SR_PARAM_TS_PACKET), nullptr);

  const uint32_t last = client.I32(SR_PARAM_TS_CURRENT_PID).value();
  EXPECT_EQ(client.Set(SR_PARAM_TS_CURRENT_PID, 0), kOk);
  EXPECT_EQ(client.I64(SR_PARAM_TS_PID_PACKETS), 1u);
  // PID 18 does not occur in these ten packets and so cannot be selected.
  EXPECT_EQ(client.Set(SR_PARAM_TS_CURRENT_PID, 18), kNotAvailable);
  // 8192 is one above the highest 13-bit PID. It cancels the selection, and the PID of the last
  // packet is reported again.
  EXPECT_EQ(client.Set(SR_PARAM_TS_CURRENT_PID, 8192), kOk);
  EXPECT_EQ(client.I32(SR_PARAM_TS_CURRENT_PID), last);
}

}  // namespace
}  // namespace bitstream
