/*
 * Checks how the answers of a nested video reader become a description of the element that carries
 * it. Answers stands in for that reader with a plain map from parameter id to value, and refuses
 * the ids it does not hold. One test covers the full description, the other the reading that stops
 * at a refusal.
 */
#include "bitstream/readers/ts/nested_format.h"

#include <gtest/gtest.h>

#include <map>

namespace bitstream::stream_reader::ts {
namespace {

struct Answers : Params {
  Result GetParamI32(uint32_t id, uint32_t& value) override {
    // Looks before it indexes, since operator[] would add a zero entry for an unknown id and turn
    // later refusals into answers.
    return values.contains(id) ? Answer(value, values[id]) : kNotAvailable;
  }
  std::map<uint32_t, uint32_t> values;
};

TEST(NestedFormat, TurnsAVideoReadersAnswersIntoAnElementsDescription) {
  Answers reader;
  uint32_t id = SR_PARAM_VIDEO_WIDTH;
  // Fills consecutive ids, so the list depends on their numeric order: size, aspect 16:9, rate
  // 25/1, then the rest. VideoInfo below has the rate before the aspect.
  for (const uint32_t value : {1920, 1080, 16, 9, 25, 1, 10, 10, 2, 5, 0, 2, 1, 0, 1}) reader.values[id++] = value;

  // Mode, flags and expected structure. A progressive picture ignores the repeat flag, while an
  // interlaced frame adds 0x100 for it. A field with neither the top nor the bottom flag is
  // reported as top field first, even if the flags say otherwise.
  const std::tuple<FieldMode, uint32_t, int32_t> pictures[] = {
      {FieldMode::kProgressive, PIC_FLAG_REPEAT_FIELD, E_PIC_STRUCT_PROGRESSIVE},
      {FieldMode::kInterlacedFrame, 0, E_PIC_STRUCT_FRAME_TFF},
      {FieldMode::kInterlacedFrame, PIC_FLAG_BOTTOM_FIELD_FIRST | PIC_FLAG_REPEAT_FIELD,
       E_PIC_STRUCT_FRAME_BFF | 0x100},
      {FieldMode::kField, PIC_FLAG_BOTTOM_FIELD_FIRST, E_PIC_STRUCT_FIELD_TFF},
      {FieldMode::kField, PIC_FLAG_TOP_FIELD | PIC_FLAG_BOTTOM_FIELD_FIRST, E_PIC_STRUCT_FIELD_TOP_BFF},
      {FieldMode::kField, PIC_FLAG_BOTTOM_FIELD, E_PIC_STRUCT_FIELD_BOT_TFF},
  };
  VideoInfo info;
  for (const auto& [mode, flags, pic_struct] : pictures) {
    reader.values[SR_PARAM_FIELD_MODE] = static_cast<uint32_t>(mode);
    reader.values[SR_PARAM_PICTURE_FLAGS] = flags;
    DescribeVideo(reader, info);
    EXPECT_EQ(info.pic_struct, pic_struct);
  }
  // The loop has already checked pic_struct, so it is compared with itself here and the other
  // members are what counts.
  EXPECT_EQ(info, (VideoInfo{1920,
                             1080,
                             10,
                             10,
                             2,
                             0,
                             0xC000490A,
                             E_VIDEO_FORMAT_UNSPECIFIED,
                             0,
                             0,
                             1,
                             E_MATRIX_COEFFS_IDENTITY,
                             {25, 1},
                             {16, 9},
                             info.pic_struct}));
}

TEST(NestedFormat, AsksForTheVideoFormatUpToTheFirstRefusal) {
  Answers reader;
  // Each value equals its id, so a field shows which parameter it was filled from.
  for (uint32_t id = SR_PARAM_VIDEO_WIDTH; id <= SR_PARAM_VIDEO_MATRIX; ++id) reader.values[id] = id;
  reader.values.erase(SR_PARAM_VIDEO_LUMA_DEPTH);
  VideoFormatInfo format;
  EXPECT_EQ(ReadVideoFormatInfo(reader, format), kNotAvailable);
  // The six answers before the gap are kept. Later ids do have answers, but the fields behind the
  // gap stay at their defaults.
  EXPECT_EQ(format,
            (VideoFormatInfo{
                .width = 257, .height = 258, .aspect_num = 259, .aspect_den = 260, .rate_num = 261, .rate_den = 262}));

  reader.values[SR_PARAM_VIDEO_LUMA_DEPTH] = 8;
  EXPECT_EQ(ReadVideoFormatInfo(reader, format), kOk);
  // The last id of the range, so reaching it shows that reading went on to the end.
  EXPECT_EQ(format.matrix, SR_PARAM_VIDEO_MATRIX);
}

}  // namespace
}  // namespace bitstream::stream_reader::ts
