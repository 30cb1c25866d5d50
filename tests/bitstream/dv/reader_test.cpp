/*
 * Encodes short DV clips with ffmpeg, feeds them through ReaderClient to the DV reader, and
 * compares the delivered frames, parameters and events with ffprobe's answers or an expected list.
 * Encode and Frames supply a clip and its cut into frames; the tests then join, damage or reorder
 * those frames and vary the chunk size. Two phases matter throughout: until a second frame begins
 * the reader is still learning the frame size, and after that it can deliver a frame without
 * seeing the next. Each ReaderClient gathers units and events over its whole life, so counts run
 * across End and Reset.
 */
#include "bitstream/readers/dv_stream_reader.h"

#include <gtest/gtest.h>

#include "bitstream/support/probed_video.h"
#include "bitstream/support/reader_client.h"
#include "support/log_capture.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;
using Units = std::vector<ReaderClient::Unit>;
constexpr int64_t kNoTime = ReaderClient::kNoTime;

// The options follow the input, so ffmpeg applies size, rate and pixel format to the output and
// not to the generated source.
std::string Encode(const std::string& options, int frames) {
  return Ffmpeg("video.dv", "-f lavfi -i testsrc2 -frames:v " + std::to_string(frames) + " " + options);
}

std::vector<Bytes> Frames(const std::string& path) { return ProbedPackets(path, ReadFile(path)); }

/// Sets DISP in every source control pack of a VAUX section.
void SetDisplayMode(Bytes& stream, uint8_t disp) {
  // Each 80-byte block holds 3 identifier bytes and then 15 packs of 5, so packs start at 3, 8 and
  // so on up to 73, and the last two bytes are never taken for a pack.
  constexpr size_t kIdSize = 3, kPackSize = 5, kPacks = 15;
  for (size_t block = 0; block < stream.size(); block += kDvBlockSize) {
    // The section type is the top three bits of a block's first byte; the test is made for each
    // block because a VAUX section spans three of them.
    if (stream[block] >> 5 != kDvVaux) continue;
    for (size_t pack = block + kIdSize; pack < block + kIdSize + kPacks * kPackSize; pack += kPackSize) {
      // Only the low three bits are replaced, so disp must be 0 to 7; a larger value would spill
      // into the neighbouring bits.
      if (stream[pack] == DV_PACK_HEADER_VSC) stream[pack + 2] = static_cast<uint8_t>((stream[pack + 2] & ~7) | disp);
    }
  }
}

