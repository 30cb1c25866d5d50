// Our renderings of subtitles set against ffmpeg's, which overlays its own decoding on a black video.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "bitstream/readers/dvb_sub_reader.h"
#include "bitstream/support/reader_client.h"
#include "subtitles.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace bitstream;

constexpr size_t kWidth = 720, kHeight = 576;

using Rows = std::vector<std::vector<uint8_t>>;

/// A shape that shows where each pixel landed: a slanted edge and bands of each code.
Rows Shape(size_t width, size_t height, std::vector<uint8_t> codes) {
  Rows rows(height, std::vector<uint8_t>(width, 0));
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = y / 2 + 2; x + 2 < width; ++x) rows[y][x] = codes[(x / 7 + y / 5) % codes.size()];
  }
  return rows;
}

/// Each field may start with a map table.
Bytes Object(uint16_t id, unsigned bits, const Rows& rows, ByteSpan top_map = {}, ByteSpan bottom_map = {}) {
  const Fields fields = CodeBitmap(bits, rows);
  return ObjectData(id, Join({Bytes(top_map.begin(), top_map.end()), fields.top}),
                    Join({Bytes(bottom_map.begin(), bottom_map.end()), fields.bottom}));
}

/// One display set with regions of each depth, and one that clears the page.
std::vector<Bytes> HandBuiltDisplaySets() {
  const std::vector<ClutEntry> colours = {
      {1, 2, 235, 128, 128, 0},   {2, 2, 81, 240, 90, 0},     {3, 2, 145, 34, 54, 0},       {4, 2, 41, 110, 240, 0},
      {0x10, 1, 210, 146, 16, 0}, {0x20, 1, 170, 16, 166, 0}, {0x30, 1, 106, 202, 222, 64}, {0x40, 1, 60, 128, 128, 0},
  };
  const Bytes map_2_to_8 = Hex("21 10 20 30 40");
  // Code 0 too is mapped, here to an opaque colour; the bottom field has the default map again.
  const Bytes map_2_to_4 = Hex("20 23 41");
  const Bytes shown = DataField({
      PageComposition(2, {{1, 100, 400}, {2, 300, 460}, {3, 500, 100}, {4, 10, 10}, {5, 200, 200}, {6, 400, 250}}),
      RegionComposition{
          .id = 1, .width = 120, .height = 40, .depth = 2, .clut = 0, .fill = false, .objects = {{7, 0, 0}}}
          .Pack(),
      RegionComposition{.id = 2, .width = 64, .height = 20, .depth = 3, .clut = 0, .objects = {{8, 4, 2}}}.Pack(),
      RegionComposition{.id = 3, .width = 50, .height = 30, .depth = 3, .clut = 0, .objects = {{9, 0, 0}}}.Pack(),
      RegionComposition{
          .id = 4, .width = 80, .height = 10, .depth = 1, .clut = 0, .background = 3, .objects = {{10, 20, 1}}}
          .Pack(),
      RegionComposition{.id = 5, .width = 40, .height = 16, .depth = 2, .clut = 0, .objects = {{11, 0, 0}}}.Pack(),
      RegionComposition{.id = 6, .width = 40, .height = 16, .depth = 3, .clut = 0, .objects = {{12, 3, 2}}}.Pack(),
      ClutDefinition(0, colours),
      Object(7, 4, Shape(120, 40, {1, 2, 3, 4})),
      Object(8, 2, Shape(56, 16, {1, 2, 3}), map_2_to_8, map_2_to_8),
      // ffmpeg loses the rest of an 8-bit object after a line that reaches the region's right edge.
      Object(9, 8, Shape(48, 30, {0x11, 0x80, 0xFF, 0x44, 0x2A})),
      Object(10, 2, Shape(40, 8, {1, 2})),
      Object(11, 2, Shape(40, 16, {1, 2, 3}), map_2_to_4),
      // The default map to 8 bits.
      Object(12, 4, Shape(36, 14, {1, 2, 3, 4, 8, 15})),
      EndOfDisplaySet(),
  });
  const Bytes cleared = DataField({PageComposition(0, {}, 1, 1), EndOfDisplaySet()});
  return {shown, cleared};
}

