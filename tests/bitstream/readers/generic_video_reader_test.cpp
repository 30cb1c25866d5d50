/*
 * Checks the generic video reader, which feeds the same input to several candidate codec readers
 * and presents the units of the one that fits. Most tests replace the codec readers with fakes
 * driven by single bytes: the high nibble picks the fake and the low one the kind of unit. The
 * fakes count their lives and log calls in a shared list, which the fixture clears before each
 * test. The later tests put real streams through the registered readers and compare the results
 * with ffprobe's packets. The last one checks that stored settings can be read back and leave the
 * output alone.
 */
#include "bitstream/readers/generic_video_reader.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "bitstream/support/probed_video.h"
#include "bitstream/support/reader_client.h"
#include "support/tools.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::ReaderClient;

/// What the fake readers were asked, in order.
std::vector<std::string> g_calls;

/// The I32 settings that a video reader keeps without acting on them, in the order in which it hands them on.
constexpr uint32_t kStoredI32Ids[] = {SR_PARAM_CSD_MODE,
                                      SR_PARAM_START_AT_RAP,
                                      SR_PARAM_BITSTREAM_FIX,
                                      SR_PARAM_FORMAT_CHANGE_TRIGGERS,
                                      SR_PARAM_PROGRESSIVE_OVERRIDE,
                                      SR_PARAM_PID,
                                      SR_PARAM_PASSTHROUGH};

/// A codec reader that delivers a unit of one byte for each input byte whose high nibble is `kIndex`; the low one
/// chooses the kind of unit.
template <int kIndex>
class Fake final : public VideoReader {
 public:
  // The values index kFlags below, so a low nibble in the test input must not exceed 5.
  enum Kind : uint8_t { kPredicted, kKey, kKeyTopFirst, kKeyBottomFirst, kIdrOnly, kIrapOnly };
  // Indexed by kIndex. The fakes count from 1, so the first entry only fills the place of 0.
  static constexpr MediaFormat kFormats[] = {0, FORMAT_MPEG2V, FORMAT_AVC, FORMAT_HEVC};

  explicit Fake(const Client& client) : VideoReader(client, {}) { ++created; }
  ~Fake() override { ++destroyed; }

  Result PutData(std::span<const uint8_t> bytes, int64_t time) override {
    for (const uint8_t& byte : bytes) {
      // The byte 0x21, for instance, is a key unit of fake 2 and is ignored by the others. The
      // width depends on the index, so each fake has a format of its own. Input is not logged,
      // which leaves only settings, flushes and resets in g_calls.
      if (byte >> 4 == kIndex) Present({.width = 100u * kIndex}, Picture(byte & 0xF), {&byte, 1}, time);
    }
    return kOk;
  }
  Result Flush() override { return Record("Flush"); }
  Result Reset() override { return Record("Reset"); }
  Result SetParamI32(uint32_t id, uint32_t value) override {
    Record("I32 " + std::to_string(id) + "=" + std::to_string(value));
    // The call is logged first and then handled by the base class, whose result counts, so the
    // fakes keep settings as a real reader does.
    return VideoReader::SetParamI32(id, value);
  }
  Result SetParamI64(uint32_t id, uint64_t value) override {
    Record("I64 " + std::to_string(id) + "=" + std::to_string(value));
    return VideoReader::SetParamI64(id, value);
  }
  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override {
    Record("Pair " + std::to_string(id) + "=" + std::to_string(first) + "," + std::to_string(second));
    return VideoReader::SetParamPair(id, first, second);
  }
  Result GetParamI32(uint32_t id, uint32_t& value) override {
    return id == SR_PARAM_FORMAT ? Answer(value, kFormats[kIndex]) : VideoReader::GetParamI32(id, value);
  }

  // Each instantiation has its own counts. They outlive the readers and the tests, so the fixture
  // has to set them back.
  static inline int created = 0;
  static inline int destroyed = 0;

