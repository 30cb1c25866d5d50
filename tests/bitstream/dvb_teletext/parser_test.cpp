/*
 * Checks how pieces of PES payload are joined into whole teletext packets and handed out, either
 * as they came or as the text of decoded pages. ReaderClient goes through the reader interface
 * without a packet length, while Feeder calls the parser directly and can announce the length
 * first. With a length, a packet is delivered once it is complete; without one, it waits for the
 * next start or for the end. The tests compare the sequence of events as well as the units and
 * their times.
 */
#include <gtest/gtest.h>

#include "bitstream/dvb_teletext/teletext_parser.h"
#include "bitstream/readers/reader_registry.h"
#include "bitstream/support/events.h"
#include "bitstream/support/reader_client.h"
#include "support/transport.h"
#include "teletext_units.h"

namespace test {
namespace {

using namespace bitstream;
using Units = std::vector<ReaderClient::Unit>;

constexpr int64_t kNoTime = ReaderClient::kNoTime;

const TeletextUnits m1(1);
const Bytes kFirst = DataField({m1.Header(0x88, {.subtitle = true}), m1.Row(20, "first")});
const Bytes kSecond = DataField({m1.Header(0x88, {.erase = true, .subtitle = true}), m1.Row(21, "second")});

/// Drives the parser as the transport-stream reader does: each unit's packet length announced before it.
class Feeder : public Parser::Handler {
 public:
  Feeder() : parser(CreatePrivateDataParser(FORMAT_DVB_TTX, this, {})) {}

  Result Put(ByteSpan bytes, bool start, std::optional<uint32_t> length, int64_t time = ParserSettings{}.no_time) {
    // Has to come before PutData, which relies on it to know where the packet ends. Without a
    // value, the length set last is left as it is.
    if (length) parser->SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, *length);
    const ParserUnit unit{.time = time, .data = bytes.data(), .size = bytes.size(), .flags = start};
    return parser->PutData(&unit, 0);
  }
  /// A whole PES packet in pieces of `piece` bytes.
  void Packet(ByteSpan bytes, size_t piece, int64_t time = 0) {
    // `piece` must not be 0, or the loop would not end. Only the first piece has the start flag
    // and the time: 93 bytes in pieces of 40 go in as 40, 40 and 13.
    for (size_t at = 0; at < bytes.size(); at += piece) {
      Put(bytes.subspan(at, std::min(piece, bytes.size() - at)), at == 0, bytes.size(), at == 0 ? time : INT64_MAX);
    }
  }

  int32_t OnEvent(Parser* source, uint32_t event, uint32_t value) override {
    EXPECT_EQ(source, parser.get());
    EXPECT_EQ(value, Parser::kFormatClass);
    events.push_back(event);
    ParserUnit unit;
    // The unit is fetched while its event is being handled, and its bytes are copied, so the test
    // does not depend on how long the parser keeps its buffer.
    if (event == kData && source->GetData(&unit, value) == kOk) {
      units.push_back({Bytes(unit.data, unit.data + unit.size), unit.time});
    }
    // Runs last, so that a test's own hook finds the event and its unit already recorded.
    return on_event ? on_event(event) : 0;
  }

