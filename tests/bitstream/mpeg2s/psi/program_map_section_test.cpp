/*
 * Covers the program map section from its wire layout to the JSON that describes its streams. Byte
 * strings are read, compared field by field and written back, and malformed ones must be refused
 * with a given log message. Other tests fill in members that are not carried on the wire, to show
 * that they reach the JSON but do not make two sections differ. The last tests call the audio and
 * video JSON writers directly, without a section around them.
 */
#include "bitstream/mpeg2s/psi/program_map_section.h"

#include <rapidjson/document.h>

#include <vector>

#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/mpeg2s/psi/format_info_json.h"
#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"
#include "support/tools.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::ExpectFields;
using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;
using Pmt = ProgramMapSection;

// The body starts at PCR_PID. The section length counts 5 header bytes before it and 4 CRC bytes
// behind it, so the four bytes FFFF F000 give 5 + 4 + 4 = 13.
test::Bytes WithBody(const char* body) { return test::LongSection({.table_id = 2}, Hex(body)); }

template <class Info>
std::string Json(Result (*write)(rapidjson::Value&, JsonAllocator&, const Info&, bool), const Info& info, bool named) {
  // Created as an object, because the writer adds its members straight to the value it is given.
  rapidjson::Document document(rapidjson::kObjectType);
  write(document, document.GetAllocator(), info, named);
  return JsonToString(document);
}

TEST(ProgramMap, Layouts) {
  ExpectWire<Pmt>(test::Pmt(7, 0x100, {{0x1B, 0x100, {}}, {3, 0x101, Hex("0A 04 656E67 00")}}, 5, Hex("80 01 AA")),
                  "section_name='PMT' service_name='' program_number=7 version_number=5 PCR_PID=0x100 "
                  "program_info_length=3 program_info.0.descriptor_tag=0x80 program_elements.#=2 "
                  "program_elements.0.stream_type=0x1B program_elements.0.format='Unspecified' "
                  "program_elements.0.format_info=- program_elements.1.elementary_PID=0x101 "
                  "program_elements.1.ES_info_length=6 program_elements.1.descriptors.0.descriptor_tag=10");
  ExpectWire<Pmt>(WithBody("FFFF F000"), "section_length=13 program_elements=[]");
  ExpectWire<Pmt>(WithBody("FFFF F007 80 05 0102030405"), "section_length=20 program_info.#=1 program_elements=[]");
  // A descriptor that passes the end of its loop takes nothing of the next element.
  ExpectWire<Pmt>(WithBody("FFFF F000  02 E100 F003 80 05 01  03 E101 F000"), "program_elements.1.stream_type=3",
                  {.rewritten = WithBody("FFFF F000  02 E100 F000  03 E101 F000")});
}

TEST(ProgramMap, Checks) {
  ExpectRefused<Pmt>(test::Pat({}), "table_id(0) == TABLE_ID_TS_program_map_section(2)");
  ExpectRefused<Pmt>(WithBody("FFFF F0"),
                     "section_length(12) not in range [((16+2+5+1+8+8+3+13+4+12 + 32) / 8)(13), 1021(1021)]");
  // The four CRC bytes are not counted as remaining: only 80 00 is left for the 3 bytes that were
  // announced.
  ExpectRefused<Pmt>(WithBody("FFFF F003 8000"), "bitstream_remaining_bytes(bs)(2) >= program_info_length(3)");
  ExpectRefused<Pmt>(WithBody("FFFF F000 02 E100 F001"), "bitstream_remaining_bytes(bs)(0) >= e.ES_info_length(1)");
  // An element cut within its fixed five bytes is reported as kNotEnoughData, unlike a loop length
  // that is too large.
  ExpectRefused<Pmt>(WithBody("FFFF F000 02 E100"), "", kNotEnoughData);
}

