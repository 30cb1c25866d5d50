/*
 * Checks the ANC data packets of SMPTE ST 2038, first as a wire structure and then as a stream cut
 * into units. The packet tests compare fields and bytes. In the parser tests a Put with a time
 * begins a unit and one without continues it; the next time, a flush or an announced length
 * completes it and has it delivered. The clients record the events and units they are handed, so
 * that whole sequences can be compared. The last test takes the same path through the reader's
 * function table.
 */
#include <gtest/gtest.h>

#include "bitstream/ancillary_data/st2038_packet.h"
#include "bitstream/ancillary_data/st2038_parser.h"
#include "bitstream/support/events.h"
#include "bitstream/support/parser_client.h"
#include "bitstream/support/reader_client.h"
#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;
using Units = std::vector<ParserClient::Unit>;
using Data = ST2038DataPacket::Data;

/// The worked example of an ANC data packet: line 9, DID 0x161, SDID 0x101, two words.
const char* const kExample = "00 02 40 01 61 40 50 28 01 01 99 7F";

// The fields of one packet, packed as given. Count and checksum are not derived from the words, so
// a test can make them disagree.
struct Anc {
  uint8_t c_not_y = 0;
  uint16_t line = 9;
  uint16_t offset = 0;
  uint16_t did = 0x161;
  uint16_t sdid = 0x101;
  uint16_t count = 0;
  std::vector<uint16_t> words;
  uint16_t checksum = 0;

  Bytes Pack() const {
    BitPacker packer;
    packer.Bits(6, 0).Bits(1, c_not_y).Bits(11, line).Bits(12, offset).Bits(10, did).Bits(10, sdid).Bits(10, count);
    for (const uint16_t word : words) packer.Bits(10, word);
    packer.Bits(10, checksum);
    // Fills the last byte with ones. The worked example has 60 bits before its words, 20 of words
    // and 10 of checksum, 90 in all; -90 & 7 is 6, which makes 96 bits or 12 bytes. A packet that
    // ends on a byte boundary gets none.
    return packer.Ones(-packer.bit_count() & 7).bytes();
  }
};

TEST(St2038Packet, ReadsTheWorkedExample) {
  // The fields from DID to the last word sum to 0x665. The low nine bits are 0x065, and bit 9 is
  // the inverse of bit 8, which gives the checksum 0x265.
  ExpectWire<Data>(kExample,
                   "prefix=0 c_not_y_channel_flag=0 line_number=9 horizontal_offset=0 DID=0x161 SDID=0x101 "
                   "data_count=0x102 user_data_word=[0x200,0x101] checksum_word=0x265");
  // Measure gives the count its parity bits back.
  Data built = ReadAs<Data>(kExample);
  built.data_count = 2;
  built.checksum_word = 0;
  EXPECT_EQ(ToHex(Written(built)), ToHex(Hex(kExample)));
}

TEST(St2038Packet, MeasureSetsTheCountWithItsParity) {
  // Bit 8 makes the number of ones in the low nine bits even, and bit 9 is its inverse: 1 has one
  // set bit and becomes 0x101, 3 has two and becomes 0x203.
  const std::pair<size_t, uint16_t> cases[] = {{0, 0x200}, {1, 0x101},    {2, 0x102},
                                               {3, 0x203}, {0x80, 0x180}, {0xFF, 0x2FF}};
  for (const auto& [words, data_count] : cases) {
    Data data;
    data.DID = 0x241;
    data.user_data_word.assign(words, 0x155);
    const Bytes written = Written(data);
    // Written fills in the count in data itself, so this check and the comparison below have to
    // follow it.
    EXPECT_EQ(data.data_count, data_count) << words;
    const Data read = ReadAs<Data>(written);
    EXPECT_EQ(read.user_data_word.size(), words);
    EXPECT_EQ(read, data);
  }
  // The count proper has eight bits, so 255 words are the most.
  Data too_long;
  too_long.user_data_word.resize(256);
  EXPECT_EQ(MeasureResult(too_long), kBadData);
}