 private:
  static PictureInfo Picture(uint8_t kind) {
    // The last two kinds carry no PIC_FLAG_KEY, which lets the tests show that an IDR or IRAP flag
    // alone is enough to start from.
    static constexpr uint32_t kFlags[] = {0,
                                          PIC_FLAG_KEY,
                                          PIC_FLAG_KEY | PIC_FLAG_TOP_FIELD_FIRST,
                                          PIC_FLAG_KEY | PIC_FLAG_BOTTOM_FIELD_FIRST,
                                          PIC_FLAG_IDR,
                                          PIC_FLAG_IRAP};
    const bool interlaced = kind == kKeyTopFirst || kind == kKeyBottomFirst;
    return {.type = kind == kPredicted ? PictureType::kP : PictureType::kI,
            .field_mode = interlaced ? FieldMode::kInterlacedFrame : FieldMode::kProgressive,
            .flags = kFlags[kind]};
  }
  Result Record(const std::string& call) {
    g_calls.push_back(std::to_string(kIndex) + " " + call);
    return kOk;
  }
};

/// A reader that cannot be created.
class Unmade final : public VideoReader {
 public:
  // Throws while the object is being built, so whoever creates it must cope with an exception
  // rather than a null reader.
  explicit Unmade(const Client& client) : VideoReader(client, {}) { throw std::bad_alloc(); }
  Result PutData(std::span<const uint8_t>, int64_t) override { return kOk; }
  Result Flush() override { return kOk; }
  Result Reset() override { return kOk; }
};

// Stands in for the registry. Null means that a format has no reader at all, which differs from
// JPEG here, whose reader exists but fails to be made.
const StreamReaderApi* FindFake(MediaFormat format) {
  switch (format) {
    case FORMAT_MPEG2V:
      return ApiOf<Fake<1>>();
    case FORMAT_AVC:
      return ApiOf<Fake<2>>();
    case FORMAT_HEVC:
      return ApiOf<Fake<3>>();
    case FORMAT_JPEG:
      return ApiOf<Unmade>();
    default:
      return nullptr;
  }
}

const StreamReaderApi* GenericWithFakes() {
  static const StreamReaderApi api =
      MakeStreamReaderApi([](StreamReaderCallback callback, void* user, int64_t no_time) -> StreamReader* {
        // The function names itself for the client's api pointer. That is sound because the lambda
        // runs only when a reader is created, after the static object is complete; a call during
        // its initialization would re-enter it.
        return new StreamReaderVideo({GenericWithFakes(), callback, user, no_time}, FindFake);
      });
  return &api;
}

/// The fakes' counts, as {created, destroyed} of each.
std::vector<std::pair<int, int>> Lives() {
  return {{Fake<1>::created, Fake<1>::destroyed},
          {Fake<2>::created, Fake<2>::destroyed},
          {Fake<3>::created, Fake<3>::destroyed}};
}

class GenericVideoReader : public testing::Test {
 protected:
  GenericVideoReader() {
    g_calls.clear();
    Fake<1>::created = Fake<2>::created = Fake<3>::created = 0;
    Fake<1>::destroyed = Fake<2>::destroyed = Fake<3>::destroyed = 0;
    // On each event the client asks for the format and tries to get data, which must succeed for
    // SR_EVENT_HAVE_DATA and fail for the others. Tests that set their own handler lose this
    // check.
    client.on_event = [this](uint32_t event) {
      uint32_t format = 0;
      client.api->GetParamI32(client.reader, SR_PARAM_FORMAT, &format);
      formats.push_back(format);
      const StreamReaderChunk* chunk = nullptr;
      EXPECT_EQ(client.api->GetData(client.reader, &chunk) == kOk, event == SR_EVENT_HAVE_DATA);
      return 0;
    };
  }

  void SetCandidates(std::vector<MediaFormat> ids) {
    // The list is gone when this returns, so the reader cannot go back to the pointer later.
    client.api->SetParamPair(client.reader, SR_PARAM_VIDEO_CANDIDATES, ToParam(ids.data()), ids.size());
  }

  ReaderClient client{GenericWithFakes()};
  std::vector<MediaFormat> formats;  ///< What the client learned of each event.
};