TEST(DvReader, AgreesWithFfprobeInChunksOfAnySize) {
  for (const char* options : {
           "-s 720x480 -r 30000/1001 -pix_fmt yuv411p -vf setfield=tff",
           "-s 720x480 -r 30000/1001 -pix_fmt yuv422p -aspect 16:9 -vf setfield=bff",
           "-s 720x576 -r 25 -pix_fmt yuv420p -aspect 16:9 -vf setfield=bff",
           "-s 720x576 -r 25 -pix_fmt yuv422p -vf setfield=tff",
           "-s 1440x1080 -r 25 -pix_fmt yuv422p -vf setfield=tff",
           "-s 1280x1080 -r 30000/1001 -pix_fmt yuv422p -vf setfield=bff",
           "-s 960x720 -r 50 -pix_fmt yuv422p",
           "-s 960x720 -r 60000/1001 -pix_fmt yuv422p",
       }) {
    SCOPED_TRACE(options);
    const std::string path = Encode(options, 3);
    const std::vector<Bytes> frames = Frames(path);
    const Record stream = Ffprobe(path, "-show_streams -select_streams v").at(0);
    const Record frame = Ffprobe(path, "-show_frames -select_streams v").at(0);

    std::optional<std::vector<uint32_t>> first_events;
    // The last size exceeds any stream here, so everything goes in with one call. The other two
    // split headers and packs across calls.
    for (size_t chunk_size : {size_t{1}, size_t{4999}, SIZE_MAX / 2}) {
      if (chunk_size == 1 && frames[0].size() > 144000) continue;  // For time: the same code cuts all sizes.
      ReaderClient client(FORMAT_DV);
      client.PutAll(Join(frames), chunk_size);
      EXPECT_TRUE(client.UnitBytes() == frames) << chunk_size;
      // The first size that runs sets the reference, which is 4999 where single bytes are skipped;
      // cutting the input differently must not change the order or number of events.
      if (!first_events) first_events = client.events;
      EXPECT_EQ(client.events, *first_events) << chunk_size;
    }

    ReaderClient client(FORMAT_DV);
    client.PutAll(Join(frames));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_WIDTH), stream.Number("width"));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_HEIGHT), stream.Number("height"));
    EXPECT_EQ(client.Ratio(SR_PARAM_VIDEO_RATE_NUM, SR_PARAM_VIDEO_RATE_DEN), stream.Text("r_frame_rate"));
    EXPECT_EQ(client.Ratio(SR_PARAM_VIDEO_ASPECT_NUM, SR_PARAM_VIDEO_ASPECT_DEN, ':'),
              stream.Text("display_aspect_ratio"));
    EXPECT_EQ(client.I32(SR_PARAM_UNIT_SIZE), frames[0].size());

    const bool interlaced = frame.Number("interlaced_frame");
    // Has meaning only for interlaced frames; for progressive ones it is left out of the expected
    // flags below.
    const uint32_t order = frame.Number("top_field_first") ? PIC_FLAG_TOP_FIELD_FIRST : PIC_FLAG_BOTTOM_FIELD_FIRST;
    EXPECT_EQ(client.I32(SR_PARAM_FIELD_MODE),
              static_cast<uint32_t>(interlaced ? FieldMode::kInterlacedFrame : FieldMode::kProgressive));
    EXPECT_EQ(client.I32(SR_PARAM_PICTURE_FLAGS), PIC_FLAG_KEY | (interlaced ? order : 0));
    // The whole list is compared, so each change is announced once, before the first frame, and
    // three frames give three data events at the end.
    std::vector<uint32_t> events = {SR_EVENT_SYNC_FOUND, SR_EVENT_FORMAT_CHANGED, SR_EVENT_PIC_STRUCT_CHANGED};
    if (interlaced) events.push_back(SR_EVENT_FIELD_ORDER_CHANGED);
    events.insert(events.end(), frames.size(), SR_EVENT_HAVE_DATA);
    EXPECT_EQ(client.events, events);
  }
}

TEST(DvReader, TakesTheAspectFromTheDisplayModeAsFfprobeDoes) {
  // The first is signalled as IEC 61834 (APT 0), the second as SMPTE 314M.
  for (const char* options : {"-s 720x576 -r 25 -pix_fmt yuv420p", "-s 720x480 -r 30000/1001 -pix_fmt yuv411p"}) {
    Bytes stream = ReadFile(Encode(options, 2));
    // These are all the values of a three-bit field. Each pass overwrites the last one's value in
    // the same stream, so one encode serves all eight.
    for (uint8_t disp = 0; disp < 8; ++disp) {
      SCOPED_TRACE(std::string(options) + ", DISP " + std::to_string(disp));
      SetDisplayMode(stream, disp);
      const Record probed = Ffprobe(Store("display.dv", stream), "-show_streams -select_streams v").at(0);
      ReaderClient client(FORMAT_DV);
      client.PutAll(stream);
      EXPECT_EQ(client.Ratio(SR_PARAM_VIDEO_ASPECT_NUM, SR_PARAM_VIDEO_ASPECT_DEN, ':'),
                probed.Text("display_aspect_ratio"));
    }
  }
}

