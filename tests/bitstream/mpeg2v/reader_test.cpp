/*
 * Drives the MPEG-2 video reader through ReaderClient and checks the units, events, parameters and
 * log messages that come out. One part packs streams by hand: small builders make header and slice
 * chunks, lists of chunks are joined, and a start code goes before each. The other part takes
 * streams encoded by ffmpeg, or captures, and holds the reader against ffprobe's packets and
 * frames. A unit can stay open until the next start code arrives, so a stream is closed by PutAll
 * or End before its last unit is compared. Where several pictures are checked, their parameters
 * are read inside the SR_EVENT_HAVE_DATA callback, because the next picture replaces them.
 */
#include "bitstream/readers/mpeg2_video_reader.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <numeric>
#include <string>

#include "bitstream/common/video_ratios.h"
#include "bitstream/support/reader_client.h"
#include "logging/log.h"
#include "platform/text.h"
#include "support/tools.h"

namespace bitstream {
namespace {

using namespace test;
using Units = std::vector<ReaderClient::Unit>;
constexpr int64_t kNoTime = ReaderClient::kNoTime;

// Headers packed by hand: 720x576 at 4:3 and 30000/1001, Main profile at Main level.
const Bytes kSequence = Hex("B3 2D0 240 2 4 FFFFE380");
// The digit after 48 holds progressive_sequence, two bits of chroma_format and the top bit of the
// horizontal size extension. 2 is 0010, interlaced 4:2:0, and the A in the next constant is 1010,
// the same but progressive.
const Bytes kInterlaced = Hex("B5 1 48 2 00 01 00 00");
const Bytes kProgressive = Hex("B5 1 48 A 00 01 00 00");
// The 40 in the last byte is closed_gop. The 08 is the marker bit inside the time code, which is
// zero otherwise.
const Bytes kGop = Hex("B8 00 08 00 40");
// In these picture coding extensions, 8 is the extension id, FFFF the four f_codes, and the next
// digit ends in picture_structure: 3 for a frame, 1 for a top field, 2 for a bottom field. In the
// byte behind it 80 is top_field_first and 02 is repeat_first_field; in the last byte 80 is
// progressive_frame.
const Bytes kTopFieldFirst = Hex("B5 8 FFFF 3 80 00");
const Bytes kBottomFieldFirst = Hex("B5 8 FFFF 3 00 00");
const Bytes kProgressiveFrame = Hex("B5 8 FFFF 3 00 80");
const Bytes kRepeatedField = Hex("B5 8 FFFF 3 82 80");
const Bytes kTopField = Hex("B5 8 FFFF 1 00 00");
const Bytes kBottomField = Hex("B5 8 FFFF 2 00 00");
const Bytes kSequenceEnd = Hex("B7");

/// H.262 6.2.3: a picture header with the f_codes that MPEG-2 requires.
Bytes Picture(uint32_t temporal_reference, uint32_t type) {
  // The 16 ones are vbv_delay. The leading 8 zero bits are the picture start code value, so the
  // result is a chunk like the constants above.
  BitPacker bits = BitPacker().Bits(8, 0).Bits(10, temporal_reference).Bits(3, type).Ones(16);
  for (uint32_t i = 1; i < type; ++i) bits.Flag(false).Bits(3, 7);
  return bits.Flag(false).Align().bytes();
}

// The row is also the start code value, so it must lie in 01 to AF, and the reader's order check
// compares these values.
Bytes Slice(uint8_t row) { return {row, 0x08, 0xAA, 0x55}; }  // quantiser_scale_code 1

/// Each chunk behind 00 00 01.
Bytes Stream(const std::vector<Bytes>& chunks) {
  Bytes stream;
  // An empty chunk leaves a bare start code. Tests use that to complete the chunk before it or to
  // feed a chunk without content.
  for (const Bytes& chunk : chunks) Append(stream, Join({Hex("000001"), chunk}));
  return stream;
}

/// An I frame that opens a sequence, and a B frame.
const std::vector<Bytes> kOpening = {kSequence, kInterlaced, kGop, Picture(2, 1), kTopFieldFirst, Slice(1), Slice(2)};
// Has no sequence header, so it gives a unit only behind a stream part that brought one.
const std::vector<Bytes> kB = {Picture(0, 3), kTopFieldFirst, Slice(1), Slice(2)};

std::vector<Bytes> Concat(std::initializer_list<std::vector<Bytes>> parts) {
  std::vector<Bytes> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<Bytes> UnitBytes(const ReaderClient& client) {
  std::vector<Bytes> units;
  // Leaves the times out, for tests that compare bytes alone.
  for (const auto& unit : client.units) units.push_back(unit.bytes);
  return units;
}

/// Takes the place of `g_qlog` while it lives, and keeps each message behind the function that logged it.
class StepLog {
 public:
  // The lines are shared by all instances, so a new log starts by clearing what the last one kept.
  // Two logs must not overlap, or the second would wipe the first one's lines.
  StepLog() : previous_(std::exchange(g_qlog, &Entry)) { lines_.clear(); }
  // A copy would put the previous logger back when it dies, while the original still expects to
  // receive messages.
  StepLog(const StepLog&) = delete;
  ~StepLog() { g_qlog = previous_; }

  bool Contains(const std::string& function, const std::string& message) const {
    return std::ranges::find(lines_, function + ": " + message) != lines_.end();
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // The format is the seventh parameter and its arguments start at the eighth. Entry is static, so
  // no hidden `this` shifts the count.
  VELUNDA_PRINTF(7, 8)
  static int64_t Entry(int32_t, uint32_t, const char*, const char*, const char* function, uint32_t, const char* format,
                       ...) {
    va_list arguments;
    va_start(arguments, format);
    // A null function name becomes an empty string, because building a std::string from null is
    // undefined.
    lines_.push_back(std::string(function ? function : "") + ": " + platform::FormatV(format, arguments));
    va_end(arguments);
    return 0;
  }

  logging::LogEntry previous_;
  // Static because the logger is a plain function pointer, which gives Entry no way to reach an
  // instance.
  static inline std::vector<std::string> lines_;
};

// Lists the chunks of the current unit as numbers. It has to be called while the unit is being
// announced, since the list is gone once the stream has ended; an unanswered parameter gives an
// empty list.
std::vector<uint32_t> ChunkCodes(const ReaderClient& client) {
  uint64_t address = 0, count = 0;
  std::vector<uint32_t> codes;
  if (client.api->GetParamPair(client.reader, SR_PARAM_MPEG2V_CHUNKS, &address, &count) != kOk) return codes;
  for (const StartCodeChunk& chunk : std::span(FromParam<const StartCodeChunk>(address), count)) {
    // Extensions share the start code B5, so the id is added as a fourth-bit group: extension 8
    // becomes 0xB58. Plain codes stay at or below 0xFF and cannot collide with these.
    codes.push_back(chunk.code == MPEG2_STARTCODE_EXTENSION ? 0xB50 | chunk.extension_id : chunk.code);
  }
  return codes;
}

// Follows two pictures through the reader in pieces of 7 bytes, which split start codes and
// headers at arbitrary places. User data stand at sequence, GOP and picture level, and a sequence
// end closes the second picture.
TEST(Mpeg2VideoReader, CutsPicturesAtTheirHeadersAndAnnouncesEachChunk) {
  const std::vector<Bytes> first = {kSequence,     kInterlaced,    Hex("B2 01"), kGop,     Hex("B2 02"),
                                    Picture(2, 1), kTopFieldFirst, Hex("B2 03"), Slice(1), Slice(2)};
  const std::vector<Bytes> second = Concat({kB, {kSequenceEnd}});
  ReaderClient client(FORMAT_MPEG2V);
  // A start other than 0 shows that positions count from what the client sets: the second unit
  // must begin at 1000 plus the size of the first.
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 1000);
  struct Seen {
    uint32_t type, flags, order, size;
    uint64_t position;
    std::vector<uint32_t> codes;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) {
      seen.push_back({*client.I32(SR_PARAM_PICTURE_TYPE), *client.I32(SR_PARAM_PICTURE_FLAGS),
                      *client.I32(SR_PARAM_PICTURE_ORDER), *client.I32(SR_PARAM_UNIT_SIZE),
                      *client.I64(SR_PARAM_POSITION), ChunkCodes(client)});
    }
    return 0;
  };
  client.PutAll(Stream(Concat({first, second})), 7);

  // Chunk events come in stream order, and user data have a different number at each level: 260
  // behind the sequence, 262 behind the GOP and 272 behind the picture. Event 1 closes each unit.
  // 0, 7 and 8 come before the first unit's 1 and not again, because the second picture changes
  // nothing they report. The sequence end, 275, still belongs to the second unit.
  EXPECT_EQ(client.events, (std::vector<uint32_t>{256, 257, 260, 261, 262, 263, 264, 272, 273, 273, 0, 7, 8, 1,  //
                                                  263, 264, 273, 273, 275, 1}));
  EXPECT_EQ(UnitBytes(client), (std::vector{Stream(first), Stream(second)}));
  const uint32_t first_size = static_cast<uint32_t>(Stream(first).size());
  const uint32_t second_size = static_cast<uint32_t>(Stream(second).size());
  EXPECT_EQ(seen, (std::vector<Seen>{
                      {1, PIC_FLAG_KEY | PIC_FLAG_REFERENCE | PIC_FLAG_IDR | PIC_FLAG_TOP_FIELD_FIRST, 2, first_size,
                       1000, std::vector<uint32_t>{0xB3, 0xB51, 0xB2, 0xB8, 0xB2, 0x00, 0xB58, 0xB2, 0x01, 0x02}},
                      {3, PIC_FLAG_TOP_FIELD_FIRST, 0, second_size, 1000 + first_size,
                       std::vector<uint32_t>{0x00, 0xB58, 0x01, 0x02, 0xB7}},
                  }));

  const uint32_t format[] = {720, 576, 4, 3, 30000, 1001, 8, 8, 1, 5, 0, 2, 2, 2};
  // Walks the ids as a consecutive range, so the table above must have one value for each id from
  // width to matrix, in the order of the ids.
  for (uint32_t id = SR_PARAM_VIDEO_WIDTH; id <= SR_PARAM_VIDEO_MATRIX; ++id) {
    EXPECT_EQ(client.I32(id), format[id - SR_PARAM_VIDEO_WIDTH]) << id;
  }
  EXPECT_EQ(client.I32(SR_PARAM_FIELD_MODE), 2u);
  // Both ids must lead to the same object, not to two equal ones. At the end it still holds the
  // headers of the last picture, a B picture.
  EXPECT_EQ(client.Object<mpeg2_headers>(SR_PARAM_HEADERS), client.Object<mpeg2_headers>(SR_PARAM_MPEG2V_HEADERS));
  EXPECT_EQ(client.Object<mpeg2_headers>(SR_PARAM_HEADERS)->pic_header.picture_coding_type, 3);
  // Unlike the headers, the chunk list is not kept after its unit has been handed over.
  EXPECT_EQ(client.Object<StartCodeChunk>(SR_PARAM_MPEG2V_CHUNKS), nullptr);
}

TEST(Mpeg2VideoReader, TellsFieldModeAndOrderOfEachPicture) {
  using Pictures = std::vector<std::pair<uint32_t, uint32_t>>;  // Field mode and flags, but the type's.
  // B pictures are neither key nor reference pictures, so the flags that remain describe fields
  // alone.
  const auto b = [](const Bytes& coding) { return std::vector<Bytes>{Picture(0, 3), coding, Slice(1)}; };
  const auto b_after_gop = [](const Bytes& coding) {
    return std::vector<Bytes>{kGop, Picture(0, 3), coding, Slice(1)};
  };
  // Field mode is 0 without a coding extension (MPEG-1), 1 for a progressive frame, 2 for an
  // interlaced frame and 3 for a single field. In a progressive sequence repeat and order flags
  // are not reported, even if the picture sets them. For fields, the first one behind a GOP header
  // fixes the order for those that follow; without such a header no order is claimed.
  const struct {
    const char* name;
    std::vector<Bytes> stream;
    Pictures pictures;
  } cases[] = {
      {"frames",
       Concat({{kSequence, kInterlaced}, b(kProgressiveFrame), b(kTopFieldFirst), b(kBottomFieldFirst)}),
       {{1, 0}, {2, PIC_FLAG_TOP_FIELD_FIRST}, {2, PIC_FLAG_BOTTOM_FIELD_FIRST}}},
      {"repeated field", Concat({{kSequence, kInterlaced}, b(kRepeatedField)}), {{1, PIC_FLAG_REPEAT_FIELD}}},
      {"progressive sequence",
       Concat({{kSequence, kProgressive}, b(kRepeatedField), b(kTopFieldFirst)}),
       {{1, 0}, {1, 0}}},
      {"top field first",
       Concat({{kSequence, kInterlaced}, b_after_gop(kTopField), b(kBottomField), b(kTopField), b(kBottomField)}),
       {{3, PIC_FLAG_IDR | PIC_FLAG_TOP_FIELD | PIC_FLAG_TOP_FIELD_FIRST},
        {3, PIC_FLAG_BOTTOM_FIELD | PIC_FLAG_TOP_FIELD_FIRST},
        {3, PIC_FLAG_TOP_FIELD | PIC_FLAG_TOP_FIELD_FIRST},
        {3, PIC_FLAG_BOTTOM_FIELD | PIC_FLAG_TOP_FIELD_FIRST}}},
      {"bottom field first",
       Concat({{kSequence, kInterlaced}, b_after_gop(kBottomField), b(kTopField)}),
       {{3, PIC_FLAG_IDR | PIC_FLAG_BOTTOM_FIELD | PIC_FLAG_BOTTOM_FIELD_FIRST},
        {3, PIC_FLAG_TOP_FIELD | PIC_FLAG_BOTTOM_FIELD_FIRST}}},
      {"fields without a GOP header",
       Concat({{kSequence, kInterlaced}, b(kTopField), b(kBottomField)}),
       {{3, PIC_FLAG_TOP_FIELD}, {3, PIC_FLAG_BOTTOM_FIELD}}},
      {"MPEG-1", {kSequence, kGop, Picture(0, 1), Slice(1), Picture(1, 2), Slice(1)}, {{0, 0x7}, {0, 0x2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderClient client(FORMAT_MPEG2V);
    Pictures pictures;
    client.on_event = [&](uint32_t event) {
      if (event == SR_EVENT_HAVE_DATA) {
        pictures.emplace_back(*client.I32(SR_PARAM_FIELD_MODE), *client.I32(SR_PARAM_PICTURE_FLAGS));
      }
      return 0;
    };
    client.PutAll(Stream(c.stream));
    EXPECT_EQ(pictures, c.pictures);
    // Relies on each MPEG-2 stream of the table having its sequence extension in second place.
    // Where the GOP header stands there, the stream is MPEG-1 and the chroma format stays 0.
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_CHROMA_FORMAT), c.stream[1] == kGop ? 0u : 1u);
    size_t changes = 0;
    // The mode counts as 0 before the first picture. The modes 1, 2, 2 of the first case thus give
    // two changes, and the 0, 0 of MPEG-1 gives none.
    for (size_t i = 0; i < c.pictures.size(); ++i) changes += c.pictures[i].first != (i ? c.pictures[i - 1].first : 0);
    EXPECT_EQ(client.Count(SR_EVENT_PIC_STRUCT_CHANGED), changes);
  }
}

// Gives one answer to one kind of chunk event and 0 to the rest, then compares the stored unit,
// its chunk list and the IDR flag. Client units are passed without a start code prefix; the
// expected units show the reader adding it.
TEST(Mpeg2VideoReader, StoresWhatTheClientAnswersForEachChunk) {
  const std::vector<Bytes> stream = {kSequence, kInterlaced, kGop, Picture(2, 1), kTopFieldFirst, Slice(1)};
  // The same GOP header with closed_gop cleared. A unit that holds it is expected to be flagged
  // IDR just as with the closed one.
  const Bytes open_gop = Hex("B8 00 08 00 00");
  const Bytes user_data = Hex("B2 AA BB");
  // An answer without a meaning of its own, 0x12345, leaves the chunk out like a skip, while a
  // negative one gives up the whole picture.
  const struct {
    uint32_t event;
    int32_t answer;
    Bytes client_unit;
    std::vector<Bytes> unit;
  } cases[] = {
      {SR_EVENT_MPEG2V_GOP_HEADER,
       SR_RESULT_SKIP_PACKET,
       {},
       {kSequence, kInterlaced, Picture(2, 1), kTopFieldFirst, Slice(1)}},
      {SR_EVENT_MPEG2V_GOP_HEADER,
       SR_RESULT_REPLACE_UNIT,
       open_gop,
       {kSequence, kInterlaced, open_gop, Picture(2, 1), kTopFieldFirst, Slice(1)}},
      {SR_EVENT_MPEG2V_PICTURE_HEADER,
       SR_RESULT_INSERT_BEFORE,
       user_data,
       {kSequence, kInterlaced, kGop, user_data, Picture(2, 1), kTopFieldFirst, Slice(1)}},
      {SR_EVENT_MPEG2V_PICTURE_CODING_EXTENSION,
       SR_RESULT_INSERT_AFTER,
       user_data,
       {kSequence, kInterlaced, kGop, Picture(2, 1), kTopFieldFirst, user_data, Slice(1)}},
      {SR_EVENT_MPEG2V_SLICE, 0x12345, {}, {kSequence, kInterlaced, kGop, Picture(2, 1), kTopFieldFirst}},
      // A client unit needs a start code value and one byte more; without one, nothing is put in.
      {SR_EVENT_MPEG2V_SEQUENCE_EXTENSION,
       SR_RESULT_REPLACE_UNIT,
       Hex("B5"),
       {kSequence, kGop, Picture(2, 1), kTopFieldFirst, Slice(1)}},
      {SR_EVENT_MPEG2V_SLICE, SR_RESULT_INSERT_AFTER, {}, stream},
      // The picture is dropped, and its extension and slice with it.
      {SR_EVENT_MPEG2V_PICTURE_HEADER, -1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    ReaderClient client(FORMAT_MPEG2V);
    std::vector<uint32_t> codes;
    client.on_event = [&](uint32_t event) {
      if (event == SR_EVENT_HAVE_DATA) codes = ChunkCodes(client);
      if (event != c.event) return 0;
      if (!c.client_unit.empty()) {
        // The unit must be set before the answer is returned, since the answer tells the reader to
        // use it. The bytes belong to the table and outlive the client.
        client.api->SetParamPair(client.reader, SR_PARAM_CLIENT_UNIT, ToParam(c.client_unit.data()),
                                 c.client_unit.size());
      }
      return c.answer;
    };
    client.PutAll(Stream(stream));
    // A dropped picture means no unit at all, which is different from one empty unit.
    EXPECT_EQ(UnitBytes(client), c.unit.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{Stream(c.unit)});
    // Inserted chunks count in the list and skipped ones do not, so it must be as long as the
    // expected unit.
    EXPECT_EQ(codes.size(), c.unit.size());
    // The IDR flag depends on the GOP header that is stored, not the one that was read: skipping
    // the header clears the flag although the sequence header is still in the unit.
    const bool gop = std::ranges::any_of(c.unit, [](const Bytes& chunk) { return chunk[0] == MPEG2_STARTCODE_GROUP; });
    EXPECT_EQ(client.I32(SR_PARAM_PICTURE_FLAGS).value_or(0) & PIC_FLAG_IDR, gop ? PIC_FLAG_IDR : 0u);
  }
}

TEST(Mpeg2VideoReader, ChecksTheSliceOrderOfEachPictureAfresh) {
  // The client drops every chunk of the first picture, whose last slice must not bind the next.
  ReaderClient client(FORMAT_MPEG2V);
  size_t skipped = 0;
  client.on_event = [&](uint32_t event) {
    // Chunk events start at the sequence header's number, and the comparison before `&&` keeps
    // other events out of the count. The first 7 chunk events are those of kOpening. Its last
    // slice is 2, so the slice 1 of kB would be out of order if the old value survived. The
    // skipped sequence header must still count as read, or kB would be dropped for lack of one.
    return event >= SR_EVENT_MPEG2V_SEQUENCE_HEADER && skipped++ < kOpening.size() ? SR_RESULT_SKIP_PACKET : 0;
  };
  client.PutAll(Stream(Concat({kOpening, kB})));
  EXPECT_EQ(UnitBytes(client), std::vector<Bytes>{Stream(kB)});
}

// Each Put has its own time, or none. A time belongs to the first picture whose headers begin in
// or after that input, and a time that arrives in the middle of a picture waits for the next.
TEST(Mpeg2VideoReader, TimesAPictureByTheInputThatItsHeadersBeginIn) {
  ReaderClient client(FORMAT_MPEG2V);
  std::vector<uint64_t> times_at_format_change;
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_FORMAT_CHANGED) times_at_format_change.push_back(*client.I64(SR_PARAM_UNIT_TIME));
    return 0;
  };
  client.Put(Stream(kOpening), 10);
  client.Put(Stream({Slice(3)}), 20);  // Begins inside the I frame, so its time is the next picture's.
  client.Put(Stream(kB));
  client.Put(Stream({Picture(1, 3), kTopFieldFirst, Slice(1)}), 30);
  // This picture takes 40, and 50 waits behind it. Slice 1 after slice 2 then drops the picture,
  // so neither 40, 50 nor 60 appears in the expected units and the next picture has no time.
  client.Put(Stream({Picture(5, 2), kBottomFieldFirst, Slice(1)}), 40);
  client.Put(Stream({Slice(2)}), 50);
  client.Put(Stream({Slice(1)}), 60);  // Out of order: the picture and the time that waits behind it are lost.
  client.Put(Stream({Picture(6, 3), kTopFieldFirst, Slice(1)}));
  client.End();
  EXPECT_EQ(client.units, (Units{{Stream(Concat({kOpening, {Slice(3)}})), 10},
                                 {Stream(kB), 20},
                                 {Stream({Picture(1, 3), kTopFieldFirst, Slice(1)}), 30},
                                 {Stream({Picture(6, 3), kTopFieldFirst, Slice(1)}), kNoTime}}));
  // The format is announced before the unit, under the time of the one before.
  EXPECT_EQ(times_at_format_change, std::vector<uint64_t>{static_cast<uint64_t>(kNoTime)});

  // User data out of place go with the picture behind them, and so does the time of their input.
  ReaderClient stray(FORMAT_MPEG2V);
  stray.Put(Stream(kOpening), 10);
  stray.Put(Stream(Concat({{Hex("B2 01")}, kB})), 20);
  stray.End();
  EXPECT_EQ(stray.units, (Units{{Stream(kOpening), 10}, {Stream(Concat({{Hex("B2 01")}, kB})), 20}}));

  // A codec configuration between two units leaves the waiting time to the next picture.
  ReaderClient configured(FORMAT_MPEG2V);
  configured.Put(Stream(kOpening), 10);
  configured.Put(Stream({Slice(3), kSequenceEnd, {}}), 20);  // The start code behind completes the end.
  // A configuration is accepted only between units, which is why the sequence end had to be
  // completed first.
  const Bytes config = Stream({kSequence, kInterlaced});
  EXPECT_EQ(
      configured.api->SetParamPair(configured.reader, SR_PARAM_CODEC_CONFIG, ToParam(config.data()), config.size()),
      kOk);
  configured.PutAll(Stream(kB));
  EXPECT_EQ(configured.units.back(), (ReaderClient::Unit{Stream(kB), 20}));
}

TEST(Mpeg2VideoReader, DropsWhatCannotBePartOfAPicture) {
  // Needs a sequence header read earlier, so it shows whether the reader is able to go on at a
  // given place.
  const std::vector<Bytes> p = {Picture(3, 2), kTopFieldFirst, Slice(1), Slice(2)};
  // Each row has the units that must survive and the message that must be logged, or null for
  // silence. The unreadable picture header has type 0, a forbidden value: after the code 00 come
  // ten zero bits, three zero bits of type and 16 ones. Slices 1, 3, 2 fail at 2 < 3, and the
  // slice 4 behind them is lost too, as its picture is already given up. After a sequence error,
  // pictures are dropped until the next sequence header, not just the next picture.
  const struct {
    const char* name;
    std::vector<Bytes> stream;
    std::vector<std::vector<Bytes>> units;
    const char* log;
  } cases[] = {
      {"before the first sequence header", Concat({kB, kOpening}), {kOpening}, nullptr},
      {"empty and short chunks",
       Concat({{kSequence, kInterlaced, kGop, Picture(2, 1), kTopFieldFirst, Slice(1), {}, Hex("B5"), Slice(2)}, kB}),
       {kOpening, kB},
       nullptr},
      {"unknown start code", Concat({kOpening, {Hex("B0 12")}, kB}), {kOpening, kB}, "Unknown startcode: 0xB0"},
      {"unknown extension", Concat({kOpening, {Hex("B5 60")}, kB}), {kOpening, kB}, "Unknown extension_id: 0x06"},
      {"slices out of order",
       Concat({kOpening, {Picture(3, 2), kTopFieldFirst, Slice(1), Slice(3), Slice(2), Slice(4)}, kB}),
       {kOpening, kB},
       "slice_start_code(2) < prev_slice_startcode(3)"},
      {"a picture header that does not read",
       Concat({kOpening, {Hex("00 00 07 FF F8"), kTopFieldFirst, Slice(1), Slice(2)}, kB}),
       {kOpening, kB},
       "mpeg2_pic_header_read(&bs, &r->headers.pic_header) failed\n"},
      {"sequence error", Concat({kOpening, {Hex("B4")}, p, kB, kOpening, p}), {kOpening, kOpening, p}, nullptr},
      {"user data of a dropped picture",
       Concat({kOpening, {Picture(3, 2), Hex("B5 8F"), Hex("B2 03"), Slice(1)}, kB}),
       {kOpening, kB},
       "mpeg2_pic_ext_read(&bs, &r->headers.pic_coding_ext) failed\n"},
      // Neither has a picture of its own, so each goes with the next.
      {"user data behind the last slice",
       Concat({kOpening, {Hex("B2 01")}, kB}),
       {kOpening, Concat({{Hex("B2 01")}, kB})},
       "Incorrect state transition from \"PICTURE_DATA\" to \"USER_DATA\""},
      {"a sequence end behind a dropped picture",
       Concat({kOpening, {Picture(3, 2), kTopFieldFirst, Slice(2), Slice(1), kSequenceEnd}, kOpening}),
       {kOpening, Concat({{kSequenceEnd}, kOpening})},
       "slice_start_code(1) < prev_slice_startcode(2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the client so that it is already in place when the client is built and still
    // there when the client is destroyed.
    const StepLog log;
    ReaderClient client(FORMAT_MPEG2V);
    client.PutAll(Stream(c.stream), 5);
    std::vector<Bytes> expected;
    for (const auto& unit : c.units) expected.push_back(Stream(unit));
    EXPECT_EQ(UnitBytes(client), expected);
    // What the reader ignores on purpose, it does not log.
    if (c.log) {
      EXPECT_TRUE(log.Contains("parse_chunk", c.log)) << testing::PrintToString(log.lines());
    } else {
      EXPECT_EQ(log.lines(), std::vector<std::string>{});
    }
  }

  // After a reset the rest of the picture has no header.
  ReaderClient client(FORMAT_MPEG2V);
  client.Put(Stream(kOpening));
  // The opening picture was still waiting for a start code to end it, so the reset discards it.
  // The sequence stays known, as kB comes out without a new sequence header.
  client.api->Reset(client.reader);
  client.PutAll(Stream(Concat({{Slice(3)}, kB})));
  EXPECT_EQ(UnitBytes(client), std::vector<Bytes>{Stream(kB)});
}

// Covers three limits: the bytes of a unit, the chunks of a unit, and the bytes the splitter holds
// for one unfinished chunk. After each, a normal picture must come out again.
TEST(Mpeg2VideoReader, KeepsEachUnitAndItsChunksWithinBounds) {
  const std::vector<Bytes> p = {Picture(3, 2), kTopFieldFirst, Slice(1)};
  const StepLog log;
  ReaderClient client(FORMAT_MPEG2V);
  // A slice that would make its unit larger than allowed drops the picture, however the bytes come.
  Bytes slice = Slice(1);
  // The slice alone is as large as a unit may be, so any header in front takes it over the limit.
  // The filler 0x21 contains no zero byte and cannot form a start code.
  slice.resize(Mpeg2VideoReader::kMaxUnitSize, 0x21);
  const Bytes headers = Stream({kSequence, kInterlaced, kGop, Picture(2, 1), kTopFieldFirst});
  client.Put(headers);
  ForEachChunk(Stream({slice}), 1 << 20, [&](ByteSpan chunk) { client.Put(chunk); });
  client.Put(Stream(p));
  // The reported size is what the unit would have reached: the headers, the 3 bytes of the start
  // code and the slice.
  const std::string size = std::to_string(headers.size() + 3 + slice.size());
  EXPECT_TRUE(log.Contains("PushChunk", "Max size exceeded: " + size)) << testing::PrintToString(log.lines());

  // So does a chunk more than the unit can list.
  std::vector<Bytes> chunks = {kSequence, kInterlaced};
  // Keeps the two sequence chunks and fills up with user data: 2 + 65535 = 65537, one more than
  // the limit in the message below.
  chunks.resize(Mpeg2VideoReader::kMaxChunks + 1, Hex("B2 01"));
  client.Put(Stream(Concat({chunks, kOpening})));
  EXPECT_TRUE(log.Contains("PushChunk", "Max chunks exceeded: 65537"));
  client.End();
  EXPECT_EQ(UnitBytes(client), (std::vector{Stream(p), Stream(kOpening)}));

  // A chunk that never ends costs what the splitter can hold, and then the reader starts over.
  ReaderClient endless(FORMAT_MPEG2V);
  endless.Put(Stream(kOpening));
  const Bytes junk(1 << 22, 0x21);
  Result result = kOk;
  // Offers at most 40 pieces of 4 MiB, 160 MiB in all, so the test ends even if the limit is never
  // reported.
  for (int i = 0; i < 40 && result == kOk; ++i) result = endless.Put(junk);
  EXPECT_EQ(result, kOutOfMemory);
  endless.PutAll(Stream(Concat({kOpening, p})));
  EXPECT_EQ(UnitBytes(endless), (std::vector{Stream(kOpening), Stream(p)}));
}

TEST(Mpeg2VideoReader, AnnouncesTheFormatOfACodecConfiguration) {
  const Bytes config = Stream({kSequence, kProgressive});
  ReaderClient client(FORMAT_MPEG2V);
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_CSD_MODE, 1), kOk);
  EXPECT_EQ(client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, ToParam(config.data()), config.size()), kOk);
  // The chunks of a configuration raise no events of their own; the client hears just about the
  // format and the field mode.
  EXPECT_EQ(client.events, (std::vector<uint32_t>{SR_EVENT_FORMAT_CHANGED, SR_EVENT_PIC_STRUCT_CHANGED}));
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_WIDTH), 720u);
  EXPECT_EQ(client.I32(SR_PARAM_UNIT_SIZE), 0u);
  uint64_t address = 0, size = 0;
  ASSERT_EQ(client.api->GetParamPair(client.reader, SR_PARAM_CSD, &address, &size), kOk);
  EXPECT_EQ(ToHex(BytesFromParam(address, size)), ToHex(config));
  ASSERT_EQ(client.api->GetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, &address, &size), kOk);
  EXPECT_EQ(ToHex(BytesFromParam(address, size)), ToHex(config));

  // Only between units, and only with a sequence extension.
  const Bytes mpeg1 = Stream({kSequence});
  // A sequence header alone is refused, because without the extension it does not describe an
  // MPEG-2 stream.
  EXPECT_EQ(client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, ToParam(mpeg1.data()), mpeg1.size()),
            kUnknownTag);
  client.Put(Stream({kSequence, kInterlaced, kGop}));
  // This start code completes the GOP header, so a unit is open and the configuration is refused.
  // The picture header itself has nothing behind it yet and is not announced, which leaves three
  // chunk events.
  client.Put(Stream({Picture(0, 1)}));
  EXPECT_EQ(client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, ToParam(config.data()), config.size()),
            kNotAvailable);
  EXPECT_EQ(client.events.size(), 2u + 3);  // The sequence header, its extension and the GOP header.
}