TEST(ProgramMap, ReadsOneElementAtTheCursor) {
  const Pmt pmt;
  const test::Bytes bytes = Hex("1B E100 F003 06 01 02  03");
  BitstreamContext context = ReadContext(bytes);
  Pmt::Element element;
  ASSERT_EQ(pmt.ReadElement(context, element), kOk);
  EXPECT_EQ(element, Pmt::Element(0x1B, 0x100, 3, {std::make_shared<DataStreamAlignmentDescriptor>(1, 2)}));
  // The element takes 5 + 3 bytes, which leaves the trailing 03 unread for whatever follows.
  EXPECT_EQ(BytesLeft(context), 1U);

  const test::LogCapture log;
  const test::Bytes cut = Hex("02 E100 F001");
  context = ReadContext(cut);
  EXPECT_EQ(pmt.ReadElement(context, element), kBadData);
  EXPECT_TRUE(log.Contains("bitstream_remaining_bytes(bs)(0) >= e.ES_info_length(1)"));
}

TEST(ProgramMap, OnlyWhatIsOnTheWireMakesAChange) {
  const auto received = test::ReadAs<Pmt>(test::Pmt(1, 0x100, {{2, 0x100, Hex("06 01 02")}}));
  // Built with lengths of 0, where the received section has 3 for the loop and 1 for the
  // descriptor. It is written once before the comparison.
  Pmt stored(1, 0, 1, 0, 0, 0x100, {}, {{2, 0x100, 0, {std::make_shared<DataStreamAlignmentDescriptor>(0, 2)}}});
  test::Written(stored);
  stored.PID = 0x20;
  stored.service_name = "News";
  stored.psi_origin_info.source_url = stored.elements[0].source_url = "udp://a";
  stored.elements[0].payload_kind = PayloadKind::kPes;
  stored.elements[0].format = FORMAT_MPEG2V;
  stored.elements[0].video_info.width = 720;
  EXPECT_TRUE(SectionEqual(stored, received));
  // The alignment type goes from 2 to 3, which would change the bytes sent, so this one has to be
  // noticed.
  stored.elements[0].descriptors = {std::make_shared<DataStreamAlignmentDescriptor>(1, 3)};
  EXPECT_FALSE(SectionEqual(stored, received));
}

// Read from the wire, the elements take storage for their number at once: grown one at a time, each growth would move
// all those before it, which a flood of PMT versions pays for every one.
TEST(ProgramMap, ReadsItsElementsIntoStorageOfTheirNumber) {
  std::vector<test::PmtElement> streams;
  for (uint16_t pid = 0x100; pid < 0x114; ++pid) {
    // Even PIDs get a loop of 6 bytes and odd ones none, so elements take 11 or 5 bytes and their
    // number does not follow from the section length alone.
    streams.push_back({0x03, pid, pid % 2 == 0 ? Hex("0A04 656E6700") : test::Bytes{}});
  }
  const auto pmt = test::ReadAs<Pmt>(test::Pmt(1, 0x100, streams));
  EXPECT_EQ(pmt.elements.size(), streams.size());
  // For 20 elements, a vector that doubles from one would end with a capacity of 32.
  EXPECT_EQ(pmt.elements.capacity(), streams.size());
}

