// MPEG-4 systems in a transport stream: descriptors, sync layer headers and the streams made from them.
#include "spl/support/sync_layer.h"
#include "spl/mpeg4/sync_layer.h"

#include <gtest/gtest.h>

#include "spl/mpeg4/sl_stream.h"
#include "spl/ts/recorder.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace SPL_MPEG4;
using namespace SPL_TS;

// Checks the MPEG-4 descriptors, the sync layer header, object descriptor sections and finally
// whole transport streams. The helpers come first: one collects what a writer emits, one parses a
// descriptor and insists that it used up its input, others take configuration records out of MP4
// clips made by ffmpeg. The early tests mostly go from bytes to fields and back to the same bytes;
// the later ones push hand-made tables, then PES packets, through a transport stream and listen to
// what comes out. In those the order matters: tables, completed detection, creation of the
// streams, listeners, and only then the data. Each test builds its own objects, so no parser state
// passes between them.
Bytes Written(auto&& write) {
  // The 0xAA filling makes bits that a writer leaves untouched show up in the comparison, where a
  // zeroed buffer would hide them.
  Bytes bytes(4096, 0xAA);
  SPL::BitstreamWriter output(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_TRUE(write(output));
  bytes.resize(output.GetBytesWritten());
  return bytes;
}

// The checks are not fatal: after a failed parse the descriptor is still returned, and the caller
// goes on with whatever it holds.
template <class Descriptor>
Descriptor Parsed(const Bytes& bytes) {
  Descriptor descriptor;
  size_t consumed = 0;
  EXPECT_TRUE(descriptor.Parse(bytes, consumed));
  EXPECT_EQ(consumed, bytes.size());
  return descriptor;
}

/// What follows the name of the first such box of an MP4 file.
Bytes BoxBody(const std::string& path, const std::string& name) {
  const Bytes file = ReadFile(path);
  const auto at = std::ranges::search(file, name);
  // The four bytes before the name are the box size, big-endian and counting size and name. Only
  // its low two bytes are read, so the box must be smaller than 64 KiB. A size of 00 00 00 33
  // gives 51 - 8 = 43 bytes of body.
  return {at.end(), at.begin() - 4 + (at.begin()[-2] << 8 | at.begin()[-1])};
}

std::string AvcClip() {
  // High profile matters here, as the record test expects this clip's avcC to have the fields that
  // follow the parameter sets.
  return Ffmpeg("avc.mp4", "-f lavfi -i testsrc2=s=176x144 -frames:v 1 -c:v libx264 -profile:v high");
}

TEST(Mpeg4Descriptors, ReadTheStreamDescriptorThatFfmpegWrites) {
  const std::string path = Ffmpeg("aac.mp4", "-f lavfi -i sine=d=0.2:r=32000 -ac 2 -c:a aac");
  const Bytes box = BoxBody(path, "esds");
  // The first four bytes of the box body are its version and flags; the descriptor starts behind
  // them.
  const auto stream = Parsed<MPEG4DescriptorES>({box.begin() + 4, box.end()});  // with sizes of four bytes
  const MPEG4ConfigAudioSpecific& audio = stream.decConfigDescr.decSpecificInfo.audio;
  EXPECT_EQ(std::tuple(audio.audioObjectType, audio.samplingFrequency, audio.channelConfiguration),
            std::tuple(2, 32000u, 2));
  EXPECT_EQ(audio.data.size(), Ffprobe(path, "-show_streams")[0].Number("extradata_size"));
  EXPECT_TRUE(stream.slConfigDescr.IsValid());

  // With the raw data gone, Write has to compose the configuration from the fields. That gives 5 +
  // 4 + 4 bits for object type, rate index and channels plus three flag bits, so just the first
  // two bytes of what ffmpeg wrote.
  MPEG4ConfigAudioSpecific fields = audio;
  fields.data.clear();
  EXPECT_EQ(Written([&](auto& output) { return fields.Write(output); }),
            Bytes(audio.data.begin(), audio.data.begin() + 2));
  fields.samplingFrequency = 7350;
  // Here the rate is written out in full. After 00010 for the object type come 1111, the 24-bit
  // rate 7350 (0x0E5B doubled), 0010 for two channels and three zero bits: 40 bits, or five bytes.
  EXPECT_EQ(Written([&](auto& output) { return fields.Write(output); }), Hex("17800E5B10"));
}

TEST(Mpeg4Descriptors, RewriteAvcRecordsAsTheyWere) {
  // E3 announces three sequence parameter sets, each behind a two-byte length, and 01 one picture
  // parameter set. Although 0x64 is a high profile, a record that ends here must be accepted and
  // written back without the extra fields.
  const Bytes three_sets = Hex("01 640028 FF E3 000167 000167 00026701 01 000168");  // and no high-profile fields
  for (const Bytes& record : {BoxBody(AvcClip(), "avcC"), three_sets, Join({three_sets, Hex("FE FA FA 01 00016D")})}) {
    MPEG4ConfigAVCSpecific config;
    ASSERT_EQ(config.ReadConfig(record), S_OK);
    EXPECT_EQ(config.has_high_profile_fields, record != three_sets);
    EXPECT_EQ(config.GetConfigSize(), record.size());
    EXPECT_EQ(Written([&](auto& output) { return config.Write(output); }), record);
  }
  // Any shorter piece, the empty one included, has to fail, since the record ends exactly with its
  // last parameter set.
  for (size_t size = 0; size < three_sets.size(); ++size) {
    EXPECT_EQ(MPEG4ConfigAVCSpecific().ReadConfig(Bytes(three_sets.begin(), three_sets.begin() + size)), E_FAIL)
        << size;
  }
}

TEST(Mpeg4Descriptors, KeepTheFirstParameterSetsOfAnAvcRecordAndReadPastTheRest) {
  Bytes long_set(20000, 0x55);
  long_set[0] = 0x67;
  // 4E20 is the length 20000. E4 announces four sequence parameter sets and 21 announces 33
  // picture parameter sets, one more of each than is kept.
  const Bytes record = Join({Hex("01 4D0028 FF E4 4E20"), long_set, Hex("000167 000167 00026702 21"),
                             Join(std::vector<Bytes>(33, Hex("000168")))});
  MPEG4ConfigAVCSpecific config;
  ASSERT_EQ(config.ReadConfig(record), S_OK);
  ASSERT_EQ(config.sequenceParameterSets.size(), 3u);
  // The set is cut to 16384 bytes, yet the reader must advance by all 20000, or the sets behind it
  // would be misread.
  EXPECT_EQ(config.sequenceParameterSets[0], Bytes(long_set.begin(), long_set.begin() + 16384));
  // The third set is the last one kept; 6702, the fourth, is read past.
  EXPECT_EQ(config.sequenceParameterSets[2], Hex("67"));
  EXPECT_EQ(config.pictureParameterSets.size(), 32u);
}

TEST(Mpeg4Descriptors, KeepLongSizesUrlsAndDependencies) {
  // The flags in E3 announce all three optional fields: the stream depended on (5), a URL of three
  // bytes and the clock reference stream (9). The low bits are the priority, 3.
  const Bytes dependent = Framed(3, {Hex("0007 E3 0005 03"), Ascii("a:b"), Hex("0009"), SlConfig(25)});
  // 130 bytes of decoder data push the enclosing sizes past 127, the most that one size byte can
  // hold.
  const Bytes bytes = Iod(Join({EsDescriptor(5, 0x20, kVisualStream, Bytes(130, 0x77)), dependent}));
  const auto iod = Parsed<MPEG4DescriptorIOD>(bytes);
  EXPECT_EQ(iod.ObjectDescriptorID, 0x3FF);
  const MPEG4DescriptorES* stream = iod.FindES(7);
  ASSERT_TRUE(stream);
  EXPECT_EQ(std::tuple(stream->dependsOn_ES_ID, stream->OCR_ES_Id, stream->slConfigDescr.timeStampResolution),
            std::tuple(5, 9, 25u));
  EXPECT_EQ(Written([&](auto& output) { return iod.Write(output); }), bytes);

  // With one byte too few, Write has to report failure instead of running past the buffer.
  Bytes small(bytes.size() - 1);
  SPL::BitstreamWriter output(small.data(), static_cast<uint32_t>(small.size()));
  EXPECT_FALSE(iod.Write(output));

  // An unknown tag between two stream descriptors must be skipped by its size, itself two bytes
  // long, for the second one to be found.
  const Bytes unknown = Framed(0x0A, {Bytes(200, 3)});
  const auto object =
      Parsed<MPEG4DescriptorOD>(Framed(1, {Hex("005F"), dependent, unknown, EsDescriptor(8, 0x40, kAudioStream)}));
  EXPECT_EQ(object.esDescr.size(), 2u);
}

TEST(Mpeg4Descriptors, StayWithinTheirBytesAndDepth) {
  const Bytes whole = Iod(EsDescriptor(5, 0x21, kVisualStream, BoxBody(AvcClip(), "avcC")));
  for (size_t size = 0; size < whole.size(); ++size) {
    size_t consumed = 0;
    // From 13 bytes on, a cut descriptor is accepted with what is there, although its size field
    // promises more. The count consumed must still stay within the bytes given.
    EXPECT_EQ(MPEG4DescriptorIOD().Parse(Bytes(whole.begin(), whole.begin() + size), consumed), size >= 13);
    EXPECT_LE(consumed, size);
  }
  size_t consumed = 0;
  // Each 80 says that another size byte follows. Five in a row exceed the four bytes that a size
  // may take, so the parse must fail.
  EXPECT_FALSE(MPEG4DescriptorSLConfig().Parse(Hex("06 8080808080 01 02"), consumed));
  // Every descriptor claims 0x0FFFFFFF bytes and so encloses all that follow, 200,000 levels deep.
  // Unbounded recursion would exhaust the stack; the parser must stop descending and still consume
  // all 1,400,000 bytes.
  Parsed<MPEG4DescriptorOD>(Join(std::vector(200'000, Hex("01 FFFFFF7F 005F"))));
}

TEST(SyncLayerHeader, HasTheFieldsOfItsConfiguration) {
  // EE switches on access unit start and end, random access, padding, time stamps and idle. The
  // lengths follow: 33 bits for time stamps, 40 for the clock reference, 16 for the access unit
  // length, 8 for the bit rate, and 418C packs 4, 3 and 3 for the priority and the two sequence
  // numbers.
  const Bytes every_field = Framed(6, {Hex("00 EE 000003E8 000003E8 21 28 10 08 418C")});
  // Clock reference and time stamps need more than 32 bits, so a reader that truncates them fails
  // here. The leading 10100 sets the access unit start and the clock reference, without which
  // their fields would be absent.
  const Bytes full = BitPacker()
                         .Bits(5, 0b10100)
                         .Bits(3, 5)
                         .Flag(true)
                         .Bits(4, 9)
                         .Bits(40, 0xFF00000001)
                         .Flag(true)
                         .Bits(3, 2)
                         .Bits(3, 0b111)
                         .Bits(33, 0x100000002)
                         .Bits(33, 0x100000003)
                         .Bits(16, 500)
                         .Bits(8, 7)
                         .Align()
                         .bytes();
  const struct {
    Bytes config;
    Bytes header;
    uint64_t composition_time;
  } cases[] = {
      {Hex("06 01 02"), {}, 0},
      {Hex("06 01 01"), {}, 0},
      {SlConfig(1000), SlHeader(0x1FFFFFFFF), 0x1FFFFFFFF},
      {SlConfig(1000), Hex("00"), 0},
      {every_field, Hex("90"), 0},  // idle
      {every_field, full, 0x100000003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToHex(c.header));
    const auto config = Parsed<MPEG4DescriptorSLConfig>(c.config);
    MPEG4HdrSyncLayer header;
    // Half a header has to be refused. Half of an empty one is still empty and parses; half of a
    // one-byte header is no bytes at all and fails.
    EXPECT_EQ(header.Parse(ByteSpan(c.header).first(c.header.size() / 2), config), c.header.empty());
    // The same object is parsed again after the failure, and the FF bytes behind the header must
    // not count towards its length.
    ASSERT_TRUE(header.Parse(Join({c.header, Bytes(9, 0xFF)}), config));
    EXPECT_EQ(header.header_length, c.header.size());
    EXPECT_EQ(header.compositionTimeStamp, c.composition_time);
    EXPECT_EQ(Written([&](auto& output) { return header.Write(output, config); }), c.header);
  }
}

Bytes Update(const Bytes& streams) {
  // The zero byte is a sync layer header with no flag set. The outer tag 1 is the update command,
  // the inner one an object descriptor, whose 005F gives it the number 1; hence all these updates
  // concern the same object.
  return LongSection({.table_id = 5}, Join({{0}, Framed(1, {Framed(1, {Hex("005F"), streams})})}));
}

TEST(Section14496, MergesUpdatesAndChecksTheCrc) {
  const auto config = Parsed<MPEG4DescriptorSLConfig>(SlConfig(1000));
  TSSection14496 section;
  EXPECT_TRUE(section.Parse(Update(Join({EsDescriptor(1, 1, 4, Bytes(150, 0)), EsDescriptor(2, 2, 4)})), config));
  // Stream 2 is replaced, stream 3 added and stream 1 kept, which leaves three.
  EXPECT_TRUE(section.Parse(Update(Join({EsDescriptor(2, 9, 4), EsDescriptor(3, 3, 4)})), config));
  Bytes damaged = Update(EsDescriptor(4, 4, 4));
  damaged.back() ^= 1;
  EXPECT_FALSE(section.Parse(damaged, config));
  ASSERT_EQ(section.GetObjectDescriptors().size(), 1u);
  EXPECT_EQ(section.GetObjectDescriptors()[0].esDescr.size(), 3u);
  EXPECT_EQ(section.FindESDescriptor(2)->decConfigDescr.objectTypeIndication, 9);
}

TEST(Section14496, HoldsObjectDescriptorsWithinABudget) {
  const auto config = Parsed<MPEG4DescriptorSLConfig>(SlConfig(1000));
  const auto update = [](uint16_t object, uint16_t stream) {
    // Ten bits of object number and six of flags, so object 1 gives 005F as above.
    const Bytes fields = BitPacker().Bits(10, object).Bits(6, 0x1F).bytes();
    const Bytes es = EsDescriptor(stream, 1, 4, Bytes(3000, 0x5A));
    return LongSection({.table_id = 5}, Join({{0}, Framed(1, {Framed(1, {fields, es})})}));
  };
  constexpr uint16_t kObjects = 512;
  TSSection14496 section;
  for (uint16_t object = 0; object < kObjects; ++object) ASSERT_TRUE(section.Parse(update(object, object), config));
  // An update of the oldest held makes it the newest.
  const uint16_t oldest = kObjects - static_cast<uint16_t>(section.GetObjectDescriptors().size());
  // With 400 objects held, for example, the oldest would be 512 - 400 = 112. It gains stream 512
  // beside its own stream 112, and the object after it becomes the next to go.
  ASSERT_TRUE(section.Parse(update(oldest, kObjects), config));
  ASSERT_TRUE(section.Parse(update(kObjects - 1, kObjects + 1), config));

  const auto& objects = section.GetObjectDescriptors();
  EXPECT_LE(section.GetHeldBytes(), TSSection14496::kBudget);
  EXPECT_GT(objects.size(), 100u);
  // The last two updates added no object, so the number dropped is still what is missing from 512.
  EXPECT_EQ(section.GetDroppedCount(), kObjects - objects.size());
  EXPECT_TRUE(section.FindESDescriptor(oldest) && section.FindESDescriptor(kObjects));
  EXPECT_FALSE(section.FindESDescriptor(oldest + 1));
  EXPECT_TRUE(section.FindESDescriptor(kObjects - 2) && section.FindESDescriptor(kObjects + 1));
}

TEST(SyncLayerPids, GetTheirStreamsFromTheIodOrAnUpdate) {
  const Bytes iod =
      Iod(Join({EsDescriptor(1, 1, kObjectDescriptorStream), EsDescriptor(3, 0x40, kAudioStream, Hex("1210"), 0)}));
  // Descriptor 1E ties each PID to a stream number. Numbers 1 and 3 are in the IOD; number 2 comes
  // only with the update on PID 0x101.
  const Bytes pmt =
      Pmt(1, 0x102, {{0x13, 0x101, Hex("1E02 0001")}, {0x12, 0x102, Hex("1E02 0002")}, {0x12, 0x103, Hex("1E02 0003")}},
          0, Join({Descriptor(0x80, {}), iod}));
  Multiplex tables;
  tables.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
  tables.AddSection(0x101, Update(EsDescriptor(2, 0x21, kVisualStream, BoxBody(AvcClip(), "avcC"))))
      .AddSection(0x20, pmt);
  const Bytes picture = StreamBytes(AvcClip(), "v:0");
  Multiplex data;
  data.AddPes(0x102, Pes(0xFA, Join({SlHeader(2000), picture})));
  // The first packet here carries a single byte and adds nothing to the payload expected below.
  data.AddPes(0x103, Pes(0xFA, Hex("A0"))).AddPes(0x103, Pes(0xFA, Join({SlHeader(90000), Ascii("frame")})));

  // ffprobe takes the hand-made tables as we do.
  const auto probed = Ffprobe(Store("sl.ts", Join({tables.bytes(), data.bytes()})), "-show_streams -select_streams v");
  EXPECT_EQ(probed.at(0).Text("codec_name"), "h264");

  TransportRig<TSTransportStream> rig;
  ASSERT_TRUE(rig.Push(tables.bytes()).IsDetectionComplete(false));
  rig.stream().CreateDetectedStreams();
  const auto stream_of = [&](size_t index) {
    auto* pid_stream = static_cast<TSStreamPID*>(rig.stream().GetPIDStreams().at(index));
    // The cast gives null when the PID's stream is not a sync layer stream, which the assertion
    // below catches.
    return dynamic_cast<SPL_PS::PSPESStreamSL*>(pid_stream->GetStream().FindStream(pid_stream->GetIdentifier()));
  };
  SPL_PS::PSPESStreamSL* video = stream_of(1);
  SPL_PS::PSPESStreamSL* audio = stream_of(2);
  ASSERT_TRUE(video && audio);
  PidTrack tracks[2];
  video->AddListener(&tracks[0]);
  audio->AddListener(&tracks[1]);
  rig.Push(data.bytes());
  EXPECT_EQ(tracks[0].payload, picture);
  EXPECT_EQ(tracks[1].payload, Ascii("frame"));
  // Times are in units of 100 ns: 2000 ticks at 1000 per second are two seconds, and the audio's
  // 90000 ticks come to one.
  EXPECT_EQ(video->GetCompositionTime(), 20'000'000);
  EXPECT_EQ(audio->GetCompositionTime(), 10'000'000);

  // Cleared first, so that only the jump to counter 9 can set it again. The packet with counter 10
  // follows in order and must not clear it.
  audio->ClearDiscontinuityPending();
  rig.Push(Join({Packet({0x103, 9}, Ascii("after a gap")), Packet({0x103, 10}, Ascii("and on"))}));
  EXPECT_TRUE(audio->IsDiscontinuityPending());
}

TEST(SyncLayerPids, KeepTheObjectDescriptorsThatAPmtNamesWhileOthersGoForTheBudget) {
  const Bytes pmt = Pmt(1, 0x102, {{0x13, 0x101, Hex("1E02 0001")}, {0x12, 0x102, Hex("1E02 0002")}}, 0,
                        Iod(EsDescriptor(1, 1, kObjectDescriptorStream)));
  const auto update = [](uint16_t object, uint16_t stream, uint8_t object_type) {
    const Bytes fields = BitPacker().Bits(10, object).Bits(6, 0x1F).bytes();
    const Bytes es = EsDescriptor(stream, object_type, kVisualStream, Bytes(3000, 0x5A));
    return LongSection({.table_id = 5}, Join({{0}, Framed(1, {Framed(1, {fields, es})})}));
  };
  Multiplex mux;
  // Object 1 is the oldest and would be the first to go, but the PMT names its stream 2. Object
  // type 9 tells it from the later ones, which have 4.
  mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt).AddSection(0x101, update(1, 2, 9));
  for (uint16_t object = 2; object < 512; ++object) mux.AddSection(0x101, update(object, 100 + object, 4));
  TransportRig<TSTransportStream> rig;
  const TSTransportStream& stream = rig.Push(mux.bytes());
  EXPECT_LE(stream.GetObjectDescriptorUpdates().GetHeldBytes(), TSSection14496::kBudget);
  EXPECT_GT(stream.GetDroppedTableCount(), 0u);
  const MPEG4DescriptorES* named = stream.FindESDescriptorOfPID(0x102);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->decConfigDescr.objectTypeIndication, 9);
}

TEST(SyncLayerPids, PassOverAPacketWhoseHeaderTheFirstBytesCutOff) {
  const Bytes iod =
      Iod(Join({EsDescriptor(1, 1, kObjectDescriptorStream), EsDescriptor(3, 0x40, kAudioStream, Hex("1210"), 0)}));
  const Bytes pmt = Pmt(1, 0x103, {{0x12, 0x103, Hex("1E02 0003")}}, 0, iod);
  Multiplex tables;
  tables.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
  TransportRig<TSTransportStream> rig;
  ASSERT_TRUE(rig.Push(tables.bytes()).IsDetectionComplete(false));
  rig.stream().CreateDetectedStreams();
  auto* pid_stream = static_cast<TSStreamPID*>(rig.stream().GetPIDStreams().at(0));
  auto* audio = dynamic_cast<SPL_PS::PSPESStreamSL*>(pid_stream->GetStream().FindStream(pid_stream->GetIdentifier()));
  ASSERT_TRUE(audio);
  PidTrack track;
  audio->AddListener(&track);
  const Bytes pes = Pes(0xFA, Join({SlHeader(90000), Ascii("frame")}));
  const size_t cut = 9 + 2;  // the PES header and two of the five bytes of the SL header
  // The first packet ends inside the sync layer header, so the whole PES packet is passed over,
  // the rest in the second packet included. The next PES packet must be read as usual.
  rig.Push(Join({Packet({0x103, 0, true}, ByteSpan(pes).first(cut)), Packet({0x103, 1}, ByteSpan(pes).subspan(cut)),
                 Packet({0x103, 2, true}, Pes(0xFA, Join({SlHeader(180000), Ascii("next")})))}));
  EXPECT_EQ(ToHex(track.payload), ToHex(Ascii("next")));
  EXPECT_EQ(audio->GetCompositionTime(), 20'000'000);
}
}  // namespace
}  // namespace test
