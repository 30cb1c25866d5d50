// Packets, PES headers and PMTs that others wrote, against their own bytes and against tshark's reading.
#include <cmath>

#include "bitstream/mpeg2s/packets/pes_packet.h"
#include "bitstream/mpeg2s/packets/transport_packet.h"
#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/support/wire_check.h"
#include "support/tools.h"

namespace bitstream {
namespace {

using test::ByteSpan;

// The PID that ffmpeg gives its first PMT by default; PMTs on other PIDs are not collected.
constexpr uint16_t kPmtPid = 0x1000;

/// Reads an object, and expects the bytes that it took back from Write, directly and through JSON.
template <class T>
T ReadAndRewrite(BitstreamContext& context) {
  // The object's bytes are those from here to where Read leaves the cursor. Payload is therefore
  // not compared, and the caller can go on to read the next layer from the same context.
  const uint8_t* start = context.cursor;
  T object;
  EXPECT_EQ(object.Read(context), kOk);
  const test::Bytes wire(start, context.cursor);
  T copy;
  // The JSON is made before Written measures the object, so it carries the values as they were
  // read.
  EXPECT_EQ(from_string(copy, to_string(&object, VisitMode::kJsonWrite).c_str()), kOk);
  EXPECT_EQ(test::Written(copy), wire);
  EXPECT_EQ(test::Written(object), wire);
  return object;
}

// What one pass over a stream yields, each list in stream order, with PES headers sorted by PID so
// that they can be matched by index with tshark's rows.
struct Reading {
  std::vector<TransportPacket> packets;
  std::map<uint16_t, std::vector<PesPacket>> headers;
  std::vector<ProgramMapSection> maps;
};

Reading ReadStream(ByteSpan stream) {
  Reading reading;
  // The stream must start at a packet boundary, as there is no search for a sync byte. An
  // incomplete packet at the end is ignored.
  for (; stream.size() >= kTransportPacketSize; stream = stream.subspan(kTransportPacketSize)) {
    BitstreamContext context = ReadContext(stream.first(kTransportPacketSize));
    const TransportPacket& packet = reading.packets.emplace_back(ReadAndRewrite<TransportPacket>(context));
    // PIDs below 0x20 are reserved for tables, so nothing there is read as PES.
    if (packet.payload_kind == PayloadKind::kPes && packet.PID >= 0x20) {
      reading.headers[packet.PID].push_back(ReadAndRewrite<PesPacket>(context));
    } else if (packet.payload_kind == PayloadKind::kSection && packet.PID == kPmtPid) {
      // The cursor still stands on pointer_field, so the step is that one byte plus the bytes it
      // tells to skip. The context ends with the packet, so a map has to fit into one.
      context.cursor += 1 + packet.pointer_field;
      reading.maps.push_back(ReadAndRewrite<ProgramMapSection>(context));
    }
  }
  return reading;
}

/// Constant rate, so with null packets and packets that hold only a PCR; late, so with 33-bit time stamps.
std::string FfmpegStream() {
  // An offset of 50000 s is 4,500,000,000 ticks of 90 kHz, which is above 2^32 and so sets the
  // 33rd bit.
  return test::Ffmpeg("packets.ts",
                      "-f lavfi -i testsrc=d=0.6:s=160x120 -f lavfi -i sine=d=0.6 -c:v mpeg2video -bf 2 -c:a mp2 "
                      "-metadata:s:a language=eng -muxrate 1500k -output_ts_offset 50000 -mpegts_service_id 9");
}

TEST(RealStreams, FfmpegsPacketsAreRewrittenAndReadAsTsharkReadsThem) {
  const Reading ours = ReadStream(test::ReadFile(FfmpegStream()));
  const auto theirs = test::Tshark(FfmpegStream(), "mp2t", {"mp2t.pid", "mp2t.cc", "mp2t.afc", "mp2t.af.pcr"});
  // Both sides are compared by index from here on, so unequal counts end the test.
  ASSERT_EQ(ours.packets.size(), theirs.size());
  int pcrs = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    const TransportPacket& packet = ours.packets[i];
    EXPECT_EQ(packet.PID, theirs[i].Number("mp2t.pid"));
    EXPECT_EQ(packet.continuity_counter, theirs[i].Number("mp2t.cc"));
    EXPECT_EQ(packet.adaptation_field_control, theirs[i].Number("mp2t.afc"));
    ASSERT_EQ(packet.adaptation_field.PCR_flag, theirs[i].Has("mp2t.af.pcr"));
    if (!packet.adaptation_field.PCR_flag) continue;
    EXPECT_EQ(static_cast<int64_t>(packet.adaptation_field.PCR), theirs[i].Number("mp2t.af.pcr"));
    ++pcrs;
  }
  // Without this, a stream that has hardly any PCRs would pass with the comparison above almost
  // unused.
  EXPECT_GT(pcrs, 10);