TEST(Mpeg2VideoReader, AnswersItsParameters) {
  ReaderClient client(FORMAT_MPEG2V);
  EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_MPEG2V);
  EXPECT_EQ(client.I32(SR_PARAM_PID), ClientValues::kNoPid);
  EXPECT_EQ(client.I32(SR_PARAM_PASSTHROUGH), 0u);
  EXPECT_EQ(client.I64(SR_PARAM_PASSTHROUGH), 0u);
  EXPECT_EQ(client.I32(SR_PARAM_CSD_MODE), 0u);
  EXPECT_EQ(client.I32(SR_PARAM_FIELD_MODE), 0u);
  EXPECT_EQ(client.I64(SR_PARAM_UNIT_TIME), static_cast<uint64_t>(kNoTime));
  uint64_t address = 0, size = 0;
  EXPECT_EQ(client.api->GetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, &address, &size), kNotAvailable);
  EXPECT_EQ(client.Object<uint8_t>(SR_PARAM_CSD), nullptr);
  uint32_t value = 0;
  EXPECT_EQ(client.api->GetParamI32(client.reader, 0x12345, &value), kUnknownParam);
  // The override makes the interlaced opening picture report field mode 1 and no top-field-first
  // flag, although its headers say otherwise.
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_PROGRESSIVE_OVERRIDE, 1), kOk);
  client.PutAll(Stream(kOpening));
  EXPECT_EQ(client.I32(SR_PARAM_FIELD_MODE), 1u);
  EXPECT_EQ(client.I32(SR_PARAM_PICTURE_FLAGS), PIC_FLAG_KEY | PIC_FLAG_REFERENCE | PIC_FLAG_IDR);
  // CSD mode 0 keeps the format's unit to itself.
  EXPECT_EQ(client.Object<uint8_t>(SR_PARAM_CSD), nullptr);
  // The mode is looked at when the parameter is read: the unit becomes visible without any further
  // input.
  client.api->SetParamI32(client.reader, SR_PARAM_CSD_MODE, 1);
  EXPECT_NE(client.Object<uint8_t>(SR_PARAM_CSD), nullptr);
}