/// ffmpeg's picture at `seconds` after the first subtitle, as RGB.
Bytes FfmpegFrame(const std::string& path, int seconds) {
  return ReadFile(Ffmpeg("frame.rgb", "-f lavfi -i color=c=black:s=720x576:r=25:d=6,format=rgb24 -i " + Quote(path) +
                                          " -filter_complex '[0:v][1:s]overlay=format=rgb,select=eq(n\\," +
                                          std::to_string(25 * seconds) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24"));
}

struct Picture {
  Bytes rgba;
  std::array<uint32_t, 5> box;  ///< Left, top, right, bottom, empty.
};

std::vector<Picture> OurPictures(const std::vector<Bytes>& fields) {
  ReaderClient client(FORMAT_DVB_SUB);
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_RGBA), kOk);
  std::vector<Picture> pictures;
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) {
      Picture& picture = pictures.emplace_back(Picture{client.units.back().bytes, {}});
      for (uint32_t i = 0; i < 5; ++i) picture.box[i] = *client.I32(SR_PARAM_SUB_LEFT + i);
    }
    return 0;
  };
  for (size_t k = 0; k < fields.size(); ++k) client.Put(fields[k], 1000 * k);
  return pictures;
}

struct Area {
  size_t left = 0, top = 0, right = kWidth, bottom = kHeight;
};

/// Our RGBA over black, as ffmpeg blends it, within each area.
void ExpectAsFfmpegShowsIt(const Picture& ours, const Bytes& theirs, const std::vector<Area>& areas = {Area{}}) {
  ASSERT_EQ(ours.rgba.size(), kWidth * kHeight * 4);
  ASSERT_EQ(theirs.size(), kWidth * kHeight * 3);
  size_t differing = 0, lit = 0;
  for (size_t i = 0; i < kWidth * kHeight; ++i) {
    const size_t x = i % kWidth, y = i / kWidth;
    if (std::ranges::none_of(areas,
                             [&](const Area& a) { return a.left <= x && x < a.right && a.top <= y && y < a.bottom; })) {
      continue;
    }
    const uint8_t alpha = ours.rgba[4 * i + 3];
    bool any = false;
    for (size_t k = 0; k < 3; ++k) {
      const int blended = (ours.rgba[4 * i + k] * alpha + 127) / 255;
      any |= theirs[3 * i + k] != 0;
      if (std::abs(blended - theirs[3 * i + k]) > 3) ++differing;
    }
    lit += any;
  }
  EXPECT_EQ(differing, 0U);
  EXPECT_GT(lit, 1000U);
}

TEST(DvbSubFfmpeg, HandBuiltSubtitlesLookAsFfmpegRendersThem) {
  const std::vector<Bytes> fields = HandBuiltDisplaySets();
  const std::string path = Store("dvbsub.ts", Multiplexed(fields));
  const std::vector<Picture> ours = OurPictures(fields);
  ASSERT_EQ(ours.size(), 2U);
  ExpectAsFfmpegShowsIt(ours[0], FfmpegFrame(path, 1));
  EXPECT_EQ(ours[0].box, (std::array<uint32_t, 5>{10, 10, 550, 480, 0}));
  // The page without regions is delivered, and shows nothing, like ffmpeg's.
  EXPECT_EQ(ours[1].box, (std::array<uint32_t, 5>{0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 1}));
  EXPECT_TRUE(std::ranges::all_of(ours[1].rgba, [](uint8_t byte) { return byte == 0; }));
  const Bytes cleared = FfmpegFrame(path, 3);
  EXPECT_TRUE(std::ranges::all_of(cleared, [](uint8_t byte) { return byte == 0; }));
  // To be looked at, on black as above.
  Ffmpeg("dvbsub-ours.png", "-f lavfi -i color=c=black:s=720x576 -f rawvideo -pix_fmt rgba -s 720x576 -i " +
                                Quote(Store("dvbsub-ours.rgba", ours[0].rgba)) +
                                " -filter_complex overlay -frames:v 1");
}

