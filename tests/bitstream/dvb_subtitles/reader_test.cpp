/*
 * Feeds hand-built DVB subtitle data fields to the stream reader and checks the events, units and
 * parameters that come back. A ReaderClient records what the reader reports. Without an output
 * format the reader gives out the collected data fields, so a unit is compared with the bytes
 * sent; with one set, as PictureClient does, a unit is a rendered picture and single pixels are
 * checked. Either way a time opens a display set, and data without a time belong to the one
 * already open.
 */
#include <gtest/gtest.h>

#include "bitstream/readers/dvb_sub_reader.h"
#include "bitstream/readers/ts/ts_reader_api.h"
#include "bitstream/support/events.h"
#include "bitstream/support/reader_client.h"
#include "subtitles.h"
#include "support/log_capture.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace bitstream;
using Units = std::vector<ReaderClient::Unit>;

const Bytes kPage = PageComposition(2, {{1, 4, 2}});
const Bytes kRegion = RegionComposition{.id = 1, .width = 4, .height = 2, .depth = 1, .objects = {{9, 0, 0}}}.Pack();
// Entry 1 has luma 200 and transparency 0 for 2-bit pixels; the 35 and 214 expected further down
// are worked out from this 200.
const Bytes kClut = ClutDefinition(0, {{1, 4, 200, 128, 128, 0}});
const Bytes kObject = ObjectData(9, CodeLine(2, {1, 1, 0, 1}), {});
const Bytes kShown = DataField({kPage, kRegion, kClut, kObject, EndOfDisplaySet()});
const Bytes kCleared = DataField({PageComposition(0, {}), EndOfDisplaySet()});

TEST(DvbSubReader, OffersEachDisplaySetUnderAnyChunking) {
  // The private payload 0F 10 looks like the head of a region segment, so a reader that searched
  // for sync bytes instead of following the lengths would go astray.
  const Bytes second = DataField({PageComposition(0, {{1, 0, 0}}), Segment(0x40, 1, Hex("0F 10")), EndOfDisplaySet()});
  for (size_t chunk_size = 1; chunk_size <= kShown.size(); ++chunk_size) {
    ReaderClient client(FORMAT_DVB_SUB);
    client.Put(kShown);  // Nothing starts without a time.
    int64_t time = 100;
    for (const Bytes& field : {kShown, second}) {
      ForEachChunk(field, chunk_size, [&](ByteSpan chunk) {
        // Only the first chunk carries the time, as the exchange leaves kNoTime for the others,
        // which must still end up in the same unit.
        EXPECT_EQ(client.Put(chunk, std::exchange(time, ReaderClient::kNoTime)), kOk);
      });
      time = 200;
    }
    client.End();
    ASSERT_EQ(client.events, (Events{kFound, kData, kData})) << chunk_size;
    ASSERT_EQ(client.units, (Units{{kShown, 100}, {second, 200}})) << chunk_size;
  }
}

TEST(DvbSubReader, CollectsADisplaySetOverPesPacketsOfOneTime) {
  const Bytes first = DataField({kPage, kRegion});
  const Bytes rest = DataField({kClut, kObject, EndOfDisplaySet()});
  // Joining drops the end marker of the first part and the 20 00 that opens the second, so the
  // unit equals one field built from all five segments.
  const Bytes whole = DataField({kPage, kRegion, kClut, kObject, EndOfDisplaySet()});
  ReaderClient client(FORMAT_DVB_SUB);
  client.Put(first, 100);
  client.Put(Bytes(rest.begin(), rest.begin() + 1), 100);
  client.Put(Bytes(rest.begin() + 1, rest.end()));
  EXPECT_EQ(client.units, (Units{{whole, 100}}));

  // Without an end_of_display_set segment a display set ends with another time, or with the stream.
  const Bytes older = DataField({kPage, kRegion, kClut, kObject});
  client.Put(older, 200);
  client.Put(first, 300);
  // The lone 0x20 after the end marker begins a field that never follows, and the unit given at
  // the end does not contain it.
  client.Put(Join({first, Hex("20")}), 400);
  client.End();
  EXPECT_EQ(client.units, (Units{{whole, 100}, {older, 200}, {first, 300}, {first, 400}}));
  EXPECT_EQ(client.events, (Events{kFound, kData, kData, kData, kData}));

  // One that has not reached its end marker is dropped by another time.
  ReaderClient cut(FORMAT_DVB_SUB);
  cut.Put(Join({Hex("20 00"), kPage, kRegion}), 100);
  cut.Put(kShown, 200);
  EXPECT_EQ(cut.units, (Units{{kShown, 200}}));
}

