/*
 * Checks the ProRes stream reader, which finds frames in a byte stream and hands them to a client
 * along with events and stream parameters. Each test encodes a few frames with ffmpeg, cuts them
 * at ffprobe's packet borders and feeds them whole, in small chunks, damaged or mixed with junk.
 * The delivered units must equal the intact frames byte for byte, and the events must tell when
 * sync was found or lost. Timestamps and buffering are observed through the units and through
 * captured log messages.
 */
#include "bitstream/readers/prores_stream_reader.h"

#include <gtest/gtest.h>

#include <map>

#include "bitstream/support/probed_video.h"
#include "bitstream/support/reader_client.h"
#include "support/log_capture.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;
using Units = std::vector<ReaderClient::Unit>;
constexpr int64_t kNoTime = ReaderClient::kNoTime;

/// The frames of an encoding, cut where ffprobe puts its packets.
struct Encoding {
  std::string path;
  std::vector<Bytes> frames;
};

Encoding Encode(const std::string& options, int frames = 3) {
  // Only the path is set here. The frames are cut once the file exists, since both the packet
  // borders and the bytes come from it.
  Encoding encoding{Ffmpeg("prores.mov", "-f lavfi -i testsrc2=s=208x70 -frames:v " + std::to_string(frames) +
                                             " -c:v prores_ks " + options)};
  encoding.frames = ProbedPackets(encoding.path, StreamBytes(encoding.path, "v:0"));
  return encoding;
}

/// ITU-T H.273 codes of ffprobe's colour names; 2 where it has none.
uint32_t ColourCode(const Record& frame, const char* field) {
  static const std::map<std::string, uint32_t> kCodes = {
      {"bt709", 1}, {"bt2020", 9}, {"bt2020nc", 9}, {"smpte2084", 16}};
  // A name that the table lacks also gives 2, so an encoding with other colours needs its entries
  // here first.
  return frame.Has(field) && kCodes.contains(frame.Text(field)) ? kCodes.at(frame.Text(field)) : 2;
}

TEST(ProResReader, AgreesWithFfprobeInChunksOfAnySize) {
  // ffmpeg leaves frame_rate_code 0, so each frame is given the code of its container's rate (SMPTE RDD 36).
  const std::map<std::string, uint8_t> rate_codes = {
      {"24000/1001", 1}, {"25/1", 3}, {"30000/1001", 4}, {"50/1", 6}, {"60000/1001", 7}};
  for (const char* options : {
           "-r 25 -profile:v hq -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc",
           "-r 30000/1001 -profile:v 4444 -pix_fmt yuva444p10le",
           "-r 50 -profile:v lt -flags +ildct -vf setfield=tff",
           "-r 24000/1001 -profile:v proxy -flags +ildct -vf setfield=bff",
           "-r 60000/1001 -profile:v hq -color_primaries bt709 -color_trc bt709 -colorspace bt709",
       }) {
    SCOPED_TRACE(options);
    Encoding encoding = Encode(options);
    const Record stream = Ffprobe(encoding.path, "-show_streams -select_streams v").at(0);
    const Record frame = Ffprobe(encoding.path, "-show_frames -select_streams v").at(0);
    // The rate code is the low nibble of byte 21, which is still 0, so OR sets it without touching
    // the aspect ratio in the high one. The frames are changed in place, so the units are compared
    // with the same changed bytes.
    for (Bytes& bytes : encoding.frames) bytes[21] |= rate_codes.at(stream.Text("r_frame_rate"));

    std::optional<std::vector<uint32_t>> first_events;
    // The last size exceeds any of these streams, so the whole stream comes as one chunk.
    for (size_t chunk_size : {size_t{1}, size_t{1000}, SIZE_MAX / 2}) {
      ReaderClient client(FORMAT_PRORES);
      client.PutAll(Join(encoding.frames), chunk_size);
      // Compared inside EXPECT_TRUE, so that a mismatch does not print whole frames.
      EXPECT_TRUE(client.UnitBytes() == encoding.frames) << chunk_size;
      // The run with chunks of one byte sets the events that the others must repeat.
      if (!first_events) first_events = client.events;
      EXPECT_EQ(client.events, *first_events) << chunk_size;
    }

    ReaderClient client(FORMAT_PRORES);
    client.PutAll(Join(encoding.frames));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_WIDTH), stream.Number("width"));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_HEIGHT), stream.Number("height"));
    EXPECT_EQ(client.Ratio(SR_PARAM_VIDEO_RATE_NUM, SR_PARAM_VIDEO_RATE_DEN), stream.Text("r_frame_rate"));
    EXPECT_EQ(client.Ratio(SR_PARAM_VIDEO_ASPECT_NUM, SR_PARAM_VIDEO_ASPECT_DEN, ':'),
              stream.Text("display_aspect_ratio"));
    const bool full_chroma = frame.Text("pix_fmt").find("444") != std::string::npos;
    // These are the codes for 4:4:4 and 4:2:2. The depth goes with them, 12 bits for the former
    // and 10 for the latter.
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_CHROMA_FORMAT), full_chroma ? 3u : 2u);
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_LUMA_DEPTH), full_chroma ? 12u : 10u);
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_PRIMARIES), ColourCode(frame, "color_primaries"));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_TRANSFER), ColourCode(frame, "color_transfer"));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_MATRIX), ColourCode(frame, "color_space"));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_FORMAT), VideoFormatInfo::kUnspecifiedVideoFormat);

    const bool interlaced = frame.Number("interlaced_frame");
    const uint32_t order = frame.Number("top_field_first") ? PIC_FLAG_TOP_FIELD_FIRST : PIC_FLAG_BOTTOM_FIELD_FIRST;
    EXPECT_EQ(client.I32(SR_PARAM_FIELD_MODE),
              static_cast<uint32_t>(interlaced ? FieldMode::kInterlacedFrame : FieldMode::kProgressive));
    // ProRes codes each frame on its own, so each is a key picture. A field order is flagged only
    // for interlaced ones.
    EXPECT_EQ(client.I32(SR_PARAM_PICTURE_FLAGS), PIC_FLAG_KEY | (interlaced ? order : 0));
    EXPECT_EQ(client.I32(SR_PARAM_UNIT_SIZE), 0u);
    EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_PRORES);
    // The changes are told once, before the first unit; the later frames bring only their data.
    // Three progressive frames thus give six events, interlaced ones seven.
    std::vector<uint32_t> events = {SR_EVENT_SYNC_FOUND, SR_EVENT_FORMAT_CHANGED, SR_EVENT_PIC_STRUCT_CHANGED};
    if (interlaced) events.push_back(SR_EVENT_FIELD_ORDER_CHANGED);
    events.insert(events.end(), encoding.frames.size(), SR_EVENT_HAVE_DATA);
    EXPECT_EQ(client.events, events);
  }
}