TEST_F(GenericVideoReader, PresentsTheFirstCandidateToDeliverARandomAccessUnit) {
  // 20 and 10 are predicted units, from which decoding cannot start, so they are dropped. 21 is
  // the first key unit, and fake 2 wins.
  client.Put(test::Hex("20 10 21"), 5);
  EXPECT_EQ(client.events, (std::vector<uint32_t>{SR_EVENT_FORMAT_CHANGED, SR_EVENT_PIC_STRUCT_CHANGED, 1}));
  EXPECT_EQ(formats, (std::vector<MediaFormat>(3, FORMAT_AVC)));
  EXPECT_EQ(client.units, (std::vector<ReaderClient::Unit>{{{0x21}, 5}}));
  // The others start afresh.
  EXPECT_EQ(Lives(), (std::vector<std::pair<int, int>>{{2, 1}, {1, 0}, {2, 1}}));

  client.Put(test::Hex("22 20"));
  // 0 is a change of format, 7 of picture structure, 8 of field order, and 1 is data. The
  // interlaced 22 brings 7 and 8, and so does the return to progressive with 20.
  EXPECT_EQ(client.events, (std::vector<uint32_t>{0, 7, 1, 7, 8, 1, 7, 8, 1}));

  // A unit that can start decoding hands the stream to another candidate, also from the same chunk.
  client.events.clear();
  formats.clear();
  // 30 is predicted and does nothing. 14 has only the IDR flag, yet takes the stream over from
  // fake 2. The key unit 33 in the same chunk is not delivered after that handover.
  client.Put(test::Hex("30 14 33"));
  EXPECT_EQ(client.events, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(formats, (std::vector<MediaFormat>(2, FORMAT_MPEG2V)));
  client.events.clear();
  client.Put(test::Hex("33 15"));
  // The active reader goes through the chunk first, so 15 is delivered before 33, although it
  // stands behind it. Then 33 hands the stream to fake 3, with a new format and an interlaced
  // picture.
  EXPECT_EQ(client.events, (std::vector<uint32_t>{1, 0, 7, 8, 1}));
  EXPECT_EQ(client.UnitBytes(), (std::vector<Bytes>{{0x21}, {0x22}, {0x20}, {0x14}, {0x15}, {0x33}}));

  uint32_t format = 0;
  // The format can be asked for only while an event is being handled, and the data is gone by then
  // too.
  EXPECT_EQ(client.api->GetParamI32(client.reader, SR_PARAM_FORMAT, &format), kUnknownParam);
  const StreamReaderChunk* chunk = nullptr;
  EXPECT_EQ(client.api->GetData(client.reader, &chunk), kNotAvailable);
}

TEST_F(GenericVideoReader, ReplacesTheOtherCandidatesOnlyOnceAllHaveReadTheChunk) {
  // All three fakes find a key unit here, but fake 1 comes first and wins. The units of the
  // others, 22 included, must not be delivered.
  client.Put(test::Hex("11 21 31 22"));
  EXPECT_EQ(client.UnitBytes(), (std::vector<Bytes>{{0x11}}));
  EXPECT_EQ(formats, (std::vector<MediaFormat>(3, FORMAT_MPEG2V)));
  // Fakes 2 and 3 have each been replaced once, although both had units to offer.
  EXPECT_EQ(Lives(), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {2, 1}}));
  client.Put(test::Hex("22"));
  EXPECT_EQ(client.UnitBytes(), (std::vector<Bytes>{{0x11}, {0x22}}));
  // Now fake 2 takes over and stays, while fake 1 is replaced for the first time and fake 3 for
  // the second.
  EXPECT_EQ(Lives(), (std::vector<std::pair<int, int>>{{2, 1}, {2, 1}, {3, 2}}));
}