  std::unique_ptr<Parser> parser;
  std::function<int32_t(uint32_t)> on_event;
  Events events;
  Units units;
};

TEST(DvbTeletextParser, WithoutALengthAPacketEndsWhereTheNextBeginsOrAtTheEnd) {
  ReaderClient client(FORMAT_DVB_TTX);
  // The time marks the start of a packet. The remaining bytes come without one and continue it,
  // and nothing is delivered until kSecond starts.
  EXPECT_EQ(client.Put(Bytes(kFirst.begin(), kFirst.begin() + 50), 10), kOk);
  EXPECT_EQ(client.Put(Bytes(kFirst.begin() + 50, kFirst.end())), kNotEnoughData);
  EXPECT_EQ(client.Put(kSecond, 20), kOk);
  EXPECT_EQ(client.units, (Units{{kFirst, 10}}));
  EXPECT_EQ(client.End(), kOk);
  EXPECT_EQ(client.units, (Units{{kFirst, 10}, {kSecond, 20}}));
  EXPECT_EQ(client.events, (Events{kFound, kData, kData}));

  // Reset drops the packet begun last, and untimed bytes start nothing.
  client.Put(kFirst, 30);
  client.api->Reset(client.reader);
  // These bytes neither start a packet nor join the dropped one, so End has nothing to hand out.
  client.Put(kSecond);
  client.End();
  EXPECT_EQ(client.units.size(), 2u);
}

TEST(DvbTeletextParser, WithALengthEachPacketIsReadAsSoonAsItIsWhole) {
  Feeder feeder;
  feeder.Packet(kFirst, 40, 100);
  EXPECT_EQ(feeder.units, (Units{{kFirst, 100}}));
  // A packet cut short is lost when the next begins; packets of one piece go on being read after it.
  feeder.Put(ByteSpan(kSecond).first(60), true, kSecond.size(), 200);
  feeder.Packet(kSecond, kSecond.size(), 300);
  feeder.Packet(kFirst, kFirst.size(), 400);
  EXPECT_EQ(feeder.events, (Events{kFound, kData, kLost, kFound, kData, kData}));
  EXPECT_EQ(feeder.units, (Units{{kFirst, 100}, {kSecond, 300}, {kFirst, 400}}));
  // Complete packets are not held back, so there is nothing left to flush.
  feeder.parser->Flush();
  EXPECT_EQ(feeder.units.size(), 3u);
}

TEST(DvbTeletextParser, IgnoresBytesBehindTheEndOfAPacket) {
  Feeder feeder;
  feeder.Packet(kFirst, kFirst.size(), 1);
  // Without a start flag the bytes are neither added to the finished packet nor reported as a
  // loss.
  EXPECT_EQ(feeder.Put(kSecond, false, std::nullopt), kNotEnoughData);  // Past the length that the packet had.
  feeder.Packet(kFirst, kFirst.size(), 2);
  feeder.parser->Flush();
  EXPECT_EQ(feeder.units, (Units{{kFirst, 1}, {kFirst, 2}}));
  EXPECT_EQ(feeder.events, (Events{kFound, kData, kData}));
}

TEST(DvbTeletextParser, DropsAPacketThatGrowsBeyondAnyPesPacket) {
  ReaderClient client(FORMAT_DVB_TTX);
  client.Put(kFirst, 0);
  const Bytes block(4096, 0x55);
  // 20 * 4096 = 81920 bytes, more than the 65535 that the 16-bit length of a PES packet can state.
  // The packet is given up with a single kLost.
  for (int i = 0; i < 20; ++i) client.Put(block);
  EXPECT_EQ(client.events, (Events{kFound, kLost}));
  client.Put(kSecond, 1);
  client.End();
  EXPECT_EQ(client.units, (Units{{kSecond, 1}}));

  // A whole packet without data units is passed over, not kept: the bytes behind it belong to no packet, and
  // the next packet is read without a loss.
  Feeder feeder;
  // Identifier 0x20 carries no data units, so this complete packet raises no event, not even
  // kFound.
  const Bytes subtitles = {0x20, 0x00, 0x0F};
  feeder.Packet(subtitles, 3);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(feeder.Put(block, false, std::nullopt), kNotEnoughData);
  feeder.Packet(kFirst, kFirst.size(), 5);
  EXPECT_EQ(feeder.events, (Events{kFound, kData}));
  EXPECT_EQ(feeder.units, (Units{{kFirst, 5}}));
}

TEST(DvbTeletextParser, InTextModeOffersEachPageThatTheDecoderHandsOut) {
  ReaderClient client(FORMAT_DVB_TTX);
  // A refused format leaves the earlier one in force, as the next line shows.
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_DVB_SUB), kUnknownParam);
  EXPECT_EQ(client.I32(SR_PARAM_OUTPUT_FORMAT), FORMAT_DVB_TTX);
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8), kOk);
  EXPECT_EQ(client.I32(SR_PARAM_OUTPUT_FORMAT), FORMAT_UTF8);
  // The input format does not follow the output format.
  EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_DVB_TTX);
  EXPECT_EQ(client.I32(SR_PARAM_HRD_CBR), 1u);
  EXPECT_EQ(client.I32(SR_PARAM_PID), 0u);

  std::vector<std::string> pages;
  client.on_event = [&](uint32_t event) {
    // One packet can give several pages, so the page has to be read during its own event.
    if (event == kData) pages.push_back(client.Object<TeletextPage>(SR_PARAM_HEADERS)->text);
    return 0;
  };
  client.Put(kFirst, 5);
  client.Put(kSecond, 6);
  client.End();
  // The erase hands out the first page twice more: with its text, and cleared.
  EXPECT_EQ(pages, (std::vector<std::string>{"first", "first", "", "second"}));
  // A unit has the time of the packet that caused it, so the repeated first page comes at 6, not
  // 5. The cleared page arrives as an empty unit, which tells the receiver that the text is gone.
  EXPECT_EQ(client.units, (Units{{Ascii("first"), 5}, {Ascii("first"), 6}, {{}, 6}, {Ascii("second"), 6}}));

  ParserUnit unit;
  const auto parser = CreatePrivateDataParser(FORMAT_DVB_TTX, nullptr, {});
  // Nothing has been offered yet, hence kNotAvailable. An id that is not the format class fails
  // differently.
  EXPECT_EQ(parser->GetData(&unit, Parser::kFormatClass), kNotAvailable);
  EXPECT_EQ(parser->GetData(&unit, 0x3FFFFFFF), kNullArgument);
  EXPECT_EQ(parser->PutData(nullptr, 0), kNullArgument);
}

