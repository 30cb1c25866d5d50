/*
 * Drives the T2-MI parser through ParserClient with hand-packed packets and checks result codes,
 * the order of events and the units delivered. A client keeps its parser's state from one Put to
 * the next, so the steps within a test depend on their order. That state is whether the parser is
 * synchronised and the size of a packet whose start was cut short.
 */
#include <gtest/gtest.h>

#include "bitstream/dvb_t2mi/t2mi_packet.h"
#include "bitstream/support/events.h"
#include "bitstream/support/parser_client.h"
#include "support/log_capture.h"
#include "t2mi_packets.h"

namespace test {
namespace {

using namespace bitstream;

// Flips a bit in the last byte, which belongs to the CRC, so the header and the size still read as
// before and only the checksum fails. The packet must not be empty.
Bytes Damaged(Bytes packet) {
  packet.back() ^= 1;
  return packet;
}

// The size is 6 header bytes, the payload bits rounded up to whole bytes, and 4 CRC bytes: 9 bits
// take 2 bytes and give 12, 65535 bits take 8192 and give 8202. The packet type is not checked
// here, and fewer than 6 bytes give 0.
TEST(T2miPacketSize, ComesFromTheHeaderAlone) {
  const std::pair<const char*, uint64_t> cases[] = {{"00 00 00 00 00 08", 11},    {"00 00 00 00 00 00", 10},
                                                    {"10 00 00 00 00 09 FF", 12}, {"FF FF FF FF FF FF", 8202},
                                                    {"00 00 00 00 00", 0},        {"", 0}};
  for (const auto& [digits, size] : cases) {
    const Bytes header = Hex(digits);
    const BitstreamContext context = ReadContext(header);
    EXPECT_EQ(t2mi_packet_size(context), size) << digits;
  }
}

// The steps share one client. The damaged packet raises no event, yet it ends synchronisation: the
// good packet after it raises kFound again.
TEST(ParserT2MI, ChecksEachPacketByItsHeaderAndCrc) {
  const LogCapture log;
  const Bytes good = T2miPacket(0x00, Hex("01 66 00 47 1F FF"), 1);
  const Bytes empty = T2miPacket(0x20, {}, 2);
  const Bytes odd_type = T2miPacket(0x02, Hex("AA"), 3);
  const struct {
    Bytes chunk;
    Result result;
    Events events;
  } steps[] = {
      {Hex("00 00 00 00 00"), kNotEnoughData, {}},  // Too short for a header; nothing is kept.
      {good, kOk, {kFound, kData}},
      {Join({empty, good}), kOk, {kData}},  // Only the first packet of a chunk counts.
      {odd_type, kBadData, {kLost}},
      {odd_type, kOk, {kFound, kData}},  // Unsynchronised, the CRC decides.
      {Damaged(good), kCrcMismatch, {}},
      {good, kOk, {kFound, kData}},
  };
  ParserClient client(FORMAT_DVB_T2MI);
  std::vector<ParserClient::Unit> expected_units;
  for (const auto& step : steps) {
    client.events.clear();
    EXPECT_EQ(client.Put(step.chunk, 7), step.result) << ToHex(step.chunk);
    EXPECT_EQ(client.events, step.events) << ToHex(step.chunk);
    // A delivered unit holds the first packet alone, without the bytes behind it, and carries the
    // 7 that was passed to Put.
    if (step.result == kOk) {
      expected_units.push_back(
          {Bytes(step.chunk.begin(), step.chunk.begin() + t2mi_packet_size(ReadContext(step.chunk))), 7});
    }
  }
  EXPECT_EQ(client.units, expected_units);
  // One message for each step with odd_type: the type check logs its failure even when the packet
  // is then accepted by its CRC.
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"is_packet_type_valid((T2MI_packet_type)packet_type._)(false) == true",
                                      "is_packet_type_valid((T2MI_packet_type)packet_type._)(false) == true"}));
}

TEST(ParserT2MI, FinishesAPacketThatWasCutFromTheSameStart) {
  const Bytes packet = T2miPacket(0x10, RandomBytes(40), 5);
  ParserClient client(FORMAT_DVB_T2MI);
  // The packet has 6 + 40 + 4 = 50 bytes. After a cut, the caller has to give it again from its
  // first byte.
  EXPECT_EQ(client.Put(ByteSpan(packet).first(20)), kNotEnoughData);
  EXPECT_EQ(client.Put(packet), kOk);
  EXPECT_EQ(client.events, (Events{kFound, kData}));

  // The rest alone is taken for the packet from its first byte.
  EXPECT_EQ(client.Put(ByteSpan(packet).first(20)), kNotEnoughData);
  // The 30 remaining bytes and 20 zeros make up the 50 bytes the parser waits for, so it gets as
  // far as the CRC, which fails.
  EXPECT_EQ(client.Put(Join({Bytes(packet.begin() + 20, packet.end()), Bytes(20)})), kCrcMismatch);
  EXPECT_EQ(client.Put(packet), kOk);
  EXPECT_EQ(client.events, (Events{kFound, kData, kFound, kData}));
}