TEST_F(GenericVideoReader, KeepsNoCandidateWithoutAWorkingReader) {
  // Only one AVC reader must come of this list. It holds the generic format itself, an AVC id with
  // an extra bit set, an audio format, one that has no reader here, one whose reader throws, and
  // AVC twice.
  SetCandidates(
      {FORMAT_VIDEO, FORMAT_AVC | 0x80000000, FORMAT_AAC_ADTS, FORMAT_VP9, FORMAT_JPEG, FORMAT_AVC, FORMAT_AVC});
  EXPECT_EQ(Lives(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 0}}));
  client.Put(test::Hex("11 21"));
  client.api->Reset(client.reader);
  client.End();
  EXPECT_EQ(client.UnitBytes(), (std::vector<Bytes>{{0x21}}));
  // With a single candidate, the reset and the flush reach just that one. The byte 11 found no
  // reader to take it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"2 Reset", "2 Flush"}));

  // Without candidates the defaults come back with the next chunk.
  SetCandidates({});
  // The old candidate is destroyed at once, but no new one is made until there is input.
  EXPECT_EQ(Lives(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 0}}));
  client.Put(test::Hex("31"));
  // The chunk creates all three fakes, and fake 3 then wins with 31, so the other two are replaced
  // right away. Fake 2 thus comes to three lives with the one it had before.
  EXPECT_EQ(Lives(), (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}, {1, 0}}));
  EXPECT_EQ(client.UnitBytes(), (std::vector<Bytes>{{0x21}, {0x31}}));

  // The end of the stream installs them too, so that a setting made after it reaches none of them.
  SetCandidates({});
  g_calls.clear();
  client.End();
  client.api->SetParamI32(client.reader, SR_PARAM_PID, 7);
  // The flush has to create the defaults first. The setting made after it is only kept for readers
  // created later, so it leaves no entry here.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"1 Flush", "2 Flush", "3 Flush"}));
}

TEST_F(GenericVideoReader, HandsItsSettingsToEachCandidateThatItCreates) {
  for (const uint32_t id : kStoredI32Ids) EXPECT_EQ(client.I32(id), std::nullopt);
  // A parameter that is not one of the stored ones is refused, not kept in silence.
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_STREAM_BITRATE, 1), kUnknownParam);
  uint32_t value = 1;
  // Each id gets its own number, 1 to 7, so the log below shows both the order and any mix-up.
  for (const uint32_t id : kStoredI32Ids) client.api->SetParamI32(client.reader, id, value++);
  // The passthrough id is used with all three kinds of value, which must be kept apart from each
  // other.
  client.api->SetParamI64(client.reader, SR_PARAM_PASSTHROUGH, 8);
  client.api->SetParamPair(client.reader, SR_PARAM_PASSTHROUGH, 9, 10);
  SetCandidates({FORMAT_MPEG2V});
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"1 I32 536936449=1", "1 I32 536936960=2", "1 I32 536870914=3", "1 I32 7=4",
                                      "1 I32 273=5", "1 I32 11=6", "1 I32 8=7", "1 I64 8=8", "1 Pair 8=9,10"}));
  EXPECT_EQ(client.I32(SR_PARAM_PROGRESSIVE_OVERRIDE), 5u);
  EXPECT_EQ(client.I64(SR_PARAM_PASSTHROUGH), 8u);

  // A setting made later reaches only the candidates created after it; one made while the client handles an
  // event reaches the reader whose event it is.
  SetCandidates({FORMAT_MPEG2V, FORMAT_AVC});
  g_calls.clear();
  // Both candidates already exist, so this must not show up in the log until one of them is
  // replaced.
  client.api->SetParamI32(client.reader, SR_PARAM_PID, 100);
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) client.api->SetParamI32(client.reader, SR_PARAM_START_AT_RAP, 0);
    return 0;
  };
  client.Put(test::Hex("11"));
  // Set during the event of fake 1, so it goes straight to that reader, before the chunk is
  // finished.
  EXPECT_EQ(g_calls.front(), "1 I32 536936960=0");
  EXPECT_TRUE(std::ranges::count(g_calls, "2 I32 11=100"));
  // One direct setting, and nine stored ones for the new fake 2 that replaces the old one after
  // the chunk: seven I32, one I64 and one pair.
  EXPECT_EQ(g_calls.size(), 10u);
}