// Streams from ffmpeg, in a transport stream so that each picture has its PTS.

struct ProbedPicture {
  Bytes bytes;
  int64_t pts;
  size_t position;  ///< In the elementary stream.
  // What ffprobe says about the packet and the decoded frame. The frame is empty if none was found
  // for the packet.
  Record packet, frame;
};

// Joins two ffprobe listings. Packets come in stream order and frames in display order, so with B
// pictures they cannot be paired by index; the file position that both carry is the key.
std::vector<ProbedPicture> Probe(const std::string& path, const Bytes& es) {
  std::map<int64_t, Record> frames;
  for (const Record& frame : Ffprobe(path, "-show_frames -select_streams v:0")) {
    // If two frames name the same position, the first one is kept.
    frames.emplace(frame.Number("pkt_pos"), frame);
  }
  std::vector<ProbedPicture> pictures;
  size_t offset = 0;
  for (const Record& packet : Ffprobe(path, "-show_packets -select_streams v:0")) {
    // Packet sizes are added up to cut the elementary stream into pictures, which presumes that
    // packets follow each other without gaps. The comparison behind the loop checks that the sizes
    // cover the stream exactly.
    const size_t size = static_cast<size_t>(packet.Number("size"));
    const auto start = es.begin() + static_cast<ptrdiff_t>(offset);
    const auto frame = frames.find(packet.Number("pos"));
    pictures.push_back({Bytes(start, start + static_cast<ptrdiff_t>(size)), packet.Number("pts"), offset, packet,
                        frame == frames.end() ? Record{} : frame->second});
    offset += size;
  }
  EXPECT_EQ(offset, es.size());
  return pictures;
}

