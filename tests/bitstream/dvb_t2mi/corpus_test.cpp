#include <gtest/gtest.h>

#include <map>

#include "bitstream/common/render.h"
#include "bitstream/dvb_t2mi/individual_addressing.h"
#include "bitstream/dvb_t2mi/t2mi_packet.h"
#include "bitstream/dvb_t2mi/t2mi_payloads.h"
#include "bitstream/support/parser_client.h"
#include "bitstream/support/wire_check.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

constexpr uint16_t kT2miPid = 0x40;
constexpr size_t kTsPacketSize = 188;

/// The payloads of one PID put together, with the offsets at which a pointer_field says that a packet begins.
struct Reassembled {
  Bytes bytes;
  std::vector<size_t> starts;
  /// Of the starts, those whose pointer_field was 0.
  size_t starts_at_zero = 0;
};

Reassembled Reassemble(ByteSpan stream, uint16_t pid) {
  Reassembled out;
  for (size_t at = 0; at + kTsPacketSize <= stream.size(); at += kTsPacketSize) {
    const ByteSpan packet = stream.subspan(at, kTsPacketSize);
    const bool has_payload = packet[3] & 0x10;
    if (((packet[1] & 0x1F) << 8 | packet[2]) != pid || !has_payload) continue;
    size_t offset = 4 + ((packet[3] & 0x20) ? 1 + packet[4] : 0);
    if (offset >= kTsPacketSize) continue;
    if (packet[1] & 0x40) {
      const uint8_t pointer = packet[offset++];
      out.starts.push_back(out.bytes.size() + pointer);
      out.starts_at_zero += pointer == 0;
    }
    Append(out.bytes, packet.subspan(offset));
  }
  return out;
}

/// Each whole packet from the first start on, found by its size.
std::vector<ByteSpan> CutPackets(const Reassembled& data) {
  std::vector<ByteSpan> packets;
  if (data.starts.empty()) return packets;
  const ByteSpan all(data.bytes);
  for (size_t at = data.starts[0]; at < all.size();) {
    const uint64_t size = t2mi_packet_size(ReadContext(all.subspan(at)));
    if (size == 0 || at + size > all.size()) break;
    packets.push_back(all.subspan(at, size));
    at += size;
  }
  return packets;
}

/// Reads `object` from the payload, which it must use up, and expects the same bytes back, directly and through JSON.
template <class Payload>
void ExpectRewritten(ByteSpan payload) {
  const Bytes bytes(payload.begin(), payload.end());
  BitstreamContext context = ReadContext(bytes);
  Payload object;
  ASSERT_EQ(object.Read(context), kOk) << ToHex(payload);
  ASSERT_EQ(BytesLeft(context), 0U) << ToHex(payload);
  EXPECT_EQ(ToHex(Written(object)), ToHex(payload));
  Payload copy;
  ASSERT_EQ(from_string(copy, to_string(&object, VisitMode::kJsonWrite).c_str()), kOk);
  EXPECT_EQ(copy, object);
  EXPECT_EQ(ToHex(Written(copy)), ToHex(payload));
}

TEST(T2miCorpus, EveryPacketPassesAndItsPayloadRewrites) {
  SKIP_WITHOUT_CORPUS();
  const Reassembled data = Reassemble(ReadFile(CorpusPath("streams/t2mi.ts")), kT2miPid);
  const std::vector<ByteSpan> packets = CutPackets(data);

  ParserClient client(FORMAT_DVB_T2MI);
  std::map<uint8_t, size_t> types;
  for (const ByteSpan packet : packets) {
    // As a client would give it: the packet and whatever follows it.
    const ByteSpan chunk(packet.data(),
                         std::min<size_t>(packet.size() + 7, data.bytes.data() + data.bytes.size() - packet.data()));
    ASSERT_EQ(client.Put(chunk), kOk);
    ASSERT_EQ(client.units.back().bytes, Bytes(packet.begin(), packet.end()));

    T2MI_packet header;
    ASSERT_EQ(ReadInto(header, packet.first(T2MI_packet::kHeaderSize)), kOk);
    ++types[header.packet_type];
    const ByteSpan payload = packet.subspan(T2MI_packet::kHeaderSize, header.PayloadSize());
    switch (header.packet_type) {
      case T2MI_BASEBAND_FRAME:
        ExpectRewritten<BasebandFrame>(payload.first(3));
        break;
      case T2MI_L1_CURRENT:
        ExpectRewritten<L1_current>(payload);
        break;
      case T2MI_DVBT2_TIMESTAMP:
        ExpectRewritten<DVBT2_timestamp>(payload);
        break;
      case T2MI_INDIVIDUAL_ADDRESSING:
        ExpectRewritten<IndividualAddressing>(payload);
        break;
    }
  }
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_FOUND), 1U);
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0U);

  // The corpus's notes count 379 packets, 328 of them baseband frames: their reader misses each packet that starts
  // right behind a pointer_field of 0. There are 17 such, all baseband frames.
  EXPECT_EQ(data.starts_at_zero, 17U);
  EXPECT_EQ(packets.size() - data.starts_at_zero, 379U);
  EXPECT_EQ(types, (std::map<uint8_t, size_t>{{0x00, 328 + 17}, {0x10, 17}, {0x20, 17}, {0x21, 17}}));
}

}  // namespace
}  // namespace test