TEST(ProgramMap, JsonDescribesEachStreamByItsClass) {
  Pmt pmt(1, 0, 1, 0, 0, 0x100, {}, std::vector<Pmt::Element>(3));
  pmt.service_provider_name = "Us";
  pmt.elements[0].format = FORMAT_AC3;
  // The channel count is far beyond the position array. The JSON must stop at 255 positions, and
  // the text in format_info at 1023 characters, instead of following the count.
  pmt.elements[0].audio_info = {.sample_rate = 48000, .sample_format = FORMAT_AC3, .channel_count = 1 << 20};
  pmt.elements[0].audio_info.channel_position.fill(E_CHANNEL_FRONT_LEFT_OF_CENTER);
  pmt.elements[1].format = FORMAT_JPEG;
  pmt.elements[1].video_info.width = 640;
  // Neither audio nor video, so the stream gets no format_info.
  pmt.elements[2].format = FORMAT_SCTE35;
  ExpectFields(pmt,
               "service_provider_name='Us' program_elements.0.audio_info.sample_rate=48000 "
               "program_elements.0.audio_info.channel_position.#=255 program_elements.0.video_info=- "
               "program_elements.1.video_info.width=640 program_elements.1.video_info.aspect.den=0 "
               "program_elements.1.video_info.content_light_level_info=- program_elements.2.format_info=-");

  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(to_string(&pmt, VisitMode::kJsonWrite).c_str());
  const auto& elements = document["program_elements"];
  EXPECT_EQ(elements[0]["format_info"].GetStringLength(), 1023U);
  EXPECT_TRUE(std::string(elements[1]["format_info"].GetString()).starts_with("JPEG "));
}

TEST(FormatInfoJson, Audio) {
  const AudioInfo info{.channel_count = 2, .channel_position = {E_CHANNEL_NONE, E_CHANNEL_FRONT_RIGHT}};
  EXPECT_EQ(Json(AudioInfoJson, info, false),
            R"({"sample_rate":0,"sample_format":0,"channel_count":2,"channel_position":[0,2]})");
  // With names, members that are 0 are left out and a channel without a position becomes null.
  // With numbers, the zeros are written.
  EXPECT_EQ(Json(AudioInfoJson, info, true), R"({"channel_count":2,"channel_position":[null,"FRONT_RIGHT"]})");
  // The format code has its top bit set and appears as a negative 32-bit number. A channel count
  // of -1 yields no position list.
  EXPECT_EQ(Json(AudioInfoJson, AudioInfo{.sample_format = FORMAT_PCM, .channel_count = -1}, false),
            R"({"sample_rate":0,"sample_format":-1476395008,"channel_count":-1})");
}

TEST(FormatInfoJson, HdrMetadataNeedsAPlausibleDisplay) {
  // The primaries sit on values that still pass: 5, 37000 and 42000. Members left at 0, such as
  // the average light level, do not appear in the named output.
  VideoInfo info{.full_range = 1,
                 .pic_struct = E_PIC_STRUCT_FRAME_TFF,
                 .display_primaries_x = {5, 6, 37000},
                 .display_primaries_y = {7, 8, 42000},
                 .white_point_x = 9,
                 .white_point_y = 10,
                 .max_display_mastering_luminance = 50000,
                 .min_display_mastering_luminance = 1,
                 .max_content_light_level = 65535};
  const std::string picture = R"({"video_signal_type":{"full_range":1},"pic_struct":"FRAME_TFF")";
  const std::string display =
      R"(,"mastering_display_colour_volume":{"display_primaries_x[0]":5,"display_primaries_y[0]":7,)"
      R"("display_primaries_x[1]":6,"display_primaries_y[1]":8,"display_primaries_x[2]":37000,)"
      R"("display_primaries_y[2]":42000,"white_point_x":9,"white_point_y":10,)"
      R"("max_display_mastering_luminance":50000,"min_display_mastering_luminance":1})";
  EXPECT_EQ(Json(VideoInfoJson, info, true),
            picture + display + R"(,"content_light_level_info":{"max_content_light_level":65535}})");
  // One above what 16 bits hold. The whole light level object goes, including the valid 65535,
  // while the display volume stays.
  info.max_pic_average_light_level = 65536;
  EXPECT_EQ(Json(VideoInfoJson, info, true), picture + display + "}");
  info.max_pic_average_light_level = 1;
  // 4 is just below the accepted 5. Without a plausible display the light levels are dropped as
  // well, although they are in range again.
  info.display_primaries_x[1] = 4;
  EXPECT_EQ(Json(VideoInfoJson, info, true), picture + "}");
}

}  // namespace
}  // namespace bitstream