TEST(DvbSubReader, WaitsForTheNextTimeAfterBadData) {
  const LogCapture quiet;
  const struct {
    const char* name;
    Bytes field;
  } cases[] = {
      {"data_identifier", Join({Hex("21 00"), kPage})},
      {"sync byte", Hex("20 00 0E 10 0001 0000")},
      {"end marker", Hex("20 00 0F 80 0001 0000 FE")},
      {"next packet", Join({DataField({kPage}), Hex("21 00")})},
  };
  for (const auto& c : cases) {
    ReaderClient client(FORMAT_DVB_SUB);
    // The bad field costs one loss event. The good one after it has no time, so it is passed over
    // without a second loss, and the one at 200 is taken.
    client.Put(c.field, 100);
    client.Put(kShown);
    client.Put(kShown, 200);
    EXPECT_EQ(client.units.back(), (ReaderClient::Unit{kShown, 200})) << c.name;
    EXPECT_EQ(client.Count(kLost), 1U) << c.name;
  }

  ReaderClient client(FORMAT_DVB_SUB);
  // Field header, segment header and payload make 2 + 6 + 60000 bytes. The next call brings the
  // total to kCollectionSize + 8, which no longer fits, so the set is given up.
  client.Put(Join({Hex("20 00"), Segment(0x10, 1, Bytes(60000))}), 100);
  EXPECT_EQ(client.Put(Bytes(StreamReaderDvbSub::kCollectionSize - 60000), 100), 0x8000000AU);
  EXPECT_EQ(client.events, (Events{kFound, kLost}));
  client.Put(kShown, 200);
  EXPECT_EQ(client.units, (Units{{kShown, 200}}));
}

/// A client that asks for pictures and notes the parameters of each.
struct PictureClient : ReaderClient {
  // The input is DVB_SUB whatever is passed; `format` is the output asked for, set before any data
  // because it decides what the first unit holds.
  explicit PictureClient(MediaFormat format) : ReaderClient(FORMAT_DVB_SUB) {
    EXPECT_EQ(api->SetParamI32(reader, SR_PARAM_OUTPUT_FORMAT, format), kOk);
    // The callback holds `this`, so a client has to stay where it was built.
    on_event = [this](uint32_t event) {
      if (event == kData) {
        std::vector<uint32_t> values;
        for (const uint32_t id : {271, 274, 280, 281, 282, 283, 284}) values.push_back(I32(id).value_or(~0U));
        pictures.push_back(values);
      }
      return 0;
    };
  }
  // One row per picture, in the order of the ids above. Ids 280 to 283 are the box, with right and
  // bottom excluded: a 4 by 2 region at (4, 2) gives 4, 2, 8, 4. A picture without regions has
  // 0x7FFFFFFF twice and then 0 twice, so its left lies beyond its right.
  std::vector<std::vector<uint32_t>> pictures;
};

