/*
 * Checks the transport packet class on hand-made bytes: parsing, refusals, the guess at what
 * begins in a payload, and a header sized to leave room for a given payload. Two tests set one
 * path against another: Read against the base class's syntax function on random packets, and
 * SetPayloadSize against a fresh read of the header it wrote.
 */
#include "bitstream/mpeg2s/packets/transport_packet.h"

#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::Hex;

test::Bytes Padded(test::Bytes bytes) {
  bytes.resize(kTransportPacketSize, 0xFF);
  return bytes;
}

TEST(TransportPacket, Layouts) {
  test::ExpectWire<TransportPacket>("47 B234 9A",
                                    "transport_error_indicator=1 payload_unit_start_indicator=0 transport_priority=1 "
                                    "PID=0x1234 transport_scrambling_control=2 adaptation_field_control=1 "
                                    "continuity_counter=10 adaptation_field_length=-");
  test::ExpectWire<TransportPacket>("47 0100 30 00", "adaptation_field_length=0");
  // The 33-bit base is 00000001 plus the top bit of 7E, which gives 2; the 9-bit extension is 1.
  // PCR = 2 * 300 + 1 = 601.
  test::ExpectWire<TransportPacket>(Padded(Hex("47 0100 20 B7 10 00000001 7E01")), "PCR=601");
}

TEST(TransportPacket, Checks) {
  ExpectRefused<TransportPacket>(Padded(Hex("48 0100 10")), "sync_byte(72) == 0x47(71)");
  // Without a payload the field must fill the packet, 4 + 1 + 183 = 188. With one, 182 is the
  // limit, which leaves a single payload byte.
  ExpectRefused<TransportPacket>(Padded(Hex("47 0100 20 B6 00")), "adaptation_field_length(182) == 183(183)");
  ExpectRefused<TransportPacket>(Padded(Hex("47 0100 30 B7 00")), "adaptation_field_length(183) <= 182(182)");
  ExpectRefused<TransportPacket>("47 0100 20", "", kNotEnoughData);
}

TEST(TransportPacket, GuessesWhatStartsInThePayload) {
  const struct {
    test::Bytes wire;
    PayloadKind kind;
    size_t size;
    // A section starts at 1 + pointer within the payload: pointer 182 hits the last of 184 bytes,
    // 183 falls behind it and gives kNone.
    size_t pointer;
  } kCases[] = {
      {Padded(Hex("47 4100 10 000001")), PayloadKind::kPes, 184, 0},
      {Padded(Hex("47 4000 10 0000")), PayloadKind::kSection, 184, 0},
      {Padded(Hex("47 4100 10 B6")), PayloadKind::kSection, 184, 182},
      {Padded(Hex("47 4100 10 B7")), PayloadKind::kNone, 184, 183},
      {Padded(Hex("47 4100 90 05")), PayloadKind::kNone, 184, 0},
      {Padded(Hex("47 0100 10 05")), PayloadKind::kNone, 184, 0},
      {Padded(Hex("47 4100 00 05")), PayloadKind::kNone, 0, 0},
      {Padded(Hex("47 4100 30 B6 00")), PayloadKind::kNone, 1, 255},
      {Hex("47 4100 10 00"), PayloadKind::kPes, 1, 0},
      {Hex("47 4100 10"), PayloadKind::kNone, 0, 0},
  };
  // Shared by the cases, so a value left from an earlier one shows up: pointer 255 has to become 0
  // in the next.
  TransportPacket packet;
  for (const auto& c : kCases) {
    SCOPED_TRACE(test::ToHex(c.wire));
    ASSERT_EQ(test::ReadInto(packet, c.wire), kOk);
    EXPECT_EQ(packet.payload_kind, c.kind);
    EXPECT_EQ(packet.payload_size, c.size);
    EXPECT_EQ(packet.pointer_field, c.pointer);
  }
}

TEST(TransportPacket, TheShortcutAgreesWithTheSyntaxFunction) {
  const test::LogCapture quiet;
  TransportPacket packet;
  TransportPacket reference;
  uint32_t seed = 0;
  for (const uint8_t length : {0, 1, 6, 7, 40, 182, 183, 184}) {
    for (unsigned control_and_flags = 0; control_and_flags < 4 * 256; ++control_and_flags) {
      test::Bytes wire = test::RandomBytes(kTransportPacketSize, ++seed);
      wire[0] = kSyncByte;
      // The low two bits of the counter become adaptation_field_control and the other eight the
      // flags byte, so 1023 gives control 3 and flags 0xFF.
      wire[3] = static_cast<uint8_t>((wire[3] & 0xCF) | control_and_flags % 4 << 4);
      wire[4] = length;
      wire[5] = static_cast<uint8_t>(control_and_flags / 4);
      BitstreamContext context = ReadContext(wire);
      BitstreamContext reference_context = context;
      // The qualified call bypasses the override. Refused packets count too: result, fields and
      // cursor must agree.
      ASSERT_EQ(packet.Read(context), reference.SyntaxObject::Read(reference_context)) << test::ToHex(wire);
      ASSERT_TRUE(packet == reference && context.cursor == reference_context.cursor) << test::ToHex(wire);
    }
  }
}

TEST(TransportPacket, SetPayloadSizeAlwaysFillsThePacket) {
  TransportPacket packet;
  for (size_t size = 0; size < 190; ++size) {
    for (const std::optional<uint64_t> pcr : {std::optional<uint64_t>(size), {}}) {
      SCOPED_TRACE(size);
      const size_t taken = packet.SetPayloadSize(size, pcr);
      // A PCR costs 12 header bytes, 4 + length + flags + 6, hence 188 - 12 = 176.
      EXPECT_EQ(taken, std::min<size_t>(size, pcr ? 176 : 184));
      const test::Bytes header = test::Written(packet);
      ASSERT_EQ(header.size() + taken, kTransportPacketSize);
      const auto copy = test::ReadAs<TransportPacket>(Padded(header));
      EXPECT_EQ(copy.payload_size, taken);
      EXPECT_EQ(copy.adaptation_field.PCR_flag, pcr.has_value());
      EXPECT_EQ(copy.adaptation_field.PCR, pcr.value_or(0));
    }
  }
}

TEST(TransportPacket, OnlyAPayloadStepsTheCounter) {
  // 0F means no payload and counter 15; with a payload the four bits wrap to 0.
  auto packet = test::ReadAs<TransportPacket>("47 0100 0F");
  EXPECT_EQ(packet.NextContinuityCounter(), 15);
  packet.SetPayloadSize(1);
  EXPECT_EQ(packet.NextContinuityCounter(), 0);
}

}  // namespace
}  // namespace bitstream