TEST(DvbTeletextParser, TheTeletextDescriptorChoosesThePageAndOutlastsTheOtherDescriptors) {
  const TeletextUnits m8(0);
  const Bytes page = DataField({m8.Header(0x77), m8.Row(2, "#3"), m8.Header(0x78)});  // Not marked as subtitles.
  // The choice of page has to hold whether the descriptor comes before the switch to text mode or
  // after it.
  for (const bool before : {true, false}) {
    ReaderClient client(FORMAT_DVB_TTX);
    const auto give = [&](const Bytes& descriptor) {
      return client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, ToParam(descriptor.data()),
                                      descriptor.size());
    };
    if (!before) client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8);
    // 0x10 has type 2 in its upper five bits and magazine 0, spoken as 8, in the lower three; 0x77
    // is the page within it.
    EXPECT_EQ(give(Descriptor(0x56, Hex("656E67 10 77"))), kOk);  // "eng", subtitles on page 877
    EXPECT_EQ(give(Descriptor(0x45, Hex("01 02 F5 D5"))), kOk);
    // The last descriptor claims 5 bytes and has 1. Neither its failure nor the empty one below
    // undoes the page chosen above.
    EXPECT_EQ(give(Descriptor(0x45, Hex("01 05 F5"))), kBadData);
    EXPECT_EQ(give({}), kNullArgument);
    if (before) client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8);
    client.Put(page, 0);
    client.End();
    EXPECT_EQ(client.units, (Units{{Ascii("£3"), 0}, {Ascii("£3"), 0}})) << before;
  }
}

TEST(DvbTeletextParser, SurvivesAHandlerThatSwitchesTheFormatWhileAPageIsOffered) {
  for (const MediaFormat format : {FORMAT_UTF8, FORMAT_DVB_TTX}) {
    ReaderClient client(FORMAT_DVB_TTX);
    client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8);
    client.on_event = [&](uint32_t event) {
      // The call comes from within the event, so it enters the parser again while that is still
      // handing out a page.
      if (event == kData) client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, format);
      return 0;
    };
    client.Put(kFirst, 0);
    client.Put(kSecond, 1);  // Would hand out three pages.
    client.End();
    EXPECT_EQ(client.units.front(), (ReaderClient::Unit{Ascii("first"), 0}));
    // Undisturbed, kFirst would give one page and kSecond three. With the switch two units arrive
    // in total, even when the format set is the one already in use.
    EXPECT_EQ(client.units.size(), 2u) << format;
  }
}

}  // namespace
}  // namespace test