/// Each picture as a PES packet would bring it: its first piece with its time.
void PutPictures(ReaderClient& client, const std::vector<ProbedPicture>& pictures, size_t chunk_size) {
  for (const ProbedPicture& picture : pictures) {
    // Handed out once by the exchange below: a picture of 400 bytes in pieces of 184 goes in as
    // 184 with the PTS, then 184 and 32 without.
    int64_t time = picture.pts;
    ForEachChunk(picture.bytes, chunk_size, [&](ByteSpan chunk) { client.Put(chunk, std::exchange(time, kNoTime)); });
  }
  client.End();
}

// Returns ffmpeg's text with one checksum for each decoded frame, so two streams with equal texts
// decode to the same pictures.
std::string FrameDigests(const Bytes& es) {
  return Shell("ffmpeg -v error -i " + Quote(Store("video.m2v", es)) + " -f framemd5 -");
}

/// ITU-T H.273 codes of the names that ffprobe gives them.
uint32_t ColourCode(const Record& stream, const std::string& field) {
  const std::map<std::string, uint32_t> codes = {{"bt709", 1}, {"bt470bg", 5}, {"gamma28", 5}, {"smpte170m", 6}};
  // An absent field is looked up as an empty name, which is not in the table, and so becomes
  // unspecified. So does a name the table lacks: a new colour option in the tests needs its entry
  // here.
  const auto code = codes.find(stream.Has(field) ? stream.Text(field) : "");
  return code == codes.end() ? VideoFormatInfo::kUnspecifiedColour : code->second;
}