TEST(St2038Packet, ReadsAPayloadUpToItsStuffing) {
  // Without words the count is 0x200, and 0x241 + 0x105 + 0x200 = 0x546 leads to the checksum
  // 0x146.
  const Bytes second =
      Anc{.c_not_y = 1, .line = 10, .offset = 0x10, .did = 0x241, .sdid = 0x105, .count = 0x200, .checksum = 0x146}
          .Pack();
  ExpectWire<ST2038DataPacket>(Join({Hex(kExample), second, Hex("FF FF FF")}),
                               "ANC_data_packets.#=2 ANC_data_packets.0.DID=0x161 ANC_data_packets.1.line_number=10 "
                               "ANC_data_packets.1.c_not_y_channel_flag=1 ANC_data_packets.1.user_data_word=[]",
                               {.rewritten = Join({Hex(kExample), second}), .open_ended = true});
  EXPECT_TRUE(ReadAs<ST2038DataPacket>("FF FF").ANC_data_packets.empty());
  EXPECT_TRUE(ReadAs<ST2038DataPacket>("").ANC_data_packets.empty());

  // Bit 8 of the count does not count.
  Data ten;
  ten.user_data_word.assign(10, 0x101);
  ten.DID = 0x161;
  ten.SDID = 0x101;
  // Ten has two set bits, so its proper count is 0x20A. If bit 8 were taken as part of the number,
  // 0x10A would ask for 266 words.
  ten.data_count = 0x10A;
  // Calculated last because it covers the fields above. The checksum then fits the odd count and
  // cannot be a reason to refuse the packet.
  ten.checksum_word = ten.CalcChecksum();
  const Anc packed{.count = 0x10A, .words = ten.user_data_word, .checksum = ten.checksum_word};
  EXPECT_EQ(ReadAs<Data>(packed.Pack()).user_data_word.size(), 10U);
}

TEST(St2038Packet, RefusesWhatBreaksItsRules) {
  Bytes bad_suffix = Hex(kExample);
  // Clears one of the six ones that fill the last byte and leaves the checksum bits alone.
  bad_suffix.back() = 0x7D;
  ExpectRefused<Data>("04 02 40 01 61 40 50 28 01 01 99 7F", "prefix(1) == 0b000000(0)");
  // 0x365 differs from the right 0x265 in bit 8 alone, so the comparison has to take in more than
  // the low eight bits.
  ExpectRefused<Data>(Anc{.count = 0x102, .words = {0x200, 0x101}, .checksum = 0x365}.Pack(),
                      "checksum_word(869) == CalcChecksum()(613)");
  ExpectRefused<Data>(bad_suffix, "suffix(0) == 1(1)");
  ExpectRefused<ST2038DataPacket>(Join({Hex(kExample), Hex("FF 00")}), "stuffing_byte(0) == 0b11111111(255)");
  // Stuffing runs to the end once it has begun: a good packet behind it is refused at its first
  // byte, 0x00.
  ExpectRefused<ST2038DataPacket>(Join({Hex(kExample), Hex("FF"), Hex(kExample)}),
                                  "stuffing_byte(0) == 0b11111111(255)");
  // These 72 bits end two bits into the second word, which starts at bit 70.
  ExpectRefused<Data>("00 02 40 01 61 40 50 28 01", "", kNotEnoughData);
}

TEST(St2038Packet, KnowsTheSecondFieldsBlanking) {
  // The range is 561 to 583 with both ends included.
  for (const auto& [line, inside] : {std::pair{560, false}, {561, true}, {583, true}, {584, false}}) {
    Data data;
    data.line_number = static_cast<uint16_t>(line);
    EXPECT_EQ(data.InSecondFieldBlanking(), inside) << line;
  }
}

// Returns a new buffer each time. A span over the result is good until the end of the full
// expression, so it must not be kept in a variable.
Bytes Payload() { return Join({Hex(kExample), Hex("FF FF")}); }

TEST(St2038Parser, DeliversEachPesPacketWhenTheNextBegins) {
  ParserClient client(FORMAT_ST2038);
  EXPECT_EQ(client.Put(Payload()), kOk);  // Before any time: dropped.
  for (int64_t time : {10, 20, 30}) {
    EXPECT_EQ(client.Put(ByteSpan(Payload()).first(5), time), kOk);
    EXPECT_EQ(client.Put(ByteSpan(Payload()).subspan(5)), kOk);
  }
  // The third unit is still open, as no later time has closed it; the flush below delivers it.
  EXPECT_EQ(client.events, (Events{kFound, kData, kData}));
  client.parser->Flush();
  EXPECT_EQ(client.units, (Units{{Payload(), 10}, {Payload(), 20}, {Payload(), 30}}));

  // A flush that finds nothing to finish leaves the stream found.
  client.events.clear();
  // The flush above delivered a unit, and the next one is announced with kFound again. The flush
  // after time 40 has nothing to deliver, so time 50 brings no second kFound.
  client.parser->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, static_cast<uint32_t>(Payload().size()));
  client.Put(Payload(), 40);
  client.parser->Flush();
  client.Put(Payload(), 50);
  client.parser->Flush();
  EXPECT_EQ(client.events, (Events{kFound, kData, kData}));
}