TEST(DvbSubReader, RendersTheDisplayIntoAPicture) {
  PictureClient client(FORMAT_DVB_SUB_YUVA444);
  client.Put(kShown, 100);
  client.Put(kCleared, 200);
  // No CLUT is sent again, so the 35 checked at the end also shows that the entry from time 100 is
  // kept. At x = 717 only three of the region's four columns fit into 720, and at y = 575 one of
  // its two lines.
  client.Put(DataField({PageComposition(1, {{1, 717, 575}}), kRegion, kObject, EndOfDisplaySet()}), 300);
  // A region without pixels is boxed but shows nothing, and one beyond the display is not there.
  client.Put(DataField({PageComposition(1, {{2, 30, 40}, {3, 720, 0}}),
                        RegionComposition{.id = 2, .width = 0, .height = 0}.Pack(),
                        RegionComposition{.id = 3, .width = 4, .height = 2}.Pack(), EndOfDisplaySet()}),
             400);
  ASSERT_EQ(client.events, (Events{kFound, kFormat, kData, kData, kData, kData}));
  const std::pair<uint32_t, uint32_t> format[] = {
      {257, 720}, {258, 576}, {259, 5}, {260, 4}, {261, 25}, {262, 1}, {263, 8}, {264, 8}, {265, 3},
      {266, 0},   {267, 0},   {268, 5}, {269, 6}, {270, 5},  {272, 1}, {275, 0}, {276, 0}, {1, FORMAT_DVB_SUB}};
  for (const auto& [id, value] : format) EXPECT_EQ(client.I32(id), value) << id;
  EXPECT_EQ(client.I32(SR_PARAM_OUTPUT_FORMAT), FORMAT_DVB_SUB_YUVA444);

  // Mode change, normal case, acquisition point; the box, and whether the picture is empty.
  EXPECT_EQ(client.pictures, (std::vector<std::vector<uint32_t>>{{1, 7, 4, 2, 8, 4, 0},
                                                                 {2, 2, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 1},
                                                                 {1, 3, 717, 575, 720, 576, 0},
                                                                 {1, 3, 30, 40, 30, 40, 1}}));
  const size_t plane = 720 * 576;
  const Bytes& shown = client.units[0].bytes;
  ASSERT_EQ(shown.size(), 4 * plane);
  // Luma is inverted, and the background is 235 with neutral chroma and no opacity.
  const size_t at = 2 * 720 + 4;
  EXPECT_EQ((std::vector<uint8_t>{shown[at], shown[at + plane], shown[at + 3 * plane]}),
            (std::vector<uint8_t>{35, 128, 255}));
  EXPECT_EQ((std::vector<uint8_t>{shown[at + 2], shown[at + 2 + 3 * plane]}), (std::vector<uint8_t>{219, 0}));
  EXPECT_EQ((std::vector<uint8_t>{shown[0], shown[plane], shown[2 * plane], shown[3 * plane]}),
            (std::vector<uint8_t>{235, 128, 128, 0}));
  // The region that reaches past the corner is cut there.
  EXPECT_EQ(client.units[2].bytes[575 * 720 + 718], 35);
  EXPECT_EQ(client.units[2].bytes[575 * 720 + 719], 219);
}

TEST(DvbSubReader, SizesThePictureForEachDisplayAndFormat) {
  PictureClient client(FORMAT_DVB_SUB_YUV400);
  client.Put(kShown, 100);
  client.Put(kShown, 200);
  client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_DVB_SUB_RGBA_PACKED);
  client.Put(kShown, 300);
  // Without an end segment this set comes out only when time 500 arrives. The next one is 4097
  // wide and gives neither a picture nor a format event, not even at the end.
  client.Put(DataField({DisplayDefinition(1920, 1080), kPage, kRegion, kClut, kObject}), 400);
  client.Put(DataField({DisplayDefinition(4097, 1080), kPage, kRegion}), 500);
  client.End();
  EXPECT_EQ(client.events, (Events{kFound, kFormat, kData, kData, kFormat, kData, kFormat, kData}));
  ASSERT_EQ(client.units.size(), 4U);
  EXPECT_EQ(client.units[1].bytes.size(), 720U * 576);
  ASSERT_EQ(client.units[2].bytes.size(), 720U * 576 * 4);
  EXPECT_EQ(client.units[3].bytes.size(), 1920U * 1080 * 4);
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_ASPECT_NUM), 16U);
  // Four bytes a pixel, at row 2 and column 4 of the wider display. Luma 200 in full range is (200
  // - 16) * 255 / 219, about 214, and neutral chroma makes the three colours equal.
  const uint8_t* pixel = &client.units[3].bytes[(2 * 1920 + 4) * 4];
  EXPECT_EQ((Bytes{pixel, pixel + 4}), (Bytes{214, 214, 214, 255}));
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_CHROMA_FORMAT), 3U);

  // An unknown format is kept and gives the data field.
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, 0xC0002888), kUnknownParam);
  EXPECT_EQ(client.I32(SR_PARAM_OUTPUT_FORMAT), 0xC0002888U);
  client.Put(kShown, 600);
  EXPECT_EQ(client.units.back(), (ReaderClient::Unit{kShown, 600}));
}