  const auto maps =
      test::Tshark(FfmpegStream(), "mpeg_pmt", {"mpeg_pmt.pg_num", "mpeg_pmt.pcr_pid", "mpeg_pmt.stream.type"});
  ASSERT_EQ(ours.maps.size(), maps.size());
  EXPECT_EQ(ours.maps.at(0).program_number, maps[0].Number("mpeg_pmt.pg_num"));
  EXPECT_EQ(ours.maps[0].PCR_PID, maps[0].Number("mpeg_pmt.pcr_pid"));
  // tshark puts the stream types of all elements into one field, separated by commas. Base 0 below
  // lets stoi take them in hex with a 0x prefix as well as in decimal.
  const std::vector<std::string> types = test::Split(maps[0].Text("mpeg_pmt.stream.type"), ',');
  ASSERT_EQ(ours.maps[0].elements.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(ours.maps[0].elements[i].stream_type, std::stoi(types[i], nullptr, 0));
  }
}

TEST(RealStreams, AdaptationFieldsWithEveryPartAreWrittenAsTsharkReadsThem) {
  TransportPacket packet;
  packet.PID = 0x100;
  AdaptationField& field = packet.adaptation_field;
  test::Bytes stream;
  // Ten packets, since tshark takes a file for a transport stream only once two PCRs give it a rate.
  for (uint8_t i = 0; i < 10; ++i) {
    // The payload of 100 leaves 84 bytes for the adaptation field. The parts set below take at
    // most 36 of them, so they use up stuffing and the packet stays at 188 bytes. The PCR's
    // remainder modulo 300 is 7, so its extension is tested too, and it advances by 1 ms per
    // packet.
    const size_t payload = packet.SetPayloadSize(100, 81'000'007 + i * 27'000);
    packet.continuity_counter = i;
    field.discontinuity_indicator = field.OPCR_flag = field.splicing_point_flag = 1;
    field.OPCR = 370'370'399;
    field.splice_countdown = -2;
    field.transport_private_data_flag = 1;
    auto item = std::make_shared<AnnouncementSwitching>();
    item->announcement_switching_flag_field = 0xABCD;
    field.private_data = {item};
    field.adaptation_field_extension_flag = field.ltw_flag = field.ltw_valid_flag = 1;
    field.piecewise_rate_flag = field.seamless_splice_flag = 1;
    field.ltw_offset = 0x1234;
    field.piecewise_rate = 0x2ABCDE;
    field.splice_type = 0xA;
    field.DTS_next_AU = 0x123456789;
    // Alternately two reserved bytes and an af_descriptor, which tshark takes for reserved bytes.
    field.af_descriptor_not_present_flag = i % 2 == 0;
    // The flags and fields take 1 + 2 + 3 + 5 = 11 bytes, so 13 leaves two reserved ones. With the
    // descriptor's 4 bytes the length is measured as 15 instead. It is set on each pass because
    // that 15 would otherwise carry over and give the next packet four reserved bytes.
    field.adaptation_field_extension_length = 13;
    // Set on even passes too, where af_descriptor_not_present_flag keeps it off the wire.
    field.af_descriptors = {std::make_shared<UserPrivateDescriptor>(4, 2, test::Hex("AABB"))};
    test::Bytes wire = test::Written(packet);
    wire.resize(wire.size() + payload, 0x5A);
    ASSERT_EQ(wire.size(), kTransportPacketSize);
    stream.insert(stream.end(), wire.begin(), wire.end());
  }

  const auto theirs =
      test::Tshark(test::Store("adaptation_fields.ts", stream), "mp2t.af",
                   {"mp2t.af.di", "mp2t.af.pcr", "mp2t.af.opcr", "mp2t.af.sc", "mp2t.af.tpd", "mp2t.af.e_length",
                    "mp2t.af.e.ltwv_flag", "mp2t.af.e.ltwo", "mp2t.af.e.pr", "mp2t.af.e.st", "mp2t.af.e.dnau_32_30",
                    "mp2t.af.e.dnau_29_15", "mp2t.af.e.dnau_14_0", "mp2t.af.e.reserved_bytes"});
  ASSERT_EQ(theirs.size(), 10U);
  for (size_t i = 0; i < theirs.size(); ++i) {
    const test::Record& af = theirs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(af.Number("mp2t.af.di"), 1);
    EXPECT_EQ(af.Number("mp2t.af.pcr"), static_cast<int64_t>(81'000'007 + i * 27'000));
    EXPECT_EQ(af.Number("mp2t.af.opcr"), 370'370'399);
    // tshark shows the countdown as an unsigned byte, so -2 appears as 254.
    EXPECT_EQ(af.Number("mp2t.af.sc"), 254);
    EXPECT_EQ(af.Text("mp2t.af.tpd"), "0102abcd");
    EXPECT_EQ(af.Number("mp2t.af.e_length"), i % 2 == 0 ? 13 : 15);
    EXPECT_EQ(af.Number("mp2t.af.e.ltwv_flag"), 1);
    EXPECT_EQ(af.Number("mp2t.af.e.ltwo"), 0x1234);
    EXPECT_EQ(af.Number("mp2t.af.e.pr"), 0x2ABCDE);
    EXPECT_EQ(af.Number("mp2t.af.e.st"), 0xA);
    // tshark gives the three pieces of the time stamp that lie between marker bits, of 3, 15 and
    // 15 bits: here 4, 0x468A and 0x6789.
    EXPECT_EQ(af.Number("mp2t.af.e.dnau_32_30") << 30 | af.Number("mp2t.af.e.dnau_29_15") << 15 |
                  af.Number("mp2t.af.e.dnau_14_0"),
              0x123456789);
    EXPECT_EQ(af.Text("mp2t.af.e.reserved_bytes"), i % 2 == 0 ? "ffff" : "0402aabb");
  }
  const Reading ours = ReadStream(stream);
  ASSERT_EQ(ours.packets.size(), 10U);
  // The packet still holds the values of the last pass and the lengths that writing it measured,
  // so the comparison covers those as well.
  EXPECT_TRUE(ours.packets.back() == packet);
}

TEST(RealStreams, TimeStampsEqualTsharks) {
  // 0x100 is the PID that ffmpeg gives its first elementary stream by default, here the video,
  // whose B-frames make PTS and DTS differ.
  const std::vector<PesPacket> ours = ReadStream(test::ReadFile(FfmpegStream())).headers.at(0x100);
  const auto theirs = test::Tshark(FfmpegStream(), "mpeg-pes.pts && mp2t.pid==0x100", {"mpeg-pes.pts", "mpeg-pes.dts"});
  // tshark prints seconds, so they are turned back into 90 kHz ticks. Rounding matters, because a
  // product just below a whole number would lose a tick in the cast.
  const auto ticks = [](const std::string& seconds) { return static_cast<uint64_t>(std::round(stod(seconds) * 90e3)); };
  ASSERT_GT(theirs.size(), 10U);  // It never sees the last unbounded packet end.
  for (size_t i = 0; i < theirs.size(); ++i) {
    EXPECT_EQ(ours.at(i).PTS, ticks(theirs[i].Text("mpeg-pes.pts")));
    // Where a header has no DTS, the member is expected to be 0 after reading.
    EXPECT_EQ(ours[i].DTS, theirs[i].Has("mpeg-pes.dts") ? ticks(theirs[i].Text("mpeg-pes.dts")) : 0);
  }
}

TEST(RealStreams, PesHeadersWithEveryOptionalFieldAreWrittenAsTsharkReadsThem) {
  constexpr size_t kPayloadSize = 20;
  TransportPacket packet;
  packet.PID = 0x100;
  packet.payload_unit_start_indicator = 1;
  PesPacket header;
  header.stream_id = 0xE0;
  header.PTS_DTS_flags = 3;
  header.ESCR_flag = header.ES_rate_flag = header.DSM_trick_mode_flag = 1;
  header.additional_copy_info_flag = header.PES_CRC_flag = 1;
  header.ES_rate = 0x12345;
  header.field_id = 2;
  header.intra_slice_refresh = 1;
  header.frequency_truncation = 3;
  header.rep_cntrl = 0x15;
  header.additional_copy_info = 0x55;
  header.previous_PES_packet_CRC = 0xBEEF;
  // Only the count goes into the header, for PES_packet_length; the payload bytes themselves are
  // appended below.
  header.payload_length = kPayloadSize;
  test::Bytes stream;
  // Every kind of trick mode once, and PCRs, without which tshark does not take the file for a transport stream.
  for (uint8_t i = 0; i < 8; ++i) {
    header.PTS = 450'000 + i * 3'600;
    header.DTS = header.PTS - 3'000;
    header.ESCR = 189'000'123 + i;
    header.trick_mode_control = i;
    const test::Bytes pes = test::Written(header);
    packet.continuity_counter = i;
    // The header has to be written first, since its size decides how much stuffing the packet
    // needs: 32 bytes of header and 20 of payload leave 132 for the adaptation field.
    packet.SetPayloadSize(pes.size() + kPayloadSize, 27'000'000 + i * 27'000);
    const test::Bytes wire = test::Join({test::Written(packet), pes, test::Bytes(kPayloadSize, 0x11)});
    stream.insert(stream.end(), wire.begin(), wire.end());
  }
  ASSERT_EQ(stream.size(), 8 * kTransportPacketSize);

  const auto theirs =
      test::Tshark(test::Store("pes_headers.ts", stream), "mpeg-pes",
                   {"mpeg-pes.length", "mpeg-pes.header_data_length", "mpeg-pes.pts", "mpeg-pes.dts", "mpeg-pes.escr",
                    "mpeg-pes.trick-mode-control", "mpeg-pes.trick-mode-field-id",
                    "mpeg-pes.trick-mode-intra-slice-refresh", "mpeg-pes.trick-mode-frequency-truncation",
                    "mpeg-pes.trick-mode-rep-cntrl", "mpeg-pes.copy-info", "mpeg-pes.crc", "mpeg-pes.data"});
  ASSERT_EQ(theirs.size(), 8U);
  const auto ticks = [](const std::string& seconds, double rate) {
    return static_cast<int64_t>(std::round(stod(seconds) * rate));
  };
  for (size_t i = 0; i < theirs.size(); ++i) {
    const test::Record& pes = theirs[i];
    SCOPED_TRACE(i);
    // This is 3 fixed bytes, 23 of optional fields and 20 of payload. The 23 are 10 for the time
    // stamps, 6 for ESCR, 3 for ES_rate, 1 for trick mode, 1 for copy info and 2 for the CRC.
    EXPECT_EQ(pes.Number("mpeg-pes.length"), 46);
    EXPECT_EQ(pes.Number("mpeg-pes.header_data_length"), 23);
    EXPECT_EQ(ticks(pes.Text("mpeg-pes.pts"), 90e3), static_cast<int64_t>(450'000 + i * 3'600));
    EXPECT_EQ(ticks(pes.Text("mpeg-pes.dts"), 90e3), static_cast<int64_t>(447'000 + i * 3'600));
    EXPECT_EQ(ticks(pes.Text("mpeg-pes.escr"), 27e6), static_cast<int64_t>(189'000'123 + i));
    // tshark takes the ES_rate from the wrong bits, so only the fields behind it show that it has 3 bytes.
    EXPECT_EQ(pes.Number("mpeg-pes.trick-mode-control"), static_cast<int64_t>(i));
    // Modes 0 and 3 are fast forward and fast reverse, 1 and 4 slow motion and slow reverse, and 2
    // is a freeze frame. The header holds values for all the trick mode fields throughout, but
    // just those of the current mode are written, and modes 5 to 7 have none of them.
    const bool fast = i == 0 || i == 3, slow = i == 1 || i == 4;
    EXPECT_EQ(pes.Has("mpeg-pes.trick-mode-field-id"), fast || i == 2);
    if (fast) {
      EXPECT_EQ(pes.Number("mpeg-pes.trick-mode-field-id"), 2);
      EXPECT_EQ(pes.Number("mpeg-pes.trick-mode-intra-slice-refresh"), 1);
      EXPECT_EQ(pes.Number("mpeg-pes.trick-mode-frequency-truncation"), 3);
    }
    if (i == 2) {
      EXPECT_EQ(pes.Number("mpeg-pes.trick-mode-field-id"), 2);
    }
    EXPECT_EQ(pes.Has("mpeg-pes.trick-mode-rep-cntrl"), slow);
    if (slow) {
      EXPECT_EQ(pes.Number("mpeg-pes.trick-mode-rep-cntrl"), 0x15);
    }
    EXPECT_EQ(pes.Number("mpeg-pes.copy-info"), 0x55);
    EXPECT_EQ(pes.Number("mpeg-pes.crc"), 0xBEEF);
    // Each payload byte 0x11 prints as two digits, so exactly 40 ones show that tshark found the
    // end of the header where it was written.
    EXPECT_EQ(pes.Text("mpeg-pes.data"), std::string(2 * kPayloadSize, '1'));
  }
  const std::vector<PesPacket> ours = ReadStream(stream).headers.at(0x100);
  ASSERT_EQ(ours.size(), 8U);
  // ES_rate is left out of the comparison with tshark, so reading the stream back checks its
  // value.
  for (const PesPacket& read : ours) EXPECT_EQ(read.ES_rate, 0x12345U);
}

TEST(RealStreams, FfmpegsProgramStreamHeadersKeepTheirExtensionAndStuffing) {
  const test::Bytes stream = test::ReadFile(test::Ffmpeg("packets.vob", "-f lavfi -i sine=d=0.6 -c:a mp2 -f vob"));
  const test::Bytes start_code = test::Hex("000001 C0");
  int extensions = 0;
  // A program stream has no fixed packet size, so audio packets are found by searching for their
  // start code.
  for (auto at = stream.begin();
       (at = std::search(at, stream.end(), start_code.begin(), start_code.end())) != stream.end();) {
    BitstreamContext context = ReadContext({at, stream.end()});
    const auto header = ReadAndRewrite<PesPacket>(context);
    extensions += header.PES_extension_flag;
    // Skips the 6 bytes up to and including the length, and then what the length counts, so that a
    // start code occurring by chance in the payload is not taken for a header.
    at += 6 + header.PES_packet_length;
  }
  // The test is about headers with an extension, so at least one must have come up.
  EXPECT_GT(extensions, 0);
}

TEST(RealStreams, CapturedHeadersAreRewritten) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"h264-teletext.ts", "h264-eac3.ts", "hevc-aac-scte35.ts", "mpeg2-dts.ts"}) {
    SCOPED_TRACE(name);
    test::Bytes stream = test::ReadFile(test::CorpusPath(std::string("streams/") + name));
    // Cuts the file to its first 1500 packets. The minimum keeps resize from lengthening a shorter
    // file with zero bytes, which would be read as packets.
    stream.resize(std::min(stream.size(), 1500 * kTransportPacketSize));
    // The comparisons happen inside ReadStream; this only makes sure that there were PES headers
    // to compare.
    EXPECT_FALSE(ReadStream(stream).headers.empty());
  }
}

}  // namespace
}  // namespace bitstream
