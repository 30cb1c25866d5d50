/*
 * Checks what VideoReader does around a picture, using a small reader that presents whatever the
 * test stored in static members. A test sets next_picture, puts a byte through ReaderClient, and
 * then compares the raised events and the parameters the client can read. Two pure helpers,
 * FieldOrderChanged and ApplyProgressiveOverride, are also called directly.
 */
#include "bitstream/readers/video_reader.h"

#include <gtest/gtest.h>

#include "bitstream/support/reader_client.h"

namespace bitstream {
namespace {

/// Delivers each chunk as one picture, whose values the test sets beforehand.
class PictureEcho final : public VideoReader {
 public:
  explicit PictureEcho(const Client& client) : VideoReader(client, {.client_units = true}) {}

  Result PutData(std::span<const uint8_t> bytes, int64_t time) override {
    // The client may answer this event by setting a client unit, so its size is taken right after
    // the event and before Present.
    if (RaiseSyntaxEvent(256) == SR_RESULT_SKIP_PACKET) last_client_unit = client_unit().size();
    Present(next_format, next_picture, bytes, time);
    return kOk;
  }
  Result Flush() override { return kOk; }
  Result Reset() override { return kOk; }

  // These are static because tests reach the reader only through the API handle. Their values
  // therefore carry over from one test to the next.
  static inline VideoFormatInfo next_format{.width = 720, .height = 576};
  static inline PictureInfo next_picture;
  static inline size_t last_client_unit = 0;
};

PictureInfo Frame(FieldMode mode, uint32_t flags) {
  return {.type = PictureType::kI, .field_mode = mode, .flags = flags};
}

TEST(VideoReader, RaisesFormatAndStructureBeforeTheFirstUnit) {
  test::ReaderClient client(ApiOf<PictureEcho>());
  PictureEcho::next_picture = Frame(FieldMode::kProgressive, PIC_FLAG_KEY);
  client.Put(test::Hex("00"), 40);
  EXPECT_EQ(client.events,
            (std::vector<uint32_t>{256, SR_EVENT_FORMAT_CHANGED, SR_EVENT_PIC_STRUCT_CHANGED, SR_EVENT_HAVE_DATA}));
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_WIDTH), 720u);
  EXPECT_EQ(client.I32(SR_PARAM_PICTURE_FLAGS), PIC_FLAG_KEY);
  EXPECT_EQ(client.I64(SR_PARAM_UNIT_TIME), 40u);
  EXPECT_EQ(client.I32(SR_PARAM_PID), ClientValues::kNoPid);
  const StreamReaderChunk* chunk = nullptr;
  EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);
}

TEST(VideoReader, AnnouncesAFieldOrderChangeOnlyWhereItMatters) {
  // In the kField case with PIC_FLAG_REPEAT_FIELD the previous picture shows top, bottom, top, so
  // starting the next with the bottom field continues the alternation and is no change.
  const struct {
    PictureInfo previous, current;
    bool changed;
  } cases[] = {
      // 3:2 pull-down alternates the order between interlaced frames.
      {Frame(FieldMode::kInterlacedFrame, PIC_FLAG_TOP_FIELD_FIRST),
       Frame(FieldMode::kInterlacedFrame, PIC_FLAG_BOTTOM_FIELD_FIRST), false},
      {Frame(FieldMode::kProgressive, PIC_FLAG_TOP_FIELD_FIRST), Frame(FieldMode::kProgressive, 0), false},
      {Frame(FieldMode::kField, PIC_FLAG_TOP_FIELD_FIRST), Frame(FieldMode::kField, PIC_FLAG_BOTTOM_FIELD_FIRST), true},
      {Frame(FieldMode::kProgressive, 0), Frame(FieldMode::kInterlacedFrame, PIC_FLAG_TOP_FIELD_FIRST), true},
      {Frame(FieldMode::kField, PIC_FLAG_TOP_FIELD_FIRST | PIC_FLAG_REPEAT_FIELD),
       Frame(FieldMode::kField, PIC_FLAG_BOTTOM_FIELD_FIRST), false},
      {Frame(FieldMode::kField, PIC_FLAG_TOP_FIELD_FIRST), Frame(FieldMode::kField, PIC_FLAG_TOP_FIELD_FIRST), false},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldOrderChanged(c.previous, c.current), c.changed);
}

TEST(VideoReader, ReportsEverythingAsProgressiveUnderTheOverride) {
  test::ReaderClient client(ApiOf<PictureEcho>());
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_PROGRESSIVE_OVERRIDE, 2), kOk);
  PictureEcho::next_picture = Frame(FieldMode::kField, PIC_FLAG_TOP_FIELD | PIC_FLAG_TOP_FIELD_FIRST | PIC_FLAG_KEY);
  client.Put(test::Hex("00"));
  EXPECT_EQ(client.I32(SR_PARAM_FIELD_MODE), 1u);
  EXPECT_EQ(client.I32(SR_PARAM_PICTURE_FLAGS), PIC_FLAG_KEY);

  // The override for interlaced frames must leave a picture coded as a single field as it is.
  PictureInfo field = Frame(FieldMode::kField, PIC_FLAG_TOP_FIELD);
  ApplyProgressiveOverride(ProgressiveOverride::kInterlacedFrames, field);
  EXPECT_EQ(field.field_mode, FieldMode::kField);
}

TEST(VideoReader, ForgetsTheClientUnitBeforeEachSyntaxEvent) {
  test::ReaderClient client(ApiOf<PictureEcho>());
  const test::Bytes extra = test::Hex("00 00 01 B2 11");
  bool first = true;
  client.on_event = [&](uint32_t event) -> int32_t {
    if (event != 256) return 0;
    // std::exchange yields true only for the first event 256, so the five extra bytes are supplied
    // once.
    if (std::exchange(first, false)) {
      client.api->SetParamPair(client.reader, SR_PARAM_CLIENT_UNIT, ToParam(extra.data()), extra.size());
      return SR_RESULT_SKIP_PACKET;
    }
    // The second answer is the same but supplies no unit, so a size of 0 below shows that the
    // earlier five bytes were dropped.
    return SR_RESULT_SKIP_PACKET;
  };
  client.Put(test::Hex("00"));
  EXPECT_EQ(PictureEcho::last_client_unit, extra.size());
  client.Put(test::Hex("00"));
  EXPECT_EQ(PictureEcho::last_client_unit, 0u);
}

}  // namespace
}  // namespace bitstream