// The longer packet needs 110 bytes and the shorter has 40, so a size left over from the first
// would make the second look incomplete. The second kFound shows that Reset drops synchronisation
// too.
TEST(ParserT2MI, ResetForgetsTheSizeOfACutPacket) {
  const Bytes longer = T2miPacket(0x00, RandomBytes(100));
  const Bytes shorter = T2miPacket(0x21, RandomBytes(30));
  ParserClient client(FORMAT_DVB_T2MI);
  EXPECT_EQ(client.Put(ByteSpan(longer).first(50)), kNotEnoughData);
  client.parser->Reset();
  EXPECT_EQ(client.Put(shorter), kOk);
  EXPECT_EQ(client.events, (Events{kFound, kFound, kData}));
  ASSERT_EQ(client.units.size(), 1U);
  EXPECT_EQ(client.units[0].bytes, shorter);
}

// A non-zero answer from the handler ends Put and becomes its result. The packet is not used up by
// that: giving it again raises the event that was still due, so kFound comes once and kData until
// it is accepted.
TEST(ParserT2MI, PassesOnTheHandlersAnswers) {
  const Bytes packet = T2miPacket(0x00, Hex("01 02 00"));
  ParserClient refusing(FORMAT_DVB_T2MI);
  refusing.on_event = [](uint32_t event) { return event == kFound ? 5 : event == kData ? 6 : 0; };
  EXPECT_EQ(refusing.Put(packet), 5U);
  EXPECT_EQ(refusing.Put(packet), 6U);  // Synchronised, with the header read.
  EXPECT_EQ(refusing.Put(packet), 6U);  // The same packet again.
  refusing.on_event = nullptr;
  EXPECT_EQ(refusing.Put(packet), kOk);
  EXPECT_EQ(refusing.events, (Events{kFound, kData, kData, kData}));

  ParserClient resetting(FORMAT_DVB_T2MI);
  // A Reset from within the event drops the packet in hand: Put still succeeds, but no unit
  // follows.
  resetting.on_event = [&](uint32_t event) { return event == kFound ? resetting.parser->Reset() : 0; };
  EXPECT_EQ(resetting.Put(packet), kOk);
  EXPECT_TRUE(resetting.units.empty());
}

TEST(ParserT2MI, KeepsItsParameters) {
  ParserClient client(FORMAT_DVB_T2MI);
  Parser& parser = *client.parser;
  uint32_t i32 = 0;
  uint64_t a = 0, b = 0;
  EXPECT_EQ(parser.GetParamI32(SR_PARAM_FORMAT, i32), kOk);
  EXPECT_EQ(i32, FORMAT_DVB_T2MI);
  EXPECT_EQ(parser.GetParamPair(SR_PARAM_PASSTHROUGH, a, b), kNotAvailable);
  EXPECT_EQ(parser.SetParamPair(SR_PARAM_PASSTHROUGH, 3, 4), kOk);
  EXPECT_EQ(parser.GetParamPair(SR_PARAM_PASSTHROUGH, a, b), kOk);
  EXPECT_EQ(a, 3U);
  EXPECT_EQ(b, 4U);
  // The PID can be set but not read back.
  EXPECT_EQ(parser.SetParamI32(SR_PARAM_PID, 0x40), kOk);
  EXPECT_EQ(parser.GetParamI32(SR_PARAM_PID, i32), kUnknownParam);
  for (const uint32_t id : {SR_PARAM_TS_PES_PAYLOAD_LENGTH, SR_PARAM_INDEX_ENABLE}) {
    EXPECT_EQ(parser.SetParamI32(id, 1), kUnknownParam) << id;
  }
  EXPECT_EQ(parser.GetParamPair(SR_PARAM_HEADERS, a, b), kUnknownParam);
  ParserUnit unit;
  // No packet has been put yet, so there is no unit to fetch.
  EXPECT_EQ(parser.GetData(&unit, Parser::kFormatClass), kNotAvailable);
  EXPECT_EQ(parser.PutData(nullptr, 0), kNullArgument);
  EXPECT_EQ(parser.PutData(&unit, 1), kNullArgument);

  // The position stays that of the packet's start; it does not move on by the 13 bytes of the
  // packet.
  EXPECT_EQ(parser.SetParamI64(SR_PARAM_POSITION, 1000), kOk);
  client.Put(T2miPacket(0x00, Hex("01 02 00")));
  uint64_t position = 0;
  EXPECT_EQ(parser.GetParamI64(SR_PARAM_POSITION, position), kOk);
  EXPECT_EQ(position, 1000U);
}

}  // namespace
}  // namespace test