TEST(DvReader, LosesSyncOnceOverJunkAndFindsTheNextFrame) {
  const std::vector<Bytes> frames = Frames(Encode("-s 720x576 -r 25 -pix_fmt yuv420p", 5));
  // Eight blocks are 640 bytes: enough for the header, subcode and VAUX blocks that open a frame,
  // but far short of its first sequence of 12000.
  const Bytes frame_start = Bytes(frames[0].begin(), frames[0].begin() + 8 * kDvBlockSize);
  for (const auto& [what, junk] :
       {std::pair("noise", RandomBytes(5001)), std::pair("a lone frame start", frame_start),
        std::pair("a frame start and two sequences", Bytes(frames[0].begin(), frames[0].begin() + 30000))}) {
    for (size_t chunk_size : {size_t{3}, size_t{97}, SIZE_MAX / 2}) {
      SCOPED_TRACE(std::string(what) + " in chunks of " + std::to_string(chunk_size));
      ReaderClient client(FORMAT_DV);
      client.PutAll(Join({frames[0], frames[1], junk, frames[2], frames[3], frames[4]}), chunk_size);
      // The frames on both sides of the junk must arrive whole and nothing of the junk may be
      // delivered, even where it opens like a real frame.
      EXPECT_TRUE(client.UnitBytes() == frames) << client.units.size();
      EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 1u);
      EXPECT_EQ(client.Count(SR_EVENT_SYNC_FOUND), 2u);
      // The format is the same after the gap, so finding sync again does not announce it a second
      // time.
      EXPECT_EQ(client.Count(SR_EVENT_FORMAT_CHANGED), 1u);
    }
  }

  // Joined inside a DIF sequence, and not at the start of a block, it has no sync to lose.
  for (const size_t joined_at : {size_t{12000 + 1234}, size_t{6 * kDvBlockSize}}) {
    // Offset 13234 falls 34 bytes into a block, as 1234 = 15 * 80 + 34, while 480 is the block
    // boundary just after the first sequence's VAUX section. In both cases the rest of frame 0 is
    // passed over, although most of it is there.
    ReaderClient client(FORMAT_DV);
    client.PutAll(
        Join({Bytes(frames[0].begin() + static_cast<ptrdiff_t>(joined_at), frames[0].end()), frames[1], frames[2]}),
        1000);
    EXPECT_TRUE(client.UnitBytes() == std::vector(frames.begin() + 1, frames.begin() + 3)) << joined_at;
    EXPECT_EQ(client.events.front(), SR_EVENT_SYNC_FOUND);
    EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0u);
  }
}

TEST(DvReader, LosesSyncWhileLearningOverWhatNoFrameHolds) {
  const std::vector<Bytes> frames = Frames(Encode("-s 720x576 -r 25 -pix_fmt yuv420p", 4));
  // One DIF sequence is 150 blocks of 80 bytes; a 576-line frame of this kind has 12 of them, or
  // 144000 bytes.
  constexpr size_t kSequence = 12000;
  Bytes bad_section = frames[0];
  // The seventh block of the fourth sequence, right after its VAUX section. Type 5 has no section
  // size, so the reader cannot step over it.
  bad_section[3 * kSequence + 6 * kDvBlockSize] = 0xBF;  // SCT 5
  Bytes bad_pack = frames[0];
  // Sequence 3 is odd, so its source pack is the first pack of the first VAUX block, at 36000 +
  // 240 + 3; a header of 0x62 there is not the 0x60 that the pack must have.
  bad_pack[3 * kSequence + 3 * kDvBlockSize + 3] = 0x62;  // In the place of the source pack.
  const struct {
    const char* what;
    Bytes first;
    // What Put returns for the whole input. Eight sequences fit neither the 10 nor the 12 of a
    // frame, yet only cost sync; the two damaged sections also make the call report bad data.
    Result result;
  } cases[] = {
      {"eight sequences to a frame", Bytes(frames[0].begin(), frames[0].begin() + 8 * kSequence), kOk},
      {"an unknown section type", bad_section, kBadData},
      {"a VAUX section that does not read", bad_pack, kBadData},
  };
  for (const auto& [what, first, result] : cases) {
    SCOPED_TRACE(what);
    ReaderClient client(FORMAT_DV);
    // Everything goes in with one call, so the frames after the damage must still be delivered
    // when that call returns an error.
    EXPECT_EQ(client.Put(Join({first, frames[1], frames[2], frames[3]})), result);
    EXPECT_TRUE(client.UnitBytes() == std::vector(frames.begin() + 1, frames.end()));
    // The first frame gains sync but never gets as far as a format, so the format events come only
    // after the second sync.
    EXPECT_EQ(client.events, (std::vector<uint32_t>{SR_EVENT_SYNC_FOUND, SR_EVENT_SYNC_LOST, SR_EVENT_SYNC_FOUND,
                                                    SR_EVENT_FORMAT_CHANGED, SR_EVENT_PIC_STRUCT_CHANGED,
                                                    SR_EVENT_FIELD_ORDER_CHANGED, 1, 1, 1}));
  }
}

