/*
 * Drives the JPEG XS parser with hand-packed frames and checks the events, parameters and units it
 * gives back. In most tests a ReaderClient feeds the bytes and records the outcome: a time on a
 * Put opens a frame, and the opening of the next frame, or the end of the stream, delivers the one
 * held. Results and errors can therefore surface one Put later than the bytes that caused them.
 * Two tests go around the client, one reading header and codestream directly, the other calling
 * the parser interface.
 */
#include <gtest/gtest.h>

#include "bitstream/jpegxs/jxes_parser.h"
#include "bitstream/readers/reader_registry.h"
#include "bitstream/support/events.h"
#include "bitstream/support/reader_client.h"
#include "frames.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;
using Units = std::vector<ReaderClient::Unit>;

Bytes Picture() { return XsCodestream{}.Pack(); }
// 30 bytes of header and 64 of codestream, 94 in all.
Bytes Frame() { return Join({XsHeader(), Picture()}); }

TEST(JxesParser, GivesTheSameEventsAndFramesUnderAnyChunking) {
  const Bytes field = XsCodestream{.height = 540}.Pack();
  const Bytes fields = Join({field, field});
  const Bytes frames[] = {Frame(), Frame(), Join({XsHeader(0x4200001E), fields})};
  // Runs from single bytes up to 158, the size of the two-field frame, so in the last round every
  // frame arrives in one piece.
  for (size_t chunk_size = 1; chunk_size <= frames[2].size(); ++chunk_size) {
    ReaderClient client(FORMAT_JXES);
    client.Put(Frame());  // Without a time it starts nothing.
    for (int64_t index = 0; index < 3; ++index) {
      int64_t time = index * 40;
      ForEachChunk(frames[index], chunk_size, [&](ByteSpan chunk) {
        // The first chunk takes the time and leaves kNoTime for the rest, because another time
        // would open another frame.
        EXPECT_EQ(client.Put(chunk, std::exchange(time, ReaderClient::kNoTime)), kOk);
      });
    }
    client.End();
    // The second frame repeats the format of the first and so brings no kFormat; the two fields
    // change it. The units hold codestreams only, without the header.
    ASSERT_EQ(client.events, (Events{kFound, kFormat, kData, kData, kFormat, kData})) << chunk_size;
    ASSERT_EQ(client.units, (Units{{Picture(), 0}, {Picture(), 40}, {fields, 80}})) << chunk_size;
  }
}

TEST(JxesParser, AnswersTheFormatWhileItDelivers) {
  const Bytes field = XsCodestream{.height = 540}.Pack();
  // Two fields of 540 lines must report a height of 1080 and the size of both codestreams, 2 * 64
  // = 128 bytes.
  const std::pair<uint32_t, uint32_t> expected[] = {{1, FORMAT_JXES},
                                                    {11, 0},
                                                    {12, 1},
                                                    {257, 1920},
                                                    {258, 1080},
                                                    {259, 16},
                                                    {260, 9},
                                                    {261, 30000},
                                                    {262, 1001},
                                                    {263, 10},
                                                    {264, 10},
                                                    {265, 2},
                                                    {266, 0},
                                                    {267, 1},
                                                    {268, 1},
                                                    {269, 2},
                                                    {270, 0},
                                                    {271, 1},
                                                    {272, 2},
                                                    {274, 0x201},
                                                    {275, 0},
                                                    {279, 0},
                                                    {276, 2 * field.size()}};
  ReaderClient client(FORMAT_JXES);
  // The checks run inside kData, when the second Put delivers the first frame. The client has
  // moved on to position 2000 and time 8 by then, yet the answers must still be 1000 and 7.
  client.on_event = [&](uint32_t event) {
    if (event != kData) return 0;
    for (const auto& [id, value] : expected) EXPECT_EQ(client.I32(id), value) << id;
    EXPECT_EQ(client.I32(273), std::nullopt);
    EXPECT_EQ(client.I64(SR_PARAM_STREAM_BITRATE), 200'000'000U);
    EXPECT_EQ(client.I64(SR_PARAM_UNIT_TIME), 7U);
    EXPECT_EQ(client.I64(SR_PARAM_POSITION), 1000U);
    EXPECT_EQ(client.Object<JxesHeader>(SR_PARAM_JXES_HEADER)->tcod, 0x0A0B0C0DU);
    return 0;
  };
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 1000);
  client.Put(Join({XsHeader(0x8200001E), field, field}), 7);
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 2000);
  client.Put(Frame(), 8);
  // One delivered unit shows that the handler had its kData to check. The second frame stays held,
  // as nothing ends the stream.
  EXPECT_EQ(client.units.size(), 1U);
}