// Encodes one clip with different options, among them B pictures, both field orders, 4:2:2, a
// display extension and MPEG-1, and compares each picture's parameters with ffprobe's.
TEST(Mpeg2VideoReader, AgreesWithFfprobeAndDecodesAlike) {
  const struct {
    std::string options;
    uint64_t bit_rate;  ///< As the encoder was told; 0 where it chose.
  } cases[] = {
      {"-c:v mpeg2video -bf 2 -g 6 -b:v 2M -maxrate 3M -bufsize 1M", 3000000},
      {"-c:v mpeg2video -bf 2 -flags +ildct+ilme -top 1 -aspect 16:9 -r 30000/1001", 0},
      {"-c:v mpeg2video -bf 1 -flags +ildct+ilme -top 0 -pix_fmt yuv422p -b:v 100M -maxrate 120M -bufsize 9M",
       120000000},
      {"-c:v mpeg2video -seq_disp_ext 1 -video_format 2 -color_primaries bt470bg -color_trc gamma28 "
       "-colorspace smpte170m -s 720x576 -aspect 4:3",
       0},
      {"-c:v mpeg1video -bf 2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string path =
        Ffmpeg("reader.ts", "-f lavfi -i testsrc2=s=352x288:r=25 -frames:v 15 " + c.options + " -f mpegts");
    const Bytes es = StreamBytes(path, "v:0");
    const std::vector<ProbedPicture> pictures = Probe(path, es);
    const Record stream = Ffprobe(path, "-show_streams -select_streams v:0").at(0);
    const bool mpeg1 = stream.Text("codec_name") == "mpeg1video";
    // Single bytes are the hardest split for the parser. The size of the whole stream hands over
    // each picture in one piece, since no picture is larger than that.
    for (const size_t chunk_size : {size_t{1}, es.size()}) {
      ReaderClient client(FORMAT_MPEG2V);
      std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint64_t, uint32_t, uint64_t>> seen;
      client.on_event = [&](uint32_t event) {
        if (event == SR_EVENT_HAVE_DATA) {
          seen.emplace_back(*client.I32(SR_PARAM_PICTURE_TYPE), *client.I32(SR_PARAM_PICTURE_FLAGS),
                            *client.I32(SR_PARAM_FIELD_MODE), *client.I64(SR_PARAM_POSITION),
                            *client.I32(SR_PARAM_UNIT_SIZE), *client.I64(SR_PARAM_UNIT_TIME));
        }
        return 0;
      };
      PutPictures(client, pictures, chunk_size);
      // Has to stop the test on a mismatch, because the loop below uses one index for the units,
      // the probed pictures and the recorded parameters.
      ASSERT_EQ(client.units.size(), pictures.size());
      for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const ProbedPicture& picture = pictures[i];
        EXPECT_EQ(client.units[i], (ReaderClient::Unit{picture.bytes, picture.pts}));
        const auto [type, flags, field_mode, position, size, time] = seen[i];
        EXPECT_EQ(position, picture.position);
        EXPECT_EQ(size, picture.packet.Number("size"));
        EXPECT_EQ(time, static_cast<uint64_t>(picture.pts));
        // Types 1, 2 and 3 pick I, P and B.
        EXPECT_EQ("IPB"[type - 1], picture.frame.Text("pict_type")[0]);
        EXPECT_EQ(flags & PIC_FLAG_KEY ? 'K' : '_', picture.packet.Text("flags")[0]);
        const bool interlaced = picture.frame.Number("interlaced_frame");
        EXPECT_EQ(field_mode, mpeg1 ? 0u : interlaced ? 2u : 1u);
        const uint32_t order = interlaced ? picture.frame.Number("top_field_first") ? PIC_FLAG_TOP_FIELD_FIRST
                                                                                    : PIC_FLAG_BOTTOM_FIELD_FIRST
                                          : 0;
        EXPECT_EQ(flags & kFieldOrderFlags, order);
      }
      EXPECT_EQ(client.I32(SR_PARAM_VIDEO_WIDTH), stream.Number("width"));
      EXPECT_EQ(client.I32(SR_PARAM_VIDEO_HEIGHT), stream.Number("height"));
      // Both sides are brought to lowest terms, because headers can state a ratio such as 720:576
      // where ffprobe prints 5:4.
      const Ratio aspect = ReduceRatio(*client.I32(SR_PARAM_VIDEO_ASPECT_NUM), *client.I32(SR_PARAM_VIDEO_ASPECT_DEN));
      EXPECT_EQ(std::to_string(aspect.num) + ":" + std::to_string(aspect.den), stream.Text("display_aspect_ratio"));
      const Ratio rate = ReduceRatio(*client.I32(SR_PARAM_VIDEO_RATE_NUM), *client.I32(SR_PARAM_VIDEO_RATE_DEN));
      EXPECT_EQ(std::to_string(rate.num) + "/" + std::to_string(rate.den), stream.Text("r_frame_rate"));
      EXPECT_EQ(client.I32(SR_PARAM_VIDEO_CHROMA_FORMAT), mpeg1 ? 0u : stream.Text("pix_fmt") == "yuv422p" ? 2u : 1u);
      EXPECT_EQ(client.I32(SR_PARAM_VIDEO_PRIMARIES), ColourCode(stream, "color_primaries"));
      EXPECT_EQ(client.I32(SR_PARAM_VIDEO_TRANSFER), ColourCode(stream, "color_transfer"));
      EXPECT_EQ(client.I32(SR_PARAM_VIDEO_MATRIX), ColourCode(stream, "color_space"));
      // The expected value is the encoder's -maxrate, not its average: 3M gives 3000000 although
      // -b:v asks for 2M.
      if (c.bit_rate) {
        EXPECT_EQ(client.I64(SR_PARAM_STREAM_BITRATE), c.bit_rate);
      }
      // What follows decodes with ffmpeg four times. Once is enough, as both chunk sizes have been
      // matched against the same pictures.
      if (chunk_size == 1) continue;

      // The whole stream at once is cut alike.
      ReaderClient whole(FORMAT_MPEG2V);
      whole.PutAll(es);
      // Compared as a plain truth value so that a failure does not print whole streams.
      EXPECT_TRUE(UnitBytes(whole) == UnitBytes(client));

      EXPECT_EQ(FrameDigests(Join(UnitBytes(client))), FrameDigests(es));
      // User data that a client adds behind each GOP header changes no picture.
      ReaderClient editor(FORMAT_MPEG2V);
      const Bytes user_data = Hex("B2 56656C756E6461");
      editor.on_event = [&](uint32_t event) {
        if (event != SR_EVENT_MPEG2V_GOP_HEADER) return 0;
        editor.api->SetParamPair(editor.reader, SR_PARAM_CLIENT_UNIT, ToParam(user_data.data()), user_data.size());
        return SR_RESULT_INSERT_AFTER;
      };
      editor.PutAll(es);
      // Proves that user data were really added; without it the comparison of digests would also
      // pass if the editor had done nothing.
      EXPECT_GT(Join(UnitBytes(editor)).size(), es.size());
      EXPECT_EQ(FrameDigests(Join(UnitBytes(editor))), FrameDigests(es));
    }
  }
}