TEST(DvbSubReader, TakesItsPagesFromTheSubtitlingDescriptor) {
  PictureClient client(FORMAT_RGBA);
  // A language descriptor comes first, so the reader has to walk the list to tag 0x59. Its last
  // four bytes name composition page 2 and ancillary page 9.
  const Bytes descriptors =
      Join({Descriptor(0x0A, Hex("656E6700")), Descriptor(0x59, Join({Ascii("eng"), Hex("10 0002 0009")}))});
  EXPECT_EQ(
      client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, ToParam(descriptors.data()), descriptors.size()),
      kOk);
  // A null pointer is refused, and the pages set just before stay in force, as the ids checked
  // below show.
  EXPECT_EQ(client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, 0, 4), kNullArgument);
  // Another service's page on the same PID is left out; its composition would come out of order.
  client.Put(DataField({PageComposition(2, {{1, 0, 0}}, 2), PageComposition(2, {{1, 0, 0}}, 5),
                        RegionComposition{.id = 1, .width = 4, .height = 2, .depth = 1, .page = 2}.Pack(),
                        ClutDefinition(0, {{0, 4, 200, 128, 128, 0}}, 0, 9), EndOfDisplaySet(2)}),
             100);
  ASSERT_EQ(client.units.size(), 1U);
  const auto* set = client.Object<dvb_sub_display_set>(SR_PARAM_HEADERS);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->composition_page_id, 2);
  EXPECT_EQ(set->ancillary_page_id, 9);
  EXPECT_EQ(set->ancillary_page.CLUT_definitions.size(), 1U);
  EXPECT_EQ(client.units[0].bytes[3], 255);  // The ancillary CLUT made entry 0 opaque.
}

TEST(DvbSubReader, KeepsTheClientsValues) {
  ReaderClient client(FORMAT_DVB_SUB);
  EXPECT_EQ(client.I32(SR_PARAM_PID), std::nullopt);
  EXPECT_EQ(client.Object<dvb_sub_display_set>(SR_PARAM_HEADERS), nullptr);
  client.api->SetParamI32(client.reader, SR_PARAM_PID, 0x101);
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 1000);
  client.api->SetParamI64(client.reader, SR_PARAM_PASSTHROUGH, 7);
  EXPECT_EQ(client.I32(SR_PARAM_PID), 0x101U);
  EXPECT_EQ(client.I64(SR_PARAM_POSITION), 0U);
  EXPECT_EQ(client.I64(SR_PARAM_PASSTHROUGH), 7U);
  EXPECT_EQ(client.I32(SR_PARAM_PASSTHROUGH), std::nullopt);
  EXPECT_EQ(client.I32(SR_PARAM_PROGRESSIVE_OVERRIDE), std::nullopt);
  client.Put(kShown, 100);
  client.api->Reset(client.reader);
  EXPECT_EQ(client.events, (Events{kFound, kData, kLost}));

  // Without a callback it runs to the end all the same.
  const StreamReaderApi* api = GetStreamReaderApi(FORMAT_DVB_SUB);
  StreamReader* silent = api->Create(nullptr, nullptr, ReaderClient::kNoTime);
  api->SetParamI32(silent, SR_PARAM_OUTPUT_FORMAT, FORMAT_RGBA);
  const StreamReaderChunk chunk{kShown.data(), kShown.size(), 5};
  EXPECT_EQ(api->PutData(silent, &chunk), kOk);
  // A chunk without a data pointer is refused even at size 0, while a null chunk is accepted.
  const StreamReaderChunk no_data{nullptr, 0, 5};
  EXPECT_EQ(api->PutData(silent, &no_data), kNullArgument);
  EXPECT_EQ(api->PutData(silent, nullptr), kOk);
  api->Destroy(silent);
}

TEST(DvbSubReader, IsAttachedToSubtitlePidsOfATransportStream) {
  const std::vector<Bytes> fields = {kShown, kCleared};
  ReaderClient client(GetTsStreamReaderApi());
  client.on_event = [](uint32_t event) { return event == SR_EVENT_TS_PMT_STREAM ? SR_RESULT_ATTACH_STREAM : 0; };
  client.PutAll(Multiplexed(fields));
  // The times are the PES time stamps in 90 kHz units, 1 s and 3 s, as Multiplexed sets them.
  EXPECT_EQ(client.units, (Units{{kShown, 90'000}, {kCleared, 270'000}}));
}

}  // namespace
}  // namespace test