TEST(DvReader, KeepsNoMoreThanTheLargestFrameWhileNoSecondFrameBegins) {
  Bytes frames = ReadFile(Encode("-s 720x576 -r 25 -pix_fmt yuv420p", 8));
  // The sequence number is the high half of the second identifier byte. With 1 in place of 0 at
  // each later multiple of 144000, no second frame ever begins and the size cannot be learned.
  for (size_t frame = 144000; frame < frames.size(); frame += 144000) frames[frame + 1] = 0x17;  // Dseq 1.
  // Five more subcode sections after the first sequence make the video section that would end at 576000 end well
  // beyond the first block of a frame that began there.
  Bytes shifted = frames;
  // Each pass inserts 160 bytes at the same place, 800 in all, so everything after the first
  // sequence moves by ten blocks.
  for (int section = 0; section < 5; ++section) {
    Bytes subcode(2 * kDvBlockSize, 0xFF);
    subcode[0] = kDvSubcode << 5 | 0x1F;
    shifted.insert(shifted.begin() + 12000, subcode.begin(), subcode.end());
  }
  for (const Bytes& stream : {frames, shifted}) {
    LogCapture log;
    ReaderClient client(FORMAT_DV);
    ForEachChunk(stream, 400, [&](ByteSpan chunk) { client.Put(chunk, 1); });
    client.Put(Hex("00"), 1);
    EXPECT_EQ(client.events, (std::vector<uint32_t>{SR_EVENT_SYNC_FOUND, SR_EVENT_SYNC_LOST}));
    std::vector<size_t> kept;
    for (const std::string& message : log.messages()) {
      // The number starts five characters after the match, the length of "size ", and stoul stops
      // at the first character that is not a digit.
      if (message.starts_with("Unfinished")) kept.push_back(std::stoul(message.substr(message.find("size ") + 5)));
    }
    // The peak may pass the largest frame by one block at most, and by the end less than 800 bytes
    // may remain, so the buffer does not grow with the input.
    EXPECT_LE(std::ranges::max(kept), StreamReaderDv::kMaxFrameSize + kDvBlockSize);
    EXPECT_LT(kept.back(), 10 * kDvBlockSize);
  }
}

TEST(DvReader, GivesEachTimeToTheNextFrameAndNothingAtTheEnd) {
  const std::vector<Bytes> frames = Frames(Encode("-s 720x480 -r 30000/1001 -pix_fmt yuv411p", 4));
  ReaderClient client(FORMAT_DV);
  client.Put(Join({frames[0], frames[1], frames[2]}), 10);
  // Only the start of the fourth frame, so that End meets an incomplete one; its time of 20 must
  // not show up on any unit.
  client.Put(ByteSpan(frames[3]).first(1000), 20);
  EXPECT_EQ(client.End(), kOk);
  // The first frame is delivered once the second has begun, which tells its size.
  EXPECT_EQ(client.units, (Units{{frames[0], 10}, {frames[1], kNoTime}, {frames[2], kNoTime}}));
  const StreamReaderChunk* chunk = nullptr;
  EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);
  // Parameters can still be read after End.
  EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_DV);
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_CHROMA_FORMAT), 2u);
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_MATRIX), 2u);

  // Reset must drop the 1000 bytes held, or the rest of frame 3 would complete it as a fourth
  // unit. The size has to be learned anew too, so the whole frame after it waits for another and
  // the count stays at three.
  client.api->Reset(client.reader);
  client.Put(ByteSpan(frames[3]).subspan(1000), 30);
  client.Put(frames[0]);
  EXPECT_EQ(client.units.size(), 3u);
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0u);
}

}  // namespace
}  // namespace test