/// The readers of the project's own registry, behind the generic reader.
std::vector<MediaFormat> ActiveFormats(const Bytes& stream, std::vector<MediaFormat> candidates,
                                       std::vector<Bytes>* units = nullptr, size_t chunk_size = 1000) {
  ReaderClient client(FORMAT_VIDEO);
  std::vector<MediaFormat> formats;
  client.on_event = [&](uint32_t event) {
    // The format has to be asked for here, since the generic reader answers only during an event.
    // A missing answer is recorded as 0.
    if (event == SR_EVENT_FORMAT_CHANGED) formats.push_back(client.I32(SR_PARAM_FORMAT).value_or(0));
    return 0;
  };
  // An empty list means that the parameter is left alone, so the reader falls back on its default
  // candidates.
  if (!candidates.empty()) {
    client.api->SetParamPair(client.reader, SR_PARAM_VIDEO_CANDIDATES, ToParam(candidates.data()), candidates.size());
  }
  client.PutAll(stream, chunk_size);
  if (units) *units = client.UnitBytes();
  return formats;
}

TEST(GenericVideoReaders, ReadProResAndDvThroughTheirOwnReaders) {
  const std::string prores =
      test::Ffmpeg("prores.mov", "-f lavfi -i testsrc2=s=208x70 -frames:v 3 -c:v prores_ks -profile:v lt");
  // ProRes comes in a container, so its elementary stream is extracted; the DV file is fed to the
  // reader as it is.
  const Bytes prores_stream = test::StreamBytes(prores, "v:0");
  const std::string dv = test::Ffmpeg("video.dv", "-f lavfi -i testsrc2 -frames:v 3 -s 720x576 -pix_fmt yuv420p");
  const Bytes dv_stream = test::ReadFile(dv);
  for (const auto& [path, stream, format] :
       {std::tuple(prores, prores_stream, FORMAT_PRORES), std::tuple(dv, dv_stream, FORMAT_DV)}) {
    const std::vector<Bytes> packets = test::ProbedPackets(path, stream);
    for (const size_t chunk_size : {size_t{1}, size_t{1000}, SIZE_MAX / 2}) {
      std::vector<Bytes> units;
      // A single entry means that the format was announced just once, so the other candidate never
      // took the stream over.
      EXPECT_EQ(ActiveFormats(stream, {FORMAT_DV, FORMAT_PRORES}, &units, chunk_size), std::vector{format});
      EXPECT_TRUE(units == packets) << path << " in chunks of " << chunk_size;
    }
  }
}

TEST(GenericVideoReaders, PickTheReaderOfEachCodec) {
  const std::tuple<MediaFormat, const char*, const char*> codecs[] = {
      {FORMAT_MPEG2V, "video.m2v", "-c:v mpeg2video -g 5 -bf 2"},
      {FORMAT_AVC, "video.h264", "-c:v libx264 -g 5 -bf 2"},
      {FORMAT_HEVC, "video.hevc", "-c:v libx265 -x265-params log-level=none:keyint=5"},
  };
  size_t tried = 0;
  for (const auto& [format, name, options] : codecs) {
    SCOPED_TRACE(name);
    // A codec without a registered reader is passed over. The count tells whether anything was
    // tested at all; if not, the test is skipped rather than passed.
    if (!GetStreamReaderApi(format)) continue;
    ++tried;
    const std::string path =
        test::Ffmpeg(name, std::string("-f lavfi -i testsrc2=s=320x240 -frames:v 12 -pix_fmt yuv420p ") + options);
    const Bytes stream = test::ReadFile(path);
    std::vector<Bytes> units;
    // No candidates are given, so the defaults have to find the codec by themselves.
    EXPECT_EQ(ActiveFormats(stream, {}, &units), std::vector{format});
    EXPECT_EQ(units.size(), test::Ffprobe(path, "-show_packets -select_streams v:0").size());
    // The first run used chunks of 1000 bytes; one byte at a time and everything at once must give
    // the same units.
    for (const size_t chunk_size : {size_t{1}, SIZE_MAX / 2}) {
      std::vector<Bytes> same;
      EXPECT_EQ(ActiveFormats(stream, {}, &same, chunk_size), std::vector{format}) << chunk_size;
      EXPECT_TRUE(same == units) << chunk_size;
    }
  }
  if (tried == 0) GTEST_SKIP() << "no reader of MPEG-2 video, AVC or HEVC is registered";
}