TEST(JxesParser, SamplingComesFromTheHeaderOrElseTheComponents) {
  // With schar at 0 the components decide: 11 throughout gives chroma format 3, 21 gives 2, 22
  // gives 1 and a lone component 0. The first row has the same components as the fifth but gets 3
  // from its header instead of 2.
  const std::tuple<uint16_t, const char*, MediaFormat, int32_t> cases[] = {{0x8091, "0A11 0A21 0A21", 0xC000690A, 3},
                                                                           {0x8073, "0811 0822 0822", 0xC0002888, 1},
                                                                           {0x80B6, "0C11 0C11 0C11", 0xC001E90C, 3},
                                                                           {0, "0A11 0A11 0A11", 0xC000690A, 3},
                                                                           {0, "0A11 0A21 0A21", 0xC000490A, 2},
                                                                           {0, "0811 0822 0822", 0xC0002888, 1},
                                                                           {0, "0811", 0xC0000888, 0}};
  for (const auto& [schar, components, pixel_format, chroma_format] : cases) {
    const Bytes wire = Join({XsHeader(25, schar), XsCodestream{.components = Hex(components)}.Pack()});
    BitstreamContext context = ReadContext(wire);
    JxesHeader header;
    jpegxs::Codestream codestream;
    ASSERT_EQ(header.Read(context) | codestream.Read(context), kOk);
    JxesFormat format;
    format.Update(header, codestream, {});
    EXPECT_EQ(format.video.pixel_format, pixel_format) << components;
    EXPECT_EQ(format.video.chroma_format, chroma_format) << components;
  }
}

TEST(JxesParser, MasteringDisplayFromTheClientChangesTheFormat) {
  ReaderClient client(FORMAT_JXES);
  client.PutAll(Frame(), 100, 0);
  // Writes through this pointer reach the parser's later frames. MaxCLL alone changes nothing
  // while mdm_flag is 0, so the second run has no kFormat; setting the flag brings one in the
  // third.
  auto* descriptor = client.Object<JxsVideoDescriptor>(SR_PARAM_JXES_DESCRIPTOR);
  descriptor->MaxCLL = 1000;
  client.PutAll(Frame(), 100, 1);
  descriptor->mdm_flag = 1;
  client.PutAll(Frame(), 100, 2);
  EXPECT_EQ(client.events, (Events{kFound, kFormat, kData, kFound, kData, kFound, kFormat, kData}));
}

TEST(JxesParser, RecoversFromBadFrames) {
  const LogCapture quiet;
  ReaderClient client(FORMAT_JXES);
  EXPECT_EQ(client.Put(Bytes(29), 1), kOk);  // Too short for a header; the next frame must not inherit it.
  EXPECT_EQ(client.Put(Frame(), 2), kOk);
  // This Put first delivers the frame from time 2. The 30 zero bytes are just enough for a header,
  // so they fail at once, unlike the 29 above.
  EXPECT_EQ(client.Put(Bytes(30), 3), kBadData);
  EXPECT_EQ(client.Put(Join({XsHeader(0x41000019), Picture()}), 4), kOk);  // One field of two.
  // The error belongs to the frame from time 4, and the frame given here is dropped with it. After
  // either kLost, kFound and kFormat are raised again.
  EXPECT_EQ(client.Put(Frame(), 5), kNotEnoughData);
  client.PutAll(Frame(), 100, 6);
  EXPECT_EQ(client.events, (Events{kFound, kFormat, kData, kLost, kFound, kFormat, kLost, kFound, kFormat, kData}));
  EXPECT_EQ(client.units, (Units{{Picture(), 2}, {Picture(), 6}}));
}

TEST(JxesParser, EndlessFrameIsDropped) {
  ReaderClient client(FORMAT_JXES);
  client.Put(Frame(), 0);
  // 94 bytes are held already, so this takes the frame one byte over the limit. There is no
  // kFormat in the events because it waits until the frame is complete.
  EXPECT_EQ(client.Put(Bytes(JxesParser::kMaxFrameSize - Frame().size() + 1)), kBadData);
  EXPECT_EQ(client.events, (Events{kFound, kLost}));
}

TEST(JxesParser, HandlerMayRefuseOrReset) {
  for (const uint32_t when : {kFound, kFormat, kData}) {
    ReaderClient resetting(FORMAT_JXES);
    resetting.on_event = [&](uint32_t event) { return event == when ? resetting.api->Reset(resetting.reader) : 0; };
    EXPECT_EQ(resetting.Put(Frame(), 0) | resetting.Put(Frame(), 1), kOk);
    // A reset during kFound or kFormat discards the frame. During kData the first unit is already
    // out, and the second frame is still held when the test ends.
    EXPECT_EQ(resetting.units.size(), when == kData ? 1U : 0U);

    ReaderClient refusing(FORMAT_JXES);
    refusing.on_event = [&](uint32_t event) { return event == when ? 9 : 0; };
    // A refusal of kFound has no effect. For kFormat and kData the handler's own 9 comes back from
    // Put, at the cost of one kLost.
    EXPECT_EQ(refusing.Put(Frame(), 0) | refusing.Put(Frame(), 1), when == kFound ? kOk : 9);
    EXPECT_EQ(refusing.Count(kLost), when == kFound ? 0U : 1U);
  }
}

TEST(JxesParser, StartFlagBeginsAFrameWithoutATime) {
  const std::unique_ptr<Parser> parser = CreatePrivateDataParser(FORMAT_JXES, nullptr, {});
  const Bytes frame = Frame();
  // With no time set, kUnitStart alone has to open the frame; an untimed Put of the client does
  // not.
  const ParserUnit unit{
      .time = ParserSettings().no_time, .data = frame.data(), .size = frame.size(), .flags = ParserUnit::kUnitStart};
  EXPECT_EQ(parser->PutData(&unit, 0) | parser->Flush(), kOk);
  uint32_t width = 0;
  parser->GetParamI32(SR_PARAM_VIDEO_WIDTH, width);
  EXPECT_EQ(width, 1920U);
}

}  // namespace
}  // namespace test
