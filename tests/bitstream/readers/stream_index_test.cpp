/*
 * Checks the index that records the frames and formats of a video stream, and the one that gathers
 * such indexes from a transport stream. The tests feed AddFrame() with invented pictures, then
 * compare the records, the totals or the JSON text. An index has to be enabled before it is fed,
 * since it drops what comes earlier, and AnalyseRates() works on the frames added so far. One test
 * takes its frames from a file measured by ffprobe, and the last reaches the indexes through the
 * parameters of their readers.
 */
#include "bitstream/readers/stream_index.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <string>
#include <tuple>

#include "support/tools.h"

namespace bitstream::index {
namespace {

// Marks a missing time, and is told to each index when it is built. Zero would not do, because it
// is a valid time that has to be written.
constexpr int64_t kNoTime = INT64_MAX;

// At 25 frames a second a progressive frame lasts two fields of 1/50 s, or 0.04 s, on which many
// expected durations below rest.
const VideoFormatInfo kHd{.width = 1920,
                          .height = 1080,
                          .aspect_num = 16,
                          .aspect_den = 9,
                          .rate_num = 25,
                          .rate_den = 1,
                          .luma_depth = 8,
                          .chroma_depth = 8,
                          .chroma_format = 1,
                          .video_format = 5,
                          .primaries = 1,
                          .transfer = 1,
                          .matrix = 1};

PictureInfo Picture(PictureType type, uint32_t size, uint32_t flags = 0, FieldMode mode = FieldMode::kProgressive) {
  return {.type = type, .field_mode = mode, .flags = flags, .unit_size = size};
}

/// The compact text, or "invalid" when the writer refuses a value (as it does NaN).
std::string Json(const Index& index) {
  rapidjson::Document document;
  index.ToJson(document, document.GetAllocator());
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  // The text is copied into the returned string before the buffer is destroyed.
  return document.Accept(writer) ? text.GetString() : "invalid";
}

TEST(VideoIndex, RecordsNothingAndWritesAnEmptyObjectWhileDisabled) {
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.AddFrame(true, kHd, Picture(PictureType::kI, 100, PIC_FLAG_KEY), 0, 0);
  EXPECT_TRUE(index.formats().empty());
  EXPECT_TRUE(index.frames().empty());
  EXPECT_EQ(Json(index), "{}");
  // Enabling does not bring back the frame added before. With no frames, the access_units member
  // is left out rather than written as an empty array.
  index.enabled = true;
  EXPECT_EQ(Json(index), R"({"domain":"Video","format":"AVC"})");
}

TEST(VideoIndex, LastsAsManyFieldsAsThePictureShows) {
  // At 30000/1001 frames a second, a frame of two fields lasts 2 * 1001 / 60000 s.
  VideoFormatInfo ntsc = kHd;
  ntsc.rate_num = 30000;
  ntsc.rate_den = 1001;
  // Mode, flags, fields expected and name expected. A repeated field lengthens an interlaced frame
  // to 3 fields but not a progressive one, and the longer frame has an empty name. Without a flag
  // for the order, the top field counts as first.
  const std::tuple<FieldMode, uint32_t, int64_t, const char*> cases[] = {
      {FieldMode::kProgressive, PIC_FLAG_REPEAT_FIELD, 2, "PROGRESSIVE"},
      {FieldMode::kInterlacedFrame, 0, 2, "FRAME_TFF"},
      {FieldMode::kInterlacedFrame, PIC_FLAG_BOTTOM_FIELD_FIRST, 2, "FRAME_BFF"},
      {FieldMode::kInterlacedFrame, PIC_FLAG_TOP_FIELD_FIRST | PIC_FLAG_REPEAT_FIELD, 3, ""},  // 3:2 pull-down.
      {FieldMode::kField, PIC_FLAG_TOP_FIELD, 1, "FIELD_TOP_TFF"},
      {FieldMode::kField, PIC_FLAG_BOTTOM_FIELD | PIC_FLAG_BOTTOM_FIELD_FIRST, 1, "FIELD_BOT_BFF"},
      {FieldMode::kField, 0, 1, "FIELD_TFF"},
  };
  for (const auto& [mode, flags, fields, name] : cases) {
    VideoIndex index(FORMAT_AVC, kNoTime);
    index.enabled = true;
    index.AddFrame(true, ntsc, Picture(PictureType::kP, 1000, flags, mode), kNoTime, kNoTime);
    const VideoIndex::FrameRecord& frame = index.frames().at(0);
    // The fraction is not reduced: two fields give 2002 / 60000, and the denominator is twice
    // 30000 even for a single field.
    EXPECT_EQ(frame.duration_num, fields * 1001) << name;
    EXPECT_EQ(frame.duration_den, 60000) << name;
    EXPECT_DOUBLE_EQ(index.total_duration(), fields * 1001 / 60000.0) << name;
    // 1000 bytes are 8000 bits, so a frame of two fields gives about 239,760 bit/s.
    EXPECT_DOUBLE_EQ(index.average_bitrate(), 8000 / (fields * 1001 / 60000.0)) << name;
    EXPECT_EQ(PicStructName(frame.pic_struct), std::string(name));
    // The quotes around the name make the match exact, and let the empty name be looked for as
    // well.
    EXPECT_NE(Json(index).find(std::string(R"("pic_struct":")") + name + '"'), std::string::npos) << Json(index);
  }
}

TEST(VideoIndex, KeepsOneFormatRecordPerChangeAndReferencesTheLastKeyFrame) {
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.enabled = true;
  // Differs from kHd in size, depth, chroma and colour, so that the second record cannot pass by
  // repeating the first.
  VideoFormatInfo uhd = kHd;
  uhd.width = 3840;
  uhd.height = 2160;
  uhd.luma_depth = uhd.chroma_depth = 10;
  uhd.chroma_format = 2;
  uhd.video_format = 0;
  uhd.full_range = 1;
  uhd.primaries = uhd.transfer = 2;
  uhd.matrix = 0;

  index.AddFrame(true, kHd, Picture(PictureType::kB, 10), kNoTime, kNoTime);  // The first frame need not be a key.
  index.AddFrame(false, kHd, Picture(PictureType::kI, 20, PIC_FLAG_KEY), kNoTime, kNoTime);
  index.AddFrame(false, kHd, Picture(PictureType::kP, 30), kNoTime, kNoTime);
  index.AddFrame(true, uhd, Picture(PictureType::kI, 40, PIC_FLAG_KEY, FieldMode::kInterlacedFrame), 0, 0);
  index.AddFrame(false, uhd, Picture(PictureType::kB, 50), kNoTime, kNoTime);

  std::vector<std::tuple<uint64_t, bool, uint64_t, PictureType>> frames;
  for (const auto& frame : index.frames()) {
    frames.emplace_back(frame.format_index, frame.key, frame.reference_index, frame.picture_type);
  }
  // Format index, key, reference index and type. A key frame refers to itself and a later frame to
  // the last key before it, as frame 4 does to frame 3. Frame 0 has no key before it and gets 0.
  EXPECT_EQ(frames, (std::vector<std::tuple<uint64_t, bool, uint64_t, PictureType>>{
                        {0, false, 0, PictureType::kB},
                        {0, true, 1, PictureType::kI},
                        {0, false, 1, PictureType::kP},
                        {1, true, 3, PictureType::kI},
                        {1, false, 3, PictureType::kB},
                    }));
  EXPECT_EQ(index.total_bytes(), 150u);

  ASSERT_EQ(index.formats().size(), 2u);
  EXPECT_EQ(index.formats()[0].first_frame, 0u);
  // Both ends of the range are inclusive: frames 0 to 2 belong to the first format, 3 and 4 to the
  // second.
  EXPECT_EQ(index.formats()[0].last_frame, 2u);
  EXPECT_EQ(index.formats()[1].first_frame, 3u);
  EXPECT_EQ(index.formats()[1].last_frame, 4u);
  const VideoInfo& info = index.formats()[1].info;
  EXPECT_EQ(info.pixel_format, 0xC000490Au);               // Planar 4:2:2 of 10 bits in two bytes.
  EXPECT_EQ(info.video_format, E_VIDEO_FORMAT_COMPONENT);  // Codes 0 and 5 trade places, as do matrices 0 and 2.
  EXPECT_EQ(info.matrix_coeffs, E_MATRIX_COEFFS_IDENTITY);
  // The 2 set above for the primaries comes back as 0.
  EXPECT_EQ(info.colour_primaries, 0);
  EXPECT_EQ(info.full_range, 1);
  // Taken from the frame that opened the record; the progressive frame after it does not change
  // it.
  EXPECT_EQ(info.pic_struct, E_PIC_STRUCT_FRAME_TFF);
  EXPECT_EQ((std::tuple{info.width, info.height, info.luma_depth, info.chroma_format}),
            (std::tuple{3840, 2160, 10, 2}));
}

TEST(VideoIndex, StartsAFormatRecordWhenEnabledInMidStream) {
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.enabled = true;
  // No frame announces a format here. The first one has to open a record all the same, or its
  // format_index would point at nothing, and the second must share that record.
  index.AddFrame(false, kHd, Picture(PictureType::kP, 10), kNoTime, kNoTime);
  index.AddFrame(false, kHd, Picture(PictureType::kP, 10), kNoTime, kNoTime);
  ASSERT_EQ(index.formats().size(), 1u);
  EXPECT_EQ(index.formats()[0].info.width, 1920);
  EXPECT_EQ(index.formats()[0].last_frame, 1u);
  EXPECT_EQ(index.frames()[1].format_index, 0u);
  EXPECT_DOUBLE_EQ(index.total_duration(), 0.08);
}

TEST(VideoIndex, CountsAFrameOfUnknownRateAsLastingNothing) {
  VideoFormatInfo unknown = kHd;
  // A rate of 0/0 gives no duration to divide by. The totals have to stay 0, because a NaN would
  // make the JSON writer refuse the document.
  unknown.rate_num = unknown.rate_den = 0;
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.enabled = true;
  index.AddFrame(true, unknown, Picture(PictureType::kI, 1000, PIC_FLAG_KEY), 3600, kNoTime);
  EXPECT_EQ(index.total_duration(), 0);
  EXPECT_EQ(index.average_bitrate(), 0);
  EXPECT_EQ(Json(index), R"({"domain":"Video","format":"AVC","access_units":[)"
                         R"({"size":1000,"pts":3600,"duration":0.0,"pic_type":"I","pic_struct":"PROGRESSIVE"}]})");
  // Without an average bitrate there is nothing to choose rates around, so no points are made.
  index.AnalyseRates(0, 0, 0);
  EXPECT_TRUE(index.rate_points().empty());

  // Products of 32-bit rates need 64 bits.
  VideoFormatInfo slow = kHd;
  slow.rate_num = UINT32_MAX;
  slow.rate_den = UINT32_MAX;
  index.AddFrame(true, slow, Picture(PictureType::kB, 1, 0, FieldMode::kInterlacedFrame), kNoTime, kNoTime);
  // Two fields times UINT32_MAX is 8,589,934,590, which 32 bits cannot hold. Numerator and
  // denominator are equal, so the frame lasts exactly one second.
  EXPECT_EQ(index.frames()[1].duration_num, int64_t{2} * UINT32_MAX);
  EXPECT_EQ(index.frames()[1].duration_den, int64_t{2} * UINT32_MAX);
  EXPECT_DOUBLE_EQ(index.total_duration(), 1);
  // The frame without a duration still counts with its size: 8 * (1000 + 1) bits over one second.
  EXPECT_DOUBLE_EQ(index.average_bitrate(), 8008);
}

TEST(VideoIndex, WritesEachAccessUnitWithTheTimesItHas) {
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.enabled = true;
  index.AddFrame(true, kHd, Picture(PictureType::kI, 5000, PIC_FLAG_KEY), 7200, 3600);
  index.AddFrame(false, kHd, Picture(PictureType::kB, 300), 3600, kNoTime);
  index.AddFrame(false, kHd, Picture(PictureType::kNone, 2), kNoTime, kNoTime);
  // Each time is left out on its own when it is missing, so the second unit has a pts and no dts.
  // The odd duration is 0.04 rounded to a 32-bit float and printed as a double. A picture without
  // a type is written as a question mark.
  EXPECT_EQ(Json(index), R"({"domain":"Video","format":"AVC","access_units":[)"
                         R"({"size":5000,"pts":7200,"dts":3600,"duration":0.03999999910593033,"pic_type":"I",)"
                         R"("pic_struct":"PROGRESSIVE"},)"
                         R"({"size":300,"pts":3600,"duration":0.03999999910593033,"pic_type":"B",)"
                         R"("pic_struct":"PROGRESSIVE"},)"
                         R"({"size":2,"duration":0.03999999910593033,"pic_type":"?","pic_struct":"PROGRESSIVE"}]})");
}

/// Ten frames of 160,000 bits at 25 a second: 4 Mbit/s.
void AddConstantStream(VideoIndex& index) {
  for (int i = 0; i < 10; ++i) index.AddFrame(i == 0, kHd, Picture(PictureType::kI, 20000), kNoTime, kNoTime);
}

std::vector<double> Rates(const VideoIndex& index) {
  std::vector<double> rates;
  for (const auto& point : index.rate_points()) rates.push_back(point.rate);
  return rates;
}

TEST(VideoIndex, AnalysesTheBufferThatEachRateNeeds) {
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.enabled = true;
  AddConstantStream(index);
  // Steps of 2 Mbit/s from 1 to 5 give three rates, and the average of 4 Mbit/s is put in its
  // place among them, which makes four.
  index.AnalyseRates(1e6, 2e6, 5e6);
  ASSERT_EQ(index.rate_points().size(), 4u);
  // Below the average a buffer fills by rate / 25 a frame and drains by a frame: the first frame, then the
  // difference for each further one. Above it, one frame is enough; the first frame always comes too late.
  const double expected[][3] = {
      {1e6, 160000 + 9 * 120000, 160000 + 9 * 120000},
      {3e6, 160000 + 9 * 40000, 160000 + 9 * 40000},
      {index.average_bitrate(), 160000, 160000},
      {5e6, 160000, 160000},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const VideoIndex::RatePoint& point = index.rate_points()[i];
    EXPECT_DOUBLE_EQ(point.rate, expected[i][0]);
    // At 1 Mbit/s, 40,000 bits arrive in the time of a frame that takes 160,000. Nine further
    // frames therefore add 120,000 each to the first 160,000, or 1,240,000 bits in all. At 3
    // Mbit/s the sum is 520,000.
    EXPECT_NEAR(point.buffer, expected[i][1], 1e-6) << point.rate;
    EXPECT_NEAR(point.shortfall, expected[i][2], 1e-6) << point.rate;
  }
  EXPECT_NEAR(index.average_bitrate(), 4e6, 1e-6);
}

TEST(VideoIndex, ChoosesTheRatesAroundTheAverage) {
  // 4.2 Mbit/s: a decade of 1 Mbit/s, steps of half of it from 2 to 8 Mbit/s, and the average among them.
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.enabled = true;
  // 25 frames of 168,000 bits fill one second, hence 4.2 Mbit/s.
  for (int i = 0; i < 25; ++i) index.AddFrame(i == 0, kHd, Picture(PictureType::kI, 21000), kNoTime, kNoTime);
  ASSERT_NEAR(index.average_bitrate(), 4.2e6, 1e-3);
  std::vector<double> expected;
  for (double rate = 2e6; rate <= 8e6; rate += 5e5) {
    expected.push_back(rate);
    // The average belongs between 4 and 4.5 Mbit/s. Comparing doubles with == works here because
    // these sums are whole numbers that a double holds exactly.
    if (rate == 4e6) expected.push_back(index.average_bitrate());
  }

  // Minimum, step and maximum. These requests get the automatic rates instead of an empty list.
  // Taken literally, the last two would give a list far too long and a loop that never reaches its
  // maximum.
  const std::tuple<double, double, double> automatic[] = {
      {0, 0, 0},
      {1e6, 0, 5e6},
      {5e6, 1e6, 1e6},   // Minimum above maximum.
      {1e6, -1e6, 5e6},  // A step backwards.
      {1e6, NAN, 5e6},
      {1, 1e-3, 1e6},          // A billion points.
      {1e6, 1e-300, 1e6 + 1},  // A step that adds nothing to the rate.
  };
  for (const auto& [min, step, max] : automatic) {
    index.AnalyseRates(min, step, max);
    EXPECT_EQ(Rates(index), expected) << min << ' ' << step << ' ' << max;
  }

  // These give no points at all. The index still holds those of the analysis before, so an empty
  // list also shows that each call discards the old result.
  const std::tuple<double, double, double> none[] = {
      {NAN, 1e6, 5e6},
      {1e6, 1e6, INFINITY},
      {-1e6, 1e6, 5e6},
  };
  for (const auto& [min, step, max] : none) {
    index.AnalyseRates(min, step, max);
    EXPECT_TRUE(index.rate_points().empty()) << min << ' ' << step << ' ' << max;
  }

  VideoIndex empty(FORMAT_AVC, kNoTime);
  empty.enabled = true;
  // The range is a valid one, but an index without frames has nothing to analyse.
  empty.AnalyseRates(1e6, 1e6, 2e6);
  EXPECT_TRUE(empty.rate_points().empty());
}

TEST(VideoIndex, AgreesWithFfprobeOnDurationAndBitrate) {
  const std::string path = test::Ffmpeg("index.mp4", "-f lavfi -i testsrc=s=320x240:d=2:r=25 -c:v libx264 -bf 2 -g 12");
  const test::Record stream = test::Ffprobe(path, "-show_streams -select_streams v").at(0);
  VideoIndex index(FORMAT_AVC, kNoTime);
  index.enabled = true;
  for (const test::Record& packet : test::Ffprobe(path, "-show_packets -select_streams v")) {
    const bool key = packet.Text("flags").find('K') != std::string::npos;
    const auto size = static_cast<uint32_t>(packet.Number("size"));
    // The format is announced with the first packet, while the list is still empty. The key flag
    // is passed as a bool, so it sets the lowest bit, and the check of key below relies on
    // PIC_FLAG_KEY being that bit. The picture size in kHd is not that of the file; its rate of 25
    // is what the duration needs.
    index.AddFrame(index.frames().empty(), kHd, Picture(key ? PictureType::kI : PictureType::kP, size, key),
                   packet.Number("pts"), packet.Number("dts"));
  }
  EXPECT_EQ(index.frames().size(), static_cast<size_t>(stream.Number("nb_frames")));
  EXPECT_DOUBLE_EQ(index.total_duration(), std::stod(stream.Text("duration")));
  // ffprobe reports a whole number of bits per second, hence the tolerance of 1.
  EXPECT_NEAR(index.average_bitrate(), static_cast<double>(stream.Number("bit_rate")), 1);
  EXPECT_TRUE(index.frames()[0].key);
  // With B pictures the first picture is decoded ahead of the time at which it is shown.
  EXPECT_LT(*index.frames()[0].dts, *index.frames()[0].pts);
}

// Plays the part of a reader that knows one parameter, its index. Without an index it answers
// kUnknownParam, like a reader that keeps none.
class Indexed final : public Params {
 public:
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override {
    if (id != SR_PARAM_INDEX || !index) return kUnknownParam;
    // The cast settles the type under which the index is handed out. The pointer travels as plain
    // integers, which can no longer be converted from the derived class to its base.
    return AnswerObject(first, second, static_cast<const Index*>(index));
  }
  // Not owned: the index has to outlive this object and any TsIndex it is added to.
  VideoIndex* index = nullptr;
};

TEST(TsIndex, WritesTheEnabledIndexesOfItsStreamsInPidOrder) {
  VideoIndex first(FORMAT_AVC, kNoTime);
  first.enabled = true;
  VideoIndex second(FORMAT_AVC, kNoTime);
  second.enabled = true;
  VideoIndex disabled(FORMAT_HEVC, kNoTime);
  first.AddFrame(true, kHd, Picture(PictureType::kI, 10, PIC_FLAG_KEY), 0, 0);
  // Changed after construction, so that the two enabled indexes can be told apart in the text.
  second.format = FORMAT_AVC_RAW;
  Indexed readers[4];
  readers[0].index = &first;
  readers[1].index = &second;
  readers[2].index = &disabled;

  TsIndex ts;
  ts.AddStream(0x100, readers[0]);  // Not while the index itself is off.
  EXPECT_TRUE(ts.streams().empty());
  EXPECT_EQ(Json(ts), "{}");

  ts.enabled = true;
  // Added out of order on purpose: the text has to list PID 0x200 (512) before 0x300 (768).
  ts.AddStream(0x300, readers[0]);
  ts.AddStream(0x200, readers[1]);
  ts.AddStream(0x250, readers[2]);
  ts.AddStream(0x260, readers[3]);  // Answers no index.
  // A disabled index is kept as a stream and merely left out of the text, whereas a reader that
  // answers no index is not added.
  EXPECT_EQ(ts.streams().size(), 3u);
  EXPECT_EQ(Json(ts), R"({"streams":[{"domain":"Video","format":"AVC_RAW","pid":512},)"
                      R"({"domain":"Video","format":"AVC","access_units":[{"size":10,"pts":0,"dts":0,)"
                      R"("duration":0.03999999910593033,"pic_type":"I","pic_struct":"PROGRESSIVE"}],"pid":768}]})");

  ts.AddStream(0x200, readers[0]);  // A new reader replaces the old.
  ts.RemoveStream(0x300);
  // Removing a PID that was never added changes nothing.
  ts.RemoveStream(0x999);
  EXPECT_EQ(ts.streams().size(), 2u);
  // The address is compared because the list refers to the reader's own index and holds no copy.
  EXPECT_EQ(ts.streams().at(0x200), &first);
  // The switches are read when the text is written. With each remaining stream off, the streams
  // member disappears too, although ts itself is still enabled.
  second.enabled = false;
  first.enabled = false;
  EXPECT_EQ(Json(ts), "{}");
}

}  // namespace
}  // namespace bitstream::index