TEST(ProResReader, LosesSyncOnceOverJunkAndFindsTheNextFrame) {
  const std::vector<Bytes> frames = Encode("-profile:v lt", 5).frames;
  const struct {
    const char* what;
    Bytes junk;
  } cases[] = {
      {"noise", RandomBytes(5001)},
      {"a size of 4 GiB", Join({Hex("FFFFFFFF"), Ascii("icpf"), RandomBytes(300)})},
      {"a size beyond the largest frame", Join({Hex("06000001"), Ascii("icpf"), RandomBytes(30)})},
      {"a size short of a frame header", Join({Hex("0000001B"), Ascii("icpf"), RandomBytes(30)})},
      {"a header that is cut short", Join({Hex("00000100"), Ascii("icp")})},
  };
  // A size of 0x1B = 27 is one byte short of the 8 byte prefix and the smallest header of 20. The
  // header cut short runs straight into the next frame, whose first byte stands where the "f"
  // should be; the search must not swallow that frame.
  for (const auto& [what, junk] : cases) {
    for (size_t chunk_size : {size_t{1}, size_t{7}, SIZE_MAX / 2}) {
      SCOPED_TRACE(std::string(what) + " in chunks of " + std::to_string(chunk_size));
      ReaderClient client(FORMAT_PRORES);
      client.PutAll(Join({frames[0], frames[1], junk, frames[2], frames[3], frames[4]}), chunk_size);
      EXPECT_TRUE(client.UnitBytes() == frames);
      EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 1u);
      // Sync is found at the start and again behind the junk. The format is the same there, so it
      // is not announced a second time.
      EXPECT_EQ(client.Count(SR_EVENT_SYNC_FOUND), 2u);
      EXPECT_EQ(client.Count(SR_EVENT_FORMAT_CHANGED), 1u);
    }
  }

  // Bytes that the stream ends with are refuted as soon as they can be, however they come.
  for (size_t chunk_size : {size_t{1}, size_t{3}, SIZE_MAX / 2}) {
    ReaderClient client(FORMAT_PRORES);
    // The size is plausible and 0x69 is the "i" of the identifier, but the 00 after it is not a
    // "c". The sixth byte thus settles the matter, before a full header has arrived.
    client.PutAll(Join({frames[0], Hex("00001000 6900")}), chunk_size);
    EXPECT_EQ(client.events.back(), SR_EVENT_SYNC_LOST) << chunk_size;
  }

  // Joined in the middle of a frame, it has no sync to lose.
  ReaderClient client(FORMAT_PRORES);
  // The input starts 100 bytes into the first frame, so that frame is lost and delivery begins
  // with the second.
  client.PutAll(Join({Bytes(frames[0].begin() + 100, frames[0].end()), frames[1], frames[2]}), 10);
  EXPECT_TRUE(client.UnitBytes() == std::vector(frames.begin() + 1, frames.begin() + 3));
  EXPECT_EQ(client.events.front(), SR_EVENT_SYNC_FOUND);
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0u);
}