/// ffmpeg ends an 8-bit code string with one zero byte where EN 300 743, 7.2.5.2 has two (it stops reading a line
/// at the region's edge). Knowing how wide its lines are, the test adds the second.
Bytes EndEightBitStrings(ByteSpan field, size_t width) {
  Bytes fixed;
  size_t at = 0;
  const auto next = [&] { return at < field.size() ? field[at++] : uint8_t{0}; };
  while (at < field.size()) {
    if (field[at] != 0x12) return Bytes(field.begin(), field.end());
    fixed.push_back(next());
    for (size_t pixels = 0; pixels < width && at < field.size();) {
      const uint8_t code = next();
      fixed.push_back(code);
      if (code) {
        ++pixels;
        continue;
      }
      const uint8_t run = next();
      fixed.push_back(run);
      pixels += run & 0x7F;
      if (run & 0x80) fixed.push_back(next());
    }
    if (at + 1 < field.size() && field[at] == 0x00 && field[at + 1] == 0xF0) {
      Append(fixed, Hex("00 00 F0"));
      at += 2;
    }
  }
  return fixed;
}

uint16_t Be16(ByteSpan bytes, size_t at) { return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]); }

/// ffmpeg writes its CLUT before the regions, which EN 300 743 puts after them; the test moves it there, and completes
/// the 8-bit code strings.
Bytes InOrder(ByteSpan segments) {
  Bytes before, cluts, after;
  bool regions_seen = false;
  std::map<uint16_t, size_t> widths;  // Of the region that shows each object, which ffmpeg places at its left edge.
  for (size_t at = 0; at + 6 <= segments.size();) {
    const size_t size = 6 + Be16(segments, at + 4);
    const ByteSpan segment = segments.subspan(at, std::min(size, segments.size() - at));
    const uint8_t type = segment[1];
    regions_seen |= type == 0x11;
    if (type == 0x11) {
      for (size_t object = 16; object + 6 <= segment.size(); object += 6) {
        widths[Be16(segment, object)] = Be16(segment, 8);
      }
    }
    Bytes taken(segment.begin(), segment.end());
    if (type == 0x13 && segment.size() >= 13 && (segment[8] & 0x0C) == 0) {
      const size_t top = Be16(segment, 9), bottom = Be16(segment, 11), width = widths[Be16(segment, 6)];
      if (13 + top + bottom <= segment.size()) {
        const Bytes top_field = EndEightBitStrings(segment.subspan(13, top), width);
        const Bytes bottom_field = EndEightBitStrings(segment.subspan(13 + top, bottom), width);
        BitPacker payload;
        payload.Raw(segment.subspan(6, 3)).Bits(16, top_field.size()).Bits(16, bottom_field.size());
        payload.Raw(top_field).Raw(bottom_field);
        taken = Segment(0x13, Be16(segment, 2), payload.bytes());
      }
    }
    Append(type == 0x12 ? cluts : regions_seen && type != 0x11 ? after : before, taken);
    at += size;
  }
  return Join({Hex("20 00"), before, cluts, after, Hex("FF")});
}

TEST(DvbSubFfmpeg, SubtitlesEncodedByFfmpegLookAsFfmpegRendersThem) {
  const std::string hand = Store("dvbsub.ts", Multiplexed(HandBuiltDisplaySets()));
  const std::string encoded = Ffmpeg("dvbsub-encoded.ts", "-i " + Quote(hand) + " -map 0 -c:s dvbsub");
  const Bytes payloads = StreamBytes(encoded, "s:0");
  std::vector<Bytes> fields;
  size_t at = 0;
  for (const Record& packet : Ffprobe(encoded, "-show_packets -select_streams s:0")) {
    const size_t size = packet.Number("size");
    ASSERT_LE(at + size, payloads.size());
    fields.push_back(InOrder(ByteSpan(payloads).subspan(at, size)));
    at += size;
  }
  ASSERT_EQ(fields.size(), 2U);
  const std::vector<Picture> ours = OurPictures(fields);
  ASSERT_EQ(ours.size(), 2U);
  ExpectAsFfmpegShowsIt(ours[0], FfmpegFrame(encoded, 1));
  EXPECT_EQ(ours[1].box[4], 1U);
  const Bytes cleared = FfmpegFrame(encoded, 3);
  EXPECT_TRUE(std::ranges::all_of(cleared, [](uint8_t byte) { return byte == 0; }));
}

}  // namespace
}  // namespace test