TEST(GenericVideoReaders, PickTheReaderOfEachCapturedCodec) {
  SKIP_WITHOUT_CORPUS();
  const std::pair<const char*, MediaFormat> captures[] = {{"h264-eac3.ts", FORMAT_AVC},
                                                          {"hevc-aac-scte35.ts", FORMAT_HEVC},
                                                          {"mpeg2-mp2.ts", FORMAT_MPEG2V},
                                                          {"mpeg2-dts.ts", FORMAT_MPEG2V}};
  for (const auto& [name, format] : captures) {
    SCOPED_TRACE(name);
    const std::string path = test::CorpusPath(std::string("streams/") + name);
    std::vector<Bytes> units;
    EXPECT_EQ(ActiveFormats(test::StreamBytes(path, "v:0"), {}, &units), std::vector{format});
    // A capture may begin inside a group of pictures: its units count from ffprobe's first key frame on.
    const std::vector<test::Record> packets = test::Ffprobe(path, "-show_packets -select_streams v:0");
    const auto key =
        std::ranges::find_if(packets, [](const test::Record& packet) { return packet.Text("flags").starts_with('K'); });
    // Packets before the first key frame cannot start decoding and give no units. With the key at
    // index 3 of 100 packets, 97 units are expected.
    EXPECT_EQ(units.size(), static_cast<size_t>(packets.end() - key));
  }
}

TEST(StoredVideoSettings, AreGivenBackOnceSetAndChangeNothing) {
  const std::string path = test::Ffmpeg("video.dv", "-f lavfi -i testsrc2 -frames:v 2 -s 720x576 -pix_fmt yuv420p");
  // The DV reader reports its interlaced frames as they are, the ProRes reader has read no frame, and the generic
  // reader has no event to answer in.
  const std::pair<MediaFormat, std::optional<uint32_t>> readers[] = {
      {FORMAT_PRORES, 0}, {FORMAT_DV, 2}, {FORMAT_VIDEO, std::nullopt}};
  for (const auto& [format, field_mode] : readers) {
    SCOPED_TRACE(format);
    ReaderClient client(format);
    for (const uint32_t id : kStoredI32Ids) EXPECT_EQ(client.I32(id), std::nullopt) << id;
    EXPECT_EQ(client.I64(SR_PARAM_PASSTHROUGH), std::nullopt);
    EXPECT_EQ(client.Object<void>(SR_PARAM_PASSTHROUGH), nullptr);
    EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_HRD_CBR, 1), kUnknownParam);
    EXPECT_EQ(client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 1), kUnknownParam);

    // Each id gets a different value, so two settings that share a place would show.
    for (const uint32_t id : kStoredI32Ids) client.api->SetParamI32(client.reader, id, id + 1);
    // The value does not fit into 32 bits, so a setting cut short on its way would show.
    client.api->SetParamI64(client.reader, SR_PARAM_PASSTHROUGH, 1ull << 40);
    client.api->SetParamPair(client.reader, SR_PARAM_PASSTHROUGH, 3, 4);
    // Replaces the value from the loop above: the last setting of an id counts, which is why the
    // check below makes an exception for this one.
    client.api->SetParamI32(client.reader, SR_PARAM_PROGRESSIVE_OVERRIDE, 2);
    client.PutAll(test::ReadFile(path));
    EXPECT_EQ(client.I32(SR_PARAM_PROGRESSIVE_OVERRIDE), 2u);
    for (const uint32_t id : kStoredI32Ids) {
      EXPECT_EQ(client.I32(id), id == SR_PARAM_PROGRESSIVE_OVERRIDE ? 2 : id + 1) << id;
    }
    EXPECT_EQ(client.I64(SR_PARAM_PASSTHROUGH), 1ull << 40);
    uint64_t first = 0, second = 0;
    EXPECT_EQ(client.api->GetParamPair(client.reader, SR_PARAM_PASSTHROUGH, &first, &second), kOk);
    EXPECT_EQ(std::pair(first, second), std::pair(uint64_t{3}, uint64_t{4}));
    // The override has no effect on the result: DV still reports its interlaced frames.
    EXPECT_EQ(client.I32(SR_PARAM_FIELD_MODE), field_mode);
  }
}

}  // namespace
}  // namespace bitstream