// Cuts a clean stream first, then inserts damage at a known byte and checks which of the clean
// units survive, both byte by byte and in pieces of 188.
TEST(Mpeg2VideoReader, RecoversAfterDamageInMidStream) {
  const std::string path =
      Ffmpeg("reader.ts", "-f lavfi -i testsrc2=s=352x288:r=25 -frames:v 15 -c:v mpeg2video -bf 2 -g 6 -f mpegts");
  const Bytes es = StreamBytes(path, "v:0");
  ReaderClient clean(FORMAT_MPEG2V);
  clean.PutAll(es);
  const std::vector<Bytes> units = UnitBytes(clean);
  ASSERT_EQ(units.size(), 15u);

  // The damage goes into a picture inside a sequence: ffmpeg's second one begins at picture 4.
  constexpr size_t kDamaged = 5;
  // Byte 3 is the first start code value of a unit, behind 00 00 01. If a sequence began here, the
  // picture would be the recovery point itself.
  ASSERT_NE(units[kDamaged][3], MPEG2_STARTCODE_SEQ_HEADER);
  const auto resumes = std::find_if(units.begin() + kDamaged + 1, units.end(),
                                    [](const Bytes& unit) { return unit[3] == MPEG2_STARTCODE_SEQ_HEADER; });
  ASSERT_NE(resumes, units.end());
  // The sizes of units 0 to 4 add up to the offset of unit 5, given that the units cover the
  // stream without gaps.
  const size_t at = std::accumulate(units.begin(), units.begin() + kDamaged, size_t{0},
                                    [](size_t sum, const Bytes& unit) { return sum + unit.size(); });
  // The search runs over hex text with two digits to a byte, so the index is halved: digit 80 is
  // byte 40.
  const size_t third_slice = at + ToHex(units[kDamaged]).find("00000103") / 2;

  // Behind the last slice of the picture before; in the middle of the picture; or lasting to the next sequence.
  const Bytes junk(3000, 0x21);
  std::vector<Bytes> grown = units;
  // Bytes without a start code cannot begin a chunk, so they become part of the last slice of the
  // picture before.
  Append(grown[kDamaged - 1], junk);
  std::vector<Bytes> without_damaged = units;
  without_damaged.erase(without_damaged.begin() + kDamaged);
  // A sequence error costs the damaged picture and those behind it up to the next sequence header.
  std::vector<Bytes> resynced(units.begin(), units.begin() + kDamaged);
  resynced.insert(resynced.end(), resumes, units.end());

  Bytes noise = RandomBytes(6000, 7);
  // Plants a start code every 211 bytes, 29 in all, each followed by a random code value. The
  // bound leaves room for that value and one more byte.
  for (size_t i = 0; i + 4 < noise.size(); i += 211) {
    noise[i] = noise[i + 1] = 0;
    noise[i + 2] = 1;
  }
  const struct {
    const char* name;
    size_t offset;
    Bytes damage;
    std::vector<Bytes> expected;  ///< Empty where only the units before and after the damage are known.
  } cases[] = {
      {"bytes without start codes", at, junk, grown},
      {"a slice out of order", third_slice, Hex("000001 01 08 21"), without_damaged},
      {"a sequence error", at, Hex("000001 B4"), resynced},
      {"noise with start codes", at, noise, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged(es.begin(), es.begin() + static_cast<ptrdiff_t>(c.offset));
    Append(damaged, c.damage);
    // The damage is inserted, not written over the stream, so the original bytes follow it in
    // full.
    Append(damaged, ByteSpan(es).subspan(c.offset));
    for (const size_t chunk_size : {size_t{1}, size_t{188}}) {
      ReaderClient client(FORMAT_MPEG2V);
      client.PutAll(damaged, chunk_size);
      const std::vector<Bytes> got = UnitBytes(client);
      if (!c.expected.empty()) {
        EXPECT_TRUE(got == c.expected) << got.size() << " units";
        continue;
      }
      const size_t after = static_cast<size_t>(units.end() - resumes);
      // Checked first because the iterators below count from both ends of the result.
      ASSERT_GE(got.size(), kDamaged - 1 + after);
      // Just units 0 to 3 are certain. Noise can begin with a code that still counts as part of
      // unit 4 and so extend or drop it.
      EXPECT_TRUE(std::equal(units.begin(), units.begin() + kDamaged - 1, got.begin()));
      EXPECT_TRUE(std::equal(resumes, units.end(), got.end() - static_cast<ptrdiff_t>(after)));
    }
  }
}

TEST(Mpeg2VideoReader, CapturesGiveFfprobesPictures) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"mpeg2-mp2.ts", "mpeg2-dts.ts", "mpeg2-mp2.mpg"}) {
    SCOPED_TRACE(name);
    const std::string path = CorpusPath(std::string("streams/") + name);
    const Bytes es = StreamBytes(path, "v:0");
    const std::vector<ProbedPicture> pictures = Probe(path, es);
    ReaderClient client(FORMAT_MPEG2V);
    // Pieces of 184 bytes, the most payload that a transport stream packet can carry.
    PutPictures(client, pictures, 184);
    // The capture begins inside a sequence, whose pictures wait for its next header.
    const auto first = std::find_if(pictures.begin(), pictures.end(),
                                    [](const ProbedPicture& p) { return p.bytes[3] == MPEG2_STARTCODE_SEQ_HEADER; });
    ASSERT_NE(first, pictures.end());
    // Pictures ahead of the first sequence header must give no units, so the count and the
    // comparison below start at that header.
    ASSERT_EQ(client.units.size(), static_cast<size_t>(pictures.end() - first));
    for (size_t i = 0; i < client.units.size(); ++i) {
      EXPECT_EQ(client.units[i], (ReaderClient::Unit{first[i].bytes, first[i].pts})) << i;
    }
    const Record stream = Ffprobe(path, "-show_streams -select_streams v:0").at(0);
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_WIDTH), stream.Number("width"));
    EXPECT_EQ(client.I32(SR_PARAM_VIDEO_HEIGHT), stream.Number("height"));
  }
}

}  // namespace
}  // namespace bitstream