TEST(St2038Parser, DeliversAsSoonAsTheAnnouncedLengthIsThere) {
  // The last piece is shorter than a PES header: it must not be waited for.
  const Bytes payload = Join({Hex(kExample), Bytes(180, 0xFF)});
  ParserClient client(FORMAT_ST2038);
  // The payload has 12 + 180 = 192 bytes, so a first piece of 184 leaves 8.
  for (const int64_t time : {1, 2}) {
    client.parser->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, static_cast<uint32_t>(payload.size()));
    client.Put(ByteSpan(payload).first(184), time);
    EXPECT_EQ(client.units.size(), static_cast<size_t>(time - 1));
    // An announced length goes with the next Put alone, so it is given again for the second piece.
    // Without this the unit would wait for the next time or a flush.
    client.parser->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, static_cast<uint32_t>(payload.size()));
    client.Put(ByteSpan(payload).subspan(184));
    EXPECT_EQ(client.units.size(), static_cast<size_t>(time));
  }
  // A PES packet without a length does not take the last one's.
  client.Put(ByteSpan(payload).first(184), 3);
  client.Put(ByteSpan(payload).subspan(184));
  EXPECT_EQ(client.units.size(), 2U);
  // Nor does a unit take the length announced before the one ahead of it.
  client.parser->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, static_cast<uint32_t>(payload.size()));
  // The new time closes the unit of time 3, which is the third one counted below. The length went
  // with this piece, so the last 8 bytes come without one and unit 4 waits for the flush.
  client.Put(ByteSpan(payload).first(184), 4);
  client.Put(ByteSpan(payload).subspan(184));
  EXPECT_EQ(client.units.size(), 3U);
  client.parser->Flush();
  EXPECT_EQ(client.units, (Units{{payload, 1}, {payload, 2}, {payload, 3}, {payload, 4}}));

  // A length announced before a unit that is dropped, as one before the first time is, goes with it.
  client.parser->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, 184);
  client.Put(ByteSpan(payload).first(184));
  // If the 184 announced for the dropped piece were still in force, this unit would go out here, 8
  // bytes short.
  client.Put(ByteSpan(payload).first(184), 5);
  client.Put(ByteSpan(payload).subspan(184));
  client.parser->Flush();
  EXPECT_EQ(client.units.back(), (ParserClient::Unit{payload, 5}));
}

TEST(St2038Parser, ABadPacketCostsOnlyItself) {
  const LogCapture quiet;
  ParserClient client(FORMAT_ST2038);
  EXPECT_EQ(client.Put(Hex("04 00"), 1), kOk);
  // The result belongs to the unit before: its prefix is not zero, which shows when this Put
  // closes it. The payload given here is kept all the same and delivered by the next Put.
  EXPECT_EQ(client.Put(Payload(), 2), kBadData);
  EXPECT_EQ(client.Put(Payload(), 3), kOk);
  EXPECT_EQ(client.events, (Events{kFound, kLost, kFound, kData}));
  EXPECT_EQ(client.units, (Units{{Payload(), 2}}));
}

TEST(St2038Parser, APacketWithoutEndIsCut) {
  ParserClient client(FORMAT_ST2038);
  // Four quarters reach the limit exactly, and one byte more breaks it. All bytes are 0xFF, which
  // would read as stuffing, so size is the one thing wrong.
  const Bytes block(ST2038Parser::kMaxPayloadSize / 4, 0xFF);
  EXPECT_EQ(client.Put(block, 1), kOk);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Put(block), kOk);
  EXPECT_EQ(client.Put(Hex("FF")), kBadData);
  EXPECT_EQ(client.Put(Payload(), 2), kOk);
  client.parser->Flush();
  EXPECT_EQ(client.events, (Events{kFound, kLost, kFound, kData}));
}