TEST(ProResReader, DropsAFrameThatDoesNotReadAndKeepsTheFramesBehindIt) {
  const std::vector<Bytes> frames = Encode("-profile:v lt", 4).frames;
  // Bytes of the frame header: frame_header_size, chroma_format, aspect_ratio_information.
  for (const auto& [offset, value] : {std::pair(9, 0xFF), std::pair(20, 0x48), std::pair(21, 0x40)}) {
    // The frame size stays intact, so the reader can step over the damaged frame to the next one
    // without losing sync.
    Bytes damaged = frames[1];
    damaged[offset] = static_cast<uint8_t>(value);
    ReaderClient client(FORMAT_PRORES);
    client.PutAll(Join({frames[0], damaged, frames[2], frames[3]}));
    EXPECT_TRUE(client.UnitBytes() == (std::vector{frames[0], frames[2], frames[3]})) << offset;
    EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0u);
  }
}

TEST(ProResReader, GivesEachTimeToTheNextFrameThatIsDelivered) {
  const std::vector<Bytes> frames = Encode("-profile:v proxy", 4).frames;
  const size_t half = frames[2].size() / 2;
  LogCapture log;
  ReaderClient client(FORMAT_PRORES);
  // Two frames in one chunk share one time: the first takes it and the second has none.
  client.Put(Join({frames[0], frames[1]}), 10);
  client.Put(ByteSpan(frames[2]).first(half));
  // Frame 2 began in a chunk without a time, so it takes the 30 that comes with its second half.
  client.Put(ByteSpan(frames[2]).subspan(half), 30);
  client.Put(ByteSpan(frames[3]).first(half), 40);
  // Frame 3 already has 40, so 50 is kept for a frame after it. None comes, which gives the
  // message about an unused timestamp.
  client.Put(ByteSpan(frames[3]).subspan(half), 50);
  EXPECT_EQ(client.End(), kOk);
  EXPECT_EQ(client.units, (Units{{frames[0], 10}, {frames[1], kNoTime}, {frames[2], 30}, {frames[3], 40}}));
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "Unfinished frame: buffer size " + std::to_string(half) + ", new timestamp 30",
                                "Unfinished frame: buffer size " + std::to_string(half) + ", new timestamp 50",
                                "Unused timestamp 50",
                            }));
  const StreamReaderChunk* chunk = nullptr;
  EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);

  // Losing sync drops the time, and a reset forgets the frame begun.
  client.Put(Join({Hex("00"), Bytes(frames[0].begin(), frames[0].begin() + half)}), 60);
  client.api->Reset(client.reader);
  client.Put(frames[1]);
  EXPECT_EQ(client.units.back(), (ReaderClient::Unit{frames[1], kNoTime}));
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 1u);
  const StreamReaderChunk no_bytes{nullptr, 0, 0};
  // A chunk with no data pointer is refused, even though its size is 0.
  EXPECT_EQ(client.api->PutData(client.reader, &no_bytes), kNullArgument);
}

TEST(ProResReader, KeepsNoMoreThanAFrameHeaderOfInputThatHoldsNone) {
  // The junk includes an identifier behind an impossible size, which must not make the reader wait
  // for gigabytes of input.
  Bytes junk = Join({RandomBytes(300000), Hex("FFFFFFF0"), Ascii("icpf"), RandomBytes(3000)});
  junk.insert(junk.end(), 100000, 0);
  LogCapture log;
  ReaderClient client(FORMAT_PRORES);
  ForEachChunk(junk, 4096, [&](ByteSpan chunk) { client.Put(chunk); });
  // A byte with a time makes the reader log how much it holds, which is how the test learns the
  // buffer size.
  client.Put(Hex("00"), 1);
  ASSERT_EQ(log.messages().size(), 1u);
  // The number is parsed out of the message behind its fixed text, so a change of that wording has
  // to be made here too.
  EXPECT_LT(std::stoul(log.messages()[0].substr(std::string("Unfinished frame: buffer size ").size())),
            ProResFrame::kPrefixSize);
  // Sync was never found, so there is none to lose either.
  EXPECT_TRUE(client.events.empty());
}

}  // namespace
}  // namespace test