TEST(St2038Parser, OffersTheParsedPacketDuringTheEvent) {
  ParserClient client(FORMAT_ST2038);
  Parser& parser = *client.parser;
  uint64_t address = 0, count = 0;
  client.on_event = [&](uint32_t event) {
    if (event != kData) return 0;
    EXPECT_EQ(parser.GetParamPair(SR_PARAM_HEADERS, address, count), kOk);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(FromParam<ST2038DataPacket>(address)->ANC_data_packets.at(0).DID, 0x161);
    uint64_t position = 0;
    EXPECT_EQ(parser.GetParamI64(SR_PARAM_POSITION, position), kOk);
    // The event for the first unit is raised inside the second Put, when 900 has already been set.
    // The position has to be the 500 that was set before the unit began.
    EXPECT_EQ(position, 500U);
    return 0;
  };
  parser.SetParamI64(SR_PARAM_POSITION, 500);
  client.Put(Payload(), 1);
  parser.SetParamI64(SR_PARAM_POSITION, 900);
  client.Put(Payload(), 2);
  EXPECT_EQ(client.Count(kData), 1U);

  ParserUnit unit;
  // The parsed packet is on offer during the event alone, so the address stored by the handler
  // must not be used from here on.
  EXPECT_EQ(parser.GetParamPair(SR_PARAM_HEADERS, address, count), kNotAvailable);
  EXPECT_EQ(parser.GetData(&unit, Parser::kFormatClass), kNotAvailable);
  EXPECT_EQ(parser.GetData(&unit, 0x3FFFFFFF), kNullArgument);
  uint32_t value = 0;
  EXPECT_EQ(parser.GetParamI32(SR_PARAM_FORMAT, value), kOk);
  EXPECT_EQ(value, FORMAT_ST2038);
  EXPECT_EQ(parser.GetParamI32(SR_PARAM_PID, value), kOk);
  EXPECT_EQ(value, 0U);
}

TEST(St2038Parser, HandlerMayRefuseOrReset) {
  ParserClient resetting(FORMAT_ST2038);
  // Resetting from inside the event drops the unit that is just beginning, so the flush finds
  // nothing to deliver.
  resetting.on_event = [&](uint32_t event) { return event == kFound ? resetting.parser->Reset() : 0; };
  resetting.Put(Payload(), 1);
  resetting.parser->Flush();
  EXPECT_TRUE(resetting.units.empty());

  ParserClient refusing(FORMAT_ST2038);
  refusing.on_event = [](uint32_t event) { return event == kData ? 9 : 0; };
  refusing.Put(Payload(), 1);
  // The handler's own value comes back from Put. A refused kData also counts as a loss, and the
  // unit that begins in this same call is then found anew.
  EXPECT_EQ(refusing.Put(Payload(), 2), 9U);
  EXPECT_EQ(refusing.events, (Events{kFound, kData, kLost, kFound}));
}

TEST(St2038Reader, OffersTheParserThroughTheReaderTable) {
  constexpr int64_t kSecond = 1'000'000'000;  // The table counts nanoseconds.
  ReaderClient client(FORMAT_ST2038);
  std::vector<uint16_t> lines;
  client.on_event = [&](uint32_t event) {
    const auto* parsed = client.Object<ST2038DataPacket>(SR_PARAM_HEADERS);
    // The parsed object has to be there during kData and absent during any other event.
    EXPECT_EQ(parsed != nullptr, event == kData) << event;
    if (parsed) lines.push_back(parsed->ANC_data_packets.at(0).line_number);
    return 0;
  };
  EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_ST2038);
  EXPECT_EQ(client.Put(Payload(), kSecond), kOk);
  EXPECT_EQ(client.Put(Payload(), 2 * kSecond), kOk);
  // A length announced through the table delivers at once.
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_TS_PES_PAYLOAD_LENGTH,
                                    static_cast<uint32_t>(Payload().size() + 12)),
            kOk);
  // 12 + 14 = 26 bytes, the length just announced, so this one call delivers both the unit of
  // second 2 and its own.
  EXPECT_EQ(client.Put(Join({Hex(kExample), Payload()}), 3 * kSecond), kOk);
  EXPECT_EQ(client.units.size(), 3U);
  // No unit is open any more, so the end adds no event.
  EXPECT_EQ(client.End(), kOk);
  EXPECT_EQ(client.events, (Events{kFound, kData, kData, kData}));
  EXPECT_EQ(client.units,
            (std::vector<ReaderClient::Unit>{
                {Payload(), kSecond}, {Payload(), 2 * kSecond}, {Join({Hex(kExample), Payload()}), 3 * kSecond}}));
  EXPECT_EQ(lines, (std::vector<uint16_t>{9, 9, 9}));
  const StreamReaderChunk* chunk = nullptr;
  EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);

  // Without a callback the parser parses, and nothing is offered.
  const StreamReaderApi& api = *client.api;
  StreamReader* silent = api.Create(nullptr, nullptr, ReaderClient::kNoTime);
  const Bytes payload = Payload();
  // The chunk holds a bare pointer, which is why the payload is kept in a variable that outlives
  // both calls.
  const StreamReaderChunk input{payload.data(), payload.size(), 5};
  EXPECT_EQ(api.PutData(silent, &input), kOk);
  EXPECT_EQ(api.PutData(silent, &input), kOk);
  EXPECT_EQ(api.GetData(silent, &chunk), kNotAvailable);
  EXPECT_EQ(api.PutData(silent, nullptr), kOk);
  api.Destroy(silent);
}

}  // namespace
}  // namespace test
