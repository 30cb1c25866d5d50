// Multiplexes through the whole core, against what ffmpeg and ffprobe read in them.
#include <algorithm>
#include <set>

#include "demux/support/media.h"
#include "spl/detect/detection_hooks.h"
#include "spl/mpeg4/decoder_specific_info.h"
#include "spl/support/containers.h"
#include "spl/support/sync_layer.h"
#include "spl/support/vc1.h"
#include "support/hd_multiplex.h"
#include "support/transport.h"

namespace test {
namespace {

using enum E_STREAM_TYPE;
using Ves = SPL_VES::VESStreamDetector;
using Mpa = SPL_AES::AESStreamDescriptor;
using Aac = SPL_AAC::AACStreamDescriptor;
using Ac3 = SPL_AC3::AC3StreamDescriptor;
using Dts = SPL_DTS::DTSStreamDescriptor;
using Lpcm = SPL_LPCM::LPCMStreamDescriptor;

// One pin that a case expects. The test looks the pin up by `name` and then compares the rest with
// it.
struct Output {
  // Compared in full with the pin's name. A leading '~' also frees the pin's descriptor from
  // having to be valid.
  std::string name;
  // The result of a `typeid` expression, which lives until the program ends, so the reference
  // can't dangle in the static table.
  const std::type_info& descriptor;
  /// Bytes of each packet that ffmpeg keeps and the core cuts off.
  size_t header_size = 0;
};

// One row of the table below. `outputs` must list every pin the core gives, because the test
// compares the counts before it looks at any of them.
struct Case {
  std::string name;
  // Called in the test body, not when the table is built, so a filtered run makes only the files
  // it needs. A lambda fits here only while it captures nothing.
  std::string (*make)();
  E_STREAM_TYPE type;
  std::vector<Output> outputs;
};

// Maps both inputs of the clip once. A further `-map 1` in `arguments` adds the tone again as a
// second audio stream, which `-c:a:0` and `-c:a:1` can then encode differently.
std::string Ts(const std::string& arguments) { return Clip("mux.ts", "-map 0 -map 1 " + arguments + " -f mpegts"); }

// Stretches each packet of 188 bytes to 204 with sixteen zeros where a broadcast has its parity
// bytes. The payload stays that of the plain clip, so the expected pins are those of Transport188.
std::string With204BytePackets() {
  Bytes padded;
  ForEachChunk(ReadFile(PlainClip("mpegts")), 188, [&](ByteSpan packet) {
    Append(padded, packet);
    Append(padded, Bytes(16, 0));
  });
  return Store("204.ts", padded);
}

std::string Vc1InTransport() {
  Multiplex mux;
  for (int i = 0; i < 60; ++i) {
    // The tables come before pictures 0, 20 and 40, so the stream also goes on across repeated
    // tables.
    if (i % 20 == 0) mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 256, {{0xEA, 256}}));
    // Times are 14,400 ticks of 90 kHz apart, which is 160 ms: packet 2 has 90,000 + 28,800 =
    // 118,800.
    mux.AddPes(256, Pes(0xFD, Vc1Stream(), 90'000 + i * 14'400));
  }
  return Store("vc1.ts", mux.bytes());
}

/// As a disc has it: ffmpeg writes the programme's registration, not the stream's own that repeats the stream_type.
std::string BlurayLpcm() {
  // "HDMV" stands in both places: in the element's own registration, where further bytes follow
  // it, and in the programme's, where it stands alone.
  const Bytes pmt = Pmt(1, 256, {{0x80, 256, Descriptor(0x05, Join({Ascii("HDMV"), Hex("FF80 317F")}))}}, 0,
                        Descriptor(0x05, Ascii("HDMV")));
  Multiplex mux;
  for (uint32_t i = 0; i < 20; ++i) {
    mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
    // Four bytes of header precede 960 of samples. They are the `header_size` of 4 in this case's
    // row, and the two must change together.
    mux.AddPes(256, Pes(0xBD, Join({Hex("03C0 3140"), RandomBytes(960, i)}), 90'000 + i * 450));
  }
  return Store("lpcm.ts", mux.bytes());
}

/// The frames of a tone that ffmpeg encodes as `codec`, one a packet.
std::vector<Bytes> AudioFrames(const std::string& codec) {
  // The data muxer writes the packets back to back with nothing between them, so this file alone
  // doesn't tell where a frame ends.
  const std::string path = Clip("tone.bin", "-map 1 -c:a " + codec + " -f data");
  const Bytes bytes = ReadFile(path);
  std::vector<Bytes> frames;
  size_t offset = 0;
  // The Matroska file supplies the sizes. Both runs must encode with the same arguments: were the
  // packets to differ in size, the cuts below would fall inside frames.
  for (const Record& packet : Ffprobe(Clip("tone.mka", "-map 1 -c:a " + codec), "-show_packets")) {
    const size_t size = packet.Number("size");
    // Takes the next `size` bytes. The sizes must not add up to more than the raw file holds, as
    // nothing checks the end here.
    frames.emplace_back(bytes.begin() + offset, bytes.begin() + offset + size);
    offset += size;
  }
  return frames;
}

/// Each element carries the frames of `codecs` at its place, one a PES packet, with 90 kHz times `step` apart.
std::string Multiplexed(const std::string& name, const std::vector<PmtElement>& elements,
                        const std::vector<std::string>& codecs, const std::vector<uint32_t>& steps,
                        const Bytes& program_info = {}) {
  // `elements` must not be empty, since its first PID is read here.
  const Bytes pmt = Pmt(1, elements.front().pid, elements, 0, program_info);
  std::vector<std::vector<Bytes>> frames;
  // `codecs` and `steps` need an entry for each element, because the loop below indexes all three
  // with the same `k`.
  for (const std::string& codec : codecs) frames.push_back(AudioFrames(codec));
  Multiplex mux;
  // Runs until the longest stream has ended; a shorter one just stops sending. Taking one frame of
  // each stream per round interleaves them.
  for (size_t i = 0; std::ranges::any_of(frames, [&](const auto& stream) { return i < stream.size(); }); ++i) {
    // The tables return before frames 0, 10, 20 and so on.
    if (i % 10 == 0) mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
    for (size_t k = 0; k < elements.size(); ++k) {
      // With a step of 960, frame 10 gets 90,000 + 9,600 = 99,600.
      if (i < frames[k].size()) mux.AddPes(elements[k].pid, Pes(0xBD, frames[k][i], 90'000 + i * steps[k]));
    }
  }
  return Store(name, mux.bytes());
}

/// DTS as DVB signals it (EN 300 468, annex G), in each of its ways.
std::string DvbDts() {
  const Bytes dts = Hex("7B07 8005 06E4 080C 00");
  const Bytes language = Descriptor(0x0A, Join({Ascii("eng"), {0}}));
  // All four elements carry the same encoding, so the names the test expects differ by the
  // signalling alone: PID 259 becomes "DTS HD", and PID 260 gains "lang:eng" from the language
  // descriptor ahead of the DTS one.
  return Multiplexed("dvb-dts.ts",
                     {{0x06, 257, dts},
                      {0x06, 258, Descriptor(0x05, Ascii("DTS1"))},
                      {0x06, 259, Hex("7F02 0E07")},
                      {0x06, 260, Join({language, dts})}},
                     {"dca -b:a 768k", "dca -b:a 768k", "dca -b:a 768k", "dca -b:a 768k"}, {960, 960, 960, 960});
}

/// AAC as DVB signals it (EN 300 468, annex H): stream_type 0x06 with an AAC_descriptor and nothing else.
std::string DvbAac() {
  // These tables take the place of ffmpeg's own, which would list the audio with a stream_type
  // that names AAC outright.
  Multiplex tables;
  tables.AddSection(0, Pat({{1, 0x1000}}))
      .AddSection(0x1000, Pmt(1, 256, {{0x1B, 256}, {0x06, 257, Descriptor(0x7C, Hex("58"))}}));
  // Keeping only the two elementary PIDs drops ffmpeg's PAT and PMT; otherwise they would
  // contradict the tables above.
  const Bytes streams = PacketsOf(ReadFile(Ts("-c:v libx264 -c:a aac")), {256, 257});
  return Store("dvb-aac.ts", Join({tables.bytes(), streams}));
}

/// Blu-ray's audio stream_types, known by the "HDMV" registration in program_info alone.
std::string BlurayAudio() {
  // The elements have no descriptors of their own, so nothing but `program_info` tells how to read
  // their stream_types. The PIDs 0x1100 to 0x1102 are the 4352 to 4354 in the expected names.
  return Multiplexed("bluray.ts", {{0x86, 0x1100}, {0xA1, 0x1101}, {0xA2, 0x1102}},
                     {"dca -b:a 768k", "eac3", "dca -b:a 768k"}, {960, 2880, 960},
                     Join({Descriptor(0x05, Ascii("HDMV")), Hex("8804 0FFF FCFC")}));
}

/// ffmpeg writes sub-pictures only from sub-pictures, so they join its program stream by hand.
std::string WithSubpictures() {
  // The lengths inside must match the bytes: 0x0040 is the whole, 4 + 50 + 10 = 64, and 0x0036 is
  // 54, where the last ten bytes begin. Another amount of filler needs both changed.
  const Bytes picture = Join({Hex("0040 0036"), Bytes(50, 0x11), Hex("0000 0036 01 FF FFFFFFFF")});
  Bytes stream = ReadFile(Clip("video.vob", "-map 0 -c:v mpeg2video"));
  // The byte 0x21 ahead of the picture is the sub-stream number: with stream 0xBD it makes the "ID
  // 189/33" of the expected name. The times are two thirds of a second and one second.
  for (const int pts : {60'000, 90'000}) Append(stream, Pes(0xBD, Join({{0x21}, picture}), pts));
  return Store("subpictures.vob", stream);
}

/// ffmpeg reads PVA but does not write it.
std::string Pva() {
  const std::string source = PlainClip("mpegts");
  Bytes stream;
  uint8_t counter = 0;
  ForEachChunk(StreamBytes(source, "v:0"), 3000, [&](ByteSpan piece) {
    // The time goes in front of the piece as 32 bits: 90,000 for the first, 93,600 for the second.
    // It is computed before `counter` moves on, and as `counter` has eight bits, times would start
    // over after 256 pieces.
    const Bytes body = BitPacker().Bits(32, 90'000 + 3600 * counter).Raw(piece).bytes();
    Append(stream, PvaPacket(1, counter++, 0x10, body));
  });
  // The audio is a stream of its own and counts its packets from 0 again.
  counter = 0;
  ForEachChunk(StreamBytes(source, "a:0"), 2304, [&](ByteSpan frames) {
    // Each PES packet takes two PVA packets and so moves `counter` by two. Halving gives 4320
    // ticks, or 48 ms, per PES packet: the second one has `counter` 2 and the time 94,320.
    const Bytes pes = Pes(0xC0, frames, 90'000 + 4320 * counter / 2);
    // The second piece is so short that it hides in the bytes which a parser leaves for the next block.
    Append(stream, PvaPacket(2, counter++, 0x10, ByteSpan(pes).first(pes.size() - 9)));
    // Goes on with the PES packet begun above, hence 0 in place of the 0x10 that marks a packet
    // starting with a time or a PES header.
    Append(stream, PvaPacket(2, counter++, 0, ByteSpan(pes).last(9)));
  });
  return Store("hand.pva", stream);
}

// The rows' first fields become test names, so they must be unique and consist of letters, digits
// and underscores. LPCM rows state a header size because ffmpeg leaves the header in the packet:
// four bytes in a transport stream, three in a program stream.
const Case kCases[] = {
    {"Transport188",
     [] { return PlainClip("mpegts"); },
     kTransport,
     {{"Video (PID 256 @ Prog# 1)", typeid(Ves)}, {"Audio (PID 257 @ Prog# 1)", typeid(Mpa)}}},
    {"Transport204",
     With204BytePackets,
     kTransport,
     {{"Video (PID 256 @ Prog# 1)", typeid(Ves)}, {"Audio (PID 257 @ Prog# 1)", typeid(Mpa)}}},
    {"Transport192",
     [] { return Ts("-c:v libx264 -c:a ac3 -mpegts_m2ts_mode 1"); },
     kTransport,
     {{"H264 (PID 4113 @ Prog# 1)", typeid(SPL_H264::H264StreamDescriptor)},
      {"AC3 (PID 4352 @ Prog# 1)", typeid(Ac3)}}},
    {"BlurayLpcm", BlurayLpcm, kTransport, {{"LPCM (PID 256 @ Prog# 1)", typeid(Lpcm), 4}}},
    {"BlurayFromFfmpeg",
     [] {
       // Three times `-map 1` gives three audio streams of one tone, each with a codec of its own.
       // They take the PIDs 4352, 4353 and 4354 in that order.
       return Clip("bd.m2ts",
                   "-map 0 -map 1 -map 1 -map 1 -c:v libx264 -c:a:0 pcm_bluray -c:a:1 eac3 -c:a:2 dca -b:a:2 768k -f "
                   "mpegts -mpegts_m2ts_mode 1");
     },
     kTransport,
     {{"H264 (PID 4113 @ Prog# 1)", typeid(SPL_H264::H264StreamDescriptor)},
      {"LPCM (PID 4352 @ Prog# 1)", typeid(Lpcm), 4},
      {"EAC3 (PID 4353 @ Prog# 1)", typeid(Ac3)},
      {"DTS (PID 4354 @ Prog# 1)", typeid(Dts)}}},
    {"BlurayAudio",
     BlurayAudio,
     kTransport,
     {{"DTS HD (PID 4352 @ Prog# 1)", typeid(Dts)},
      {"EAC3 (PID 4353 @ Prog# 1)", typeid(Ac3)},
      {"DTS HD (PID 4354 @ Prog# 1)", typeid(Dts)}}},
    {"DvbAac",
     DvbAac,
     kTransport,
     {{"H264 (PID 256 @ Prog# 1)", typeid(SPL_H264::H264StreamDescriptor)}, {"AAC (PID 257 @ Prog# 1)", typeid(Aac)}}},
    {"DvbDts",
     DvbDts,
     kTransport,
     {{"DTS (PID 257 @ Prog# 1)", typeid(Dts)},
      {"DTS (PID 258 @ Prog# 1)", typeid(Dts)},
      {"DTS HD (PID 259 @ Prog# 1)", typeid(Dts)},
      {"DTS (PID 260 @ Prog# 1) lang:eng", typeid(Dts)}}},
    {"H264AndAac",
     [] { return Ts("-c:v libx264 -c:a aac -metadata:s:a language=deu"); },
     kTransport,
     {{"H264 (PID 256 @ Prog# 1)", typeid(SPL_H264::H264StreamDescriptor)},
      {"AAC (PID 257 @ Prog# 1) lang:deu", typeid(Aac)}}},
    {"HevcAndLatm",
     [] { return Ts("-c:v libx265 -x265-params log-level=none -c:a aac -mpegts_flags latm"); },
     kTransport,
     {{"HEVC (PID 256 @ Prog# 1)", typeid(SPL_HEVC::HEVCDescriptor)}, {"AAC (PID 257 @ Prog# 1)", typeid(Aac)}}},
    {"Mpeg4AndDolby",
     [] { return Ts("-map 1 -c:v mpeg4 -c:a:0 ac3 -c:a:1 eac3"); },
     kTransport,
     {{"MPEG4 (PID 256 @ Prog# 1)", typeid(SPL_MPEG4::MPEG4StreamDescriptor)},
      {"AC3 (PID 257 @ Prog# 1)", typeid(Ac3)},
      {"EAC3 (PID 258 @ Prog# 1)", typeid(Ac3)}}},
    {"DtsAnd302M",
     [] { return Ts("-map 1 -c:v mpeg1video -c:a:0 dca -b:a:0 384k -c:a:1 s302m"); },
     kTransport,
     {{"Video (PID 256 @ Prog# 1)", typeid(Ves)},
      {"DTS (PID 257 @ Prog# 1)", typeid(Dts)},
      {"AES3 (PID 258 @ Prog# 1)", typeid(SPL_AES3::AES3StreamDescriptor)}}},
    {"Vc1", Vc1InTransport, kTransport, {{"VC1 (PID 256 @ Prog# 1)", typeid(SPL_VC1::VC1StreamDescriptor)}}},
    {"Program",
     [] {
       // `-bf 2` asks for B pictures, which make decoding order differ from display order, so pts
       // and dts are not simply the same list.
       return Clip("dvd.vob",
                   "-map 0 -map 1 -map 1 -map 1 -map 1 -c:v mpeg2video -bf 2 -c:a:0 mp2 -c:a:1 ac3 -c:a:2 dca "
                   "-b:a:2 384k -c:a:3 pcm_s16be -f dvd");
     },
     kProgram,
     {{"Video (ID 224 @ Prog# 0)", typeid(Ves)},
      {"Audio (ID 192 @ Prog# 0)", typeid(Mpa)},
      {"AC3 (ID 189/128 @ Prog# 0)", typeid(Ac3)},
      {"DTS (ID 189/136 @ Prog# 0)", typeid(Dts)},
      {"LPCM (ID 189/160 @ Prog# 0)", typeid(Lpcm), 3}}},
    {"Subpictures",
     WithSubpictures,
     kProgram,
     {{"Video (ID 224 @ Prog# 0)", typeid(Ves)},
      {"~Subpicture (ID 189/33 @ Prog# 0)", typeid(SPL_SUBP::SUBPStreamDescriptor)}}},
    {"System",
     [] { return Clip("system.mpg", "-map 0 -map 1 -c:v mpeg1video -bf 2 -c:a mp2 -f vcd"); },
     kSystem,
     {{"Video (ID 224 @ Prog# 0)", typeid(Ves)}, {"Audio (ID 192 @ Prog# 0)", typeid(Mpa)}}},
    {"Pva", Pva, kPva, {{"Video (ID 1 @ Prog# 0)", typeid(Ves)}, {"Audio (ID 2 @ Prog# 0)", typeid(Mpa)}}},
};

/// ffprobe's index of the stream that an output carries.
std::string IndexOf(const std::string& path, const StreamIdentifier& id, E_STREAM_TYPE type) {
  // PVA's stream ids 1 and 2 are ffprobe's indexes 0 and 1, so no look-up by id is needed.
  if (type == kPva) return std::to_string(id.stream_id - 1);
  // ffprobe's id depends on the container: the PID in a transport stream, the sub-stream number
  // where there is one (189/128 is looked up as 128), and otherwise the whole start code, so that
  // 224 becomes 0x100 + 224 = 480. The sub-stream must be asked first, or all that share stream
  // 189 would look alike.
  const int64_t probed_id = id.is_ts ? id.pid : id.sub_stream_id != 0 ? id.sub_stream_id : 0x100 + id.stream_id;
  for (const Record& stream : Ffprobe(path, "-show_streams")) {
    if (stream.Number("id") == probed_id) return stream.Text("index");
  }
  // Not an index, so a stream that ffprobe doesn't list can't pass for stream 0.
  return "none";
}

// What the core should give of a stream: ffmpeg's bytes without the first `header_size` of each
// packet. `StreamBytes` runs the packets together, so their sizes must come from ffprobe.
Bytes Payload(const std::string& path, const std::string& stream, size_t header_size) {
  const Bytes bytes = StreamBytes(path, stream);
  if (header_size == 0) return bytes;
  Bytes payload;
  ByteSpan rest = bytes;
  for (const Record& packet : Ffprobe(path, "-show_packets -select_streams " + stream)) {
    // A packet of 964 bytes with a header of 4 adds 960. Packets must be at least `header_size`
    // long.
    Append(payload, rest.first(packet.Number("size")).subspan(header_size));
    // Moves on by the whole packet, header included, so that the next one starts at its own
    // header.
    rest = rest.subspan(packet.Number("size"));
  }
  return payload;
}

class Multiplexes : public testing::TestWithParam<Case> {};

// Makes the file once and plays it to a fresh host for each block size, since the result must not
// depend on where the pushes end. Bytes and times are compared with what ffmpeg and ffprobe read
// from the same file, not with stored values.
TEST_P(Multiplexes, GiveTheBytesAndTimesOfFfmpegInBlocksOfAnySize) {
  const Case& c = GetParam();
  const std::string path = c.make();
  const Bytes input = ReadFile(path);
  for (const size_t block_size : kBlockSizes) {
    RecordingHost host(WithoutTimeProcessing());
    host.Play(input, block_size);
    EXPECT_EQ(host.StreamType(), c.type);
    EXPECT_EQ(host.init_done_count, 1);
    // Stops here on a wrong count, as the look-ups below count on the pins being there. The names
    // show which one is missing or extra.
    ASSERT_EQ(host.pins.size(), c.outputs.size()) << testing::PrintToString(host.PinNames());
    for (const Output& output : c.outputs) {
      SCOPED_TRACE(output.name + " in blocks of " + std::to_string(block_size));
      const RecordingPin& pin = host.Pin(output.name);
      // Through a reference to the polymorphic base, `typeid` below gives the type of the object
      // itself, not that of the base.
      const SPL::BaseStreamDescriptor& descriptor = *pin.descriptor;
      // Not redundant: `Pin` also finds a pin by the start of its name, as the tests below do with
      // "Video", so only this compares the whole name.
      EXPECT_EQ(pin.name, output.name);
      EXPECT_TRUE(typeid(descriptor) == output.descriptor);
      EXPECT_TRUE(descriptor.IsValid() || output.name[0] == '~');
      const std::string stream = IndexOf(path, pin.id, c.type);
      EXPECT_TRUE(SameBytes(pin.bytes, Payload(path, stream, output.header_size)));
      EXPECT_EQ(pin.Times(), ProbedTimes(path, stream, "pts"));
      EXPECT_EQ(pin.Times(&DMX::UnitInfo::dts), ProbedTimes(path, stream, "dts"));
    }
  }
}

// With the empty prefix a test is called
// Multiplexes.GiveTheBytesAndTimesOfFfmpegInBlocksOfAnySize/Transport188 and so on, after the name
// of its row.
INSTANTIATE_TEST_SUITE_P(, Multiplexes, testing::ValuesIn(kCases), [](const auto& test) { return test.param.name; });

// Regional variants of a service share its video, each as a programme of its own.
TEST(Programmes, ThatShareOneVideoStreamEachGiveIt) {
  constexpr int kProgrammes = 40;
  std::string arguments = "-f lavfi -i testsrc2=s=176x144:r=25 -t 1 -c:v libx264 -preset ultrafast -g 25 ";
  // Starts at 1 because a PAT keeps number 0 for the network PID. `st=0` puts the one video stream
  // into every programme.
  for (int program = 1; program <= kProgrammes; ++program) {
    arguments += "-program program_num=" + std::to_string(program) + ":st=0 ";
  }
  const std::string path = Ffmpeg("shared.ts", arguments + "-f mpegts");
  RecordingHost host(WithoutTimeProcessing());
  host.Play(ReadFile(path), 65'536);
  ASSERT_EQ(host.pins.size(), size_t{kProgrammes}) << testing::PrintToString(host.PinNames());
  const Bytes expected = StreamBytes(path, "v:0");
  // Forty pins with forty different programme numbers mean exactly one pin for each programme; the
  // count of pins alone would also accept one programme twice.
  std::set<uint32_t> programmes;
  for (const RecordingPin& pin : host.pins) {
    programmes.insert(pin.id.program_number);
    EXPECT_TRUE(SameBytes(pin.bytes, expected)) << pin.name;
  }
  EXPECT_EQ(programmes.size(), size_t{kProgrammes});
}

// The programmes of a busy multiplex fill the detection buffer long before each has sent its first picture, so most
// of them are found after the start-up, all at once: each still gets all of its video, from the first picture on,
// however many first pictures are held at once. So it does where the first tables come behind the first pictures.
TEST(Programmes, OfABusyHdMultiplexEachGiveAllTheirVideo) {
  // The last two rows cut the first table sets off, so that pictures arrive before the tables that
  // explain them. Rows without a third value use the busy pictures.
  const struct {
    int programmes;
    int cut_table_sets;  // of the first PATs and PMTs
    HdPictures pictures = HdPictures::kBusy;
  } cases[] = {{8, 0}, {12, 0}, {20, 0}, {30, 0}, {40, 0}, {8, 5}, {20, 4, HdPictures::kLarge1080p}};
  for (const auto& [programmes, cut_table_sets, pictures] : cases) {
    const HdMultiplex multiplex = MakeHdMultiplex(programmes, pictures);
    const Bytes input = WithoutFirstTables(ReadFile(multiplex.path), programmes, cut_table_sets);
    const Bytes video = StreamBytes(multiplex.programme, "v:0");  // what ffmpeg copied into each programme
    // 1,316 bytes are seven whole packets of 188. 65,536 is no multiple of 188, as 348 packets
    // leave 112 bytes over, so those pushes end inside packets.
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(std::to_string(programmes) + " programmes, " + std::to_string(cut_table_sets) +
                   " table sets cut, pictures " + std::to_string(static_cast<int>(pictures)) + ", blocks of " +
                   std::to_string(block_size));
      RecordingHost host(WithoutTimeProcessing());
      host.PushToEnd(input, block_size);
      // Two pins for each programme, its video being one of them. A mere expectation, so that the
      // loop below still tells how many programmes lack their video.
      EXPECT_EQ(host.pins.size(), size_t(2 * programmes)) << testing::PrintToString(host.PinNames());
      int without_video = 0;
      for (int program = 1; program <= programmes; ++program) {
        // Looks by programme number and codec, so it relies on no particular PID.
        const auto pin = std::ranges::find_if(host.pins, [&](const RecordingPin& pin) {
          return pin.id.program_number == uint32_t(program) && pin.name.starts_with("H264");
        });
        if (pin == host.pins.end()) {
          // Counted and not reported one by one, so that a failure shows a single figure for the
          // whole multiplex.
          ++without_video;
        } else {
          EXPECT_TRUE(SameBytes(pin->bytes, video)) << pin->name;
        }
      }
      EXPECT_EQ(without_video, 0);
    }
  }
}

// A high-rate HD or UHD programme may open with an intra picture of several MB, and each of a busy multiplex's
// programmes found after the start-up holds its first picture until the next one shows: each still gets all of its
// video.
TEST(Programmes, OfABusyMultiplexWithLargeFirstPicturesEachGiveAllTheirVideo) {
  constexpr int kProgrammes = 6;
  // `least_first_picture` is a demand on the test material, not on the core.
  const struct {
    HdPictures pictures;
    int64_t least_first_picture;
  } cases[] = {{HdPictures::kLarge1080p, 1'800'000}, {HdPictures::kLarge2160p, 7'000'000}};
  for (const auto& [pictures, least_first_picture] : cases) {
    const HdMultiplex multiplex = MakeHdMultiplex(kProgrammes, pictures);
    const Bytes input = ReadFile(multiplex.path);
    const Bytes video = StreamBytes(multiplex.programme, "v:0");
    // Makes sure the encoder really produced a first picture that large. With a smaller one the
    // test could pass without ever putting the core under the load it is about.
    ASSERT_GT(Ffprobe(multiplex.programme, "-show_packets -select_streams v").at(0).Number("size"),
              least_first_picture);
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE("first picture over " + std::to_string(least_first_picture) + " bytes, blocks of " +
                   std::to_string(block_size));
      RecordingHost host(WithoutTimeProcessing());
      host.PushToEnd(input, block_size);
      int with_video = 0;
      for (const RecordingPin& pin : host.pins) {
        if (!pin.name.starts_with("H264")) continue;
        ++with_video;
        EXPECT_TRUE(SameBytes(pin.bytes, video)) << pin.name;
      }
      EXPECT_EQ(with_video, kProgrammes) << testing::PrintToString(host.PinNames());
    }
  }
}

// A second programme on the clip's audio PID comes and goes with the PAT. While the PAT lists it, it has the audio
// in a pin of its own; once a whole new version of the PAT leaves it out, its stream goes, and when the PAT lists it
// again it goes on in that pin.
TEST(Programmes, ThatThePatDropsGiveNothingUntilItListsThemAgain) {
  // 0x100 and 0x101 are the PIDs 256 and 257 in the pin names below.
  constexpr uint16_t kAudio = 0x101, kVideo = 0x100, kPmtPid = 0x1000, kSecondPmtPid = 0x1001;
  const std::string path = PlainClip("mpegts");
  const Bytes clip = ReadFile(path);
  // The clip without its PAT, which lists its programme alone.
  const Bytes streams = PacketsOf(clip, {kVideo, kAudio, kPmtPid});
  // The second programme lists the clip's own two PIDs, so every packet sent while it is active
  // belongs to both programmes.
  const Bytes second_pmt = Pmt(2, kAudio, {{0x03, kAudio}, {0x02, kVideo}});
  // The tables share one multiplex, so that no packet repeats the one before it on its PID.
  Multiplex tables;
  // Copies what has been appended since `before`. `tables` grows through all the helpers, and the
  // cases' braced lists are evaluated from left to right, so a case pushes its table packets in
  // the order in which they were made.
  const auto added = [&tables](size_t before) { return Bytes(tables.bytes().begin() + before, tables.bytes().end()); };
  // Both programmes, or the clip's alone, as one section or in two.
  const auto both = [&](uint8_t version) {
    const size_t before = tables.bytes().size();
    tables.AddSection(0, Pat({{1, kPmtPid}, {2, kSecondPmtPid}}, version)).AddSection(kSecondPmtPid, second_pmt);
    return added(before);
  };
  // Sends no PMT for the second programme: the PAT alone has to drop it.
  const auto first_alone = [&](uint8_t version) {
    const size_t before = tables.bytes().size();
    tables.AddSection(0, Pat({{1, kPmtPid}}, version));
    return added(before);
  };
  // One half of a PAT in two sections: number 0 lists the first programme, number 1 the second. A
  // version is whole only once both have come, so number 0 alone must not count as dropping the
  // second programme.
  const auto section = [&](uint8_t version, uint8_t number, bool with_pmt) {
    const size_t before = tables.bytes().size();
    const SectionHeader header{.version = version, .number = number, .last_number = 1};
    tables.AddSection(0, number == 0 ? Pat({{1, kPmtPid}}, header) : Pat({{2, kSecondPmtPid}}, header));
    if (with_pmt) tables.AddSection(kSecondPmtPid, second_pmt);
    return added(before);
  };
  const auto damaged = [&](uint8_t version) {
    const size_t before = tables.bytes().size();
    Bytes pat = Pat({{1, kPmtPid}}, version);
    // A section ends with its CRC, so flipping one bit of the last byte makes the check fail while
    // the list of programmes stays readable.
    pat.back() ^= 1;
    tables.AddSection(0, pat);
    return added(before);
  };
  // The second programme's count is that of the `streams` pushed while it is listed. In the second
  // case these are the first and third, hence 2. In the third case version 2 drops nothing, as its
  // first section is followed by its other half, hence 3.
  const struct {
    const char* name;
    std::vector<Bytes> pushed;
    int second_times;  ///< How often the second programme's pins have the clip; 0 for no pins.
  } cases[] = {
      {"dropped during the start-up", {both(5), clip, clip}, 0},
      {"dropped after the start-up and listed again",
       {clip, both(1), streams, first_alone(2), streams, both(3), streams},
       2},
      {"a new version comes section by section",
       {clip, section(1, 0, false), section(1, 1, true), streams, section(2, 0, false), streams, section(2, 1, false),
        streams},
       3},
      {"a damaged PAT leaves it out", {clip, both(1), streams, damaged(2), streams}, 2},
  };
  const Bytes audio = StreamBytes(path, "a:0"), video = StreamBytes(path, "v:0");
  for (const auto& [name, pushed, second_times] : cases) {
    SCOPED_TRACE(name);
    RecordingHost host;
    for (const Bytes& bytes : pushed) host.Push(bytes);
    host.Finish();
    // The first programme is listed throughout, so it gets every push that holds the clip: 1 + 3 =
    // 4 times in the second case. Table pushes equal neither and aren't counted.
    const int first_times =
        static_cast<int>(std::ranges::count(pushed, clip)) + static_cast<int>(std::ranges::count(pushed, streams));
    // Four pins even after a drop and a return: a second set for the second programme would show
    // here.
    EXPECT_EQ(host.PinNames().size(), second_times == 0 ? 2u : 4u) << testing::PrintToString(host.PinNames());
    // The parentheses matter: they make a vector of `first_times` copies of the audio, which
    // `Join` then runs together.
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257 @ Prog# 1)").bytes, Join(std::vector(first_times, audio))));
    EXPECT_TRUE(SameBytes(host.Pin("Video (PID 256 @ Prog# 1)").bytes, Join(std::vector(first_times, video))));
    if (second_times == 0) continue;
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257 @ Prog# 2)").bytes, Join(std::vector(second_times, audio))));
    EXPECT_TRUE(SameBytes(host.Pin("Video (PID 256 @ Prog# 2)").bytes, Join(std::vector(second_times, video))));
  }
}

// It believes the PMT, and once took a private stream with a language for AC-3.
TEST(SimpleDetection, TakesDvbDtsForDts) {
  const std::string path = DvbDts();
  RecordingHost host;
  // Has to be set before anything is played, as detection starts with the first data.
  host.settings.m_bSimpleTSDetect = true;
  host.Play(ReadFile(path), 1'316);
  ASSERT_EQ(host.pins.size(), 4u);
  for (const RecordingPin& pin : host.pins) {
    SCOPED_TRACE(pin.name);
    // Accepts "DTS" as well as "DTS HD", since PID 259 is signalled differently from the other
    // three.
    EXPECT_TRUE(pin.name.starts_with("DTS"));
    const SPL::BaseStreamDescriptor& descriptor = *pin.descriptor;
    EXPECT_TRUE(typeid(descriptor) == typeid(Dts));
    EXPECT_TRUE(SameBytes(pin.bytes, StreamBytes(path, IndexOf(path, pin.id, kTransport))));
  }
}

TEST(Units, TellWhereTheyLieAndHaveARawTimeOnlyWithAPts) {
  for (const char* format : {"mpegts", "vob"}) {
    const Bytes input = ReadFile(PlainClip(format));
    RecordingHost host(WithoutTimeProcessing());
    host.Play(input, 1'316);
    const RecordingPin& video = host.Pin("Video");
    // More units than times means that some units have none, so the checks below meet both kinds.
    ASSERT_GT(video.units.size(), video.Times().size());
    for (const RecordingPin::Unit& unit : video.units) {
      // A unit's bytes must lie in one piece at `position` in the input.
      ASSERT_TRUE(SameBytes(video.BytesOf(unit), ByteSpan(input).subspan(unit.position, unit.size)));
      // From 90 kHz to units of 100 ns: 90,000 ticks become 10,000,000. It multiplies first to
      // keep the precision, and `kNoTime` is a marker that must pass through unscaled.
      ASSERT_EQ(unit.pts, unit.raw_pts == SPL::kNoTime ? SPL::kNoTime : unit.raw_pts * 1000 / 9);
      // In the transport stream a unit is a sync point exactly when it has a time; in the program
      // stream none is.
      ASSERT_EQ(unit.sync_point, video.id.is_ts && unit.pts != SPL::kNoTime);
    }
  }
}

TEST(Units, OfPacketsSentTwiceComeOnceWhereverThePushesEnd) {
  const Bytes input = ReadFile(PlainClip("mpegts"));
  Bytes doubled;
  ForEachChunk(input, 188, [&](ByteSpan packet) {
    // A transport stream may send a packet twice in a row with the same continuity counter; the
    // second copy must then be dropped.
    Append(doubled, packet);
    Append(doubled, packet);
  });
  RecordingHost once;
  once.Play(input);
  // Blocks of 188 part each packet from its copy. 813 is four packets and 61 bytes, so the ends
  // wander through the packets, and 1 ends a push after every byte.
  for (const size_t block_size : {size_t{1}, size_t{188}, size_t{813}, RecordingHost::kBlockSize}) {
    SCOPED_TRACE(block_size);
    RecordingHost twice;
    twice.Play(doubled, block_size);
    ASSERT_EQ(twice.PinNames(), once.PinNames());
    for (const RecordingPin& pin : once.pins) {
      SCOPED_TRACE(pin.name);
      EXPECT_TRUE(SameBytes(twice.Pin(pin.name).bytes, pin.bytes));
      EXPECT_EQ(twice.Pin(pin.name).Times(), pin.Times());
    }
    // A repeated counter must not be taken for a gap.
    EXPECT_EQ(twice.core().GetValue(DMX::ValueId::kLostPackets), 0);
  }
}

TEST(Units, BehindALostPacketAreMarkedAndTheLossIsCounted) {
  Bytes input = ReadFile(PlainClip("mpegts"));
  RecordingHost host;
  host.Play(input);
  // Rounds down to the start of the packet that holds unit 20: a position of 10,000 would give 53
  // * 188 = 9,964. The first play serves to find that place.
  const int64_t lost = host.Pin("Video").units.at(20).position / 188 * 188;
  // Takes out a whole packet, so the rest stays aligned and only the continuity counter tells of
  // the loss.
  input.erase(input.begin() + lost, input.begin() + lost + 188);
  host.Rewind();
  host.Push(input);
  const auto& units = host.Pin("Video").units;
  EXPECT_TRUE(units.at(20).discontinuity);
  EXPECT_EQ(std::ranges::count(units, true, &RecordingPin::Unit::discontinuity), 1);
  EXPECT_EQ(host.core().GetValue(DMX::ValueId::kLostPackets), 1);
  // The loss belongs to the video's PID alone; the audio's count must stay at 0.
  EXPECT_EQ(host.core().GetPidValue(DMX::ValueId::kPidCounter, 256), 1);
  EXPECT_EQ(host.core().GetPidValue(DMX::ValueId::kPidCounter, 257), 0);
  host.core().Reset();
  // After a reset the value is unknown, which is not the same as no loss.
  EXPECT_EQ(host.core().GetValue(DMX::ValueId::kLostPackets), SPL::kNoTime);
}

TEST(Units, OfPesPacketsWhoseHeaderTheirPacketEndCutsOffComeWithTheirTimes) {
  const Bytes audio = ReadFile(Clip("tone.mp2", "-map 1 -c:a mp2 -b:a 384k -f mp2"));
  // Builds the same stream each time, with the PES packets either whole or with their first `cut`
  // bytes in a transport packet of their own. Without a cut it is the reference.
  const auto multiplex = [&](bool with_dts, std::optional<size_t> cut) {
    Multiplex mux;
    mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 256, {{0x03, 256}}));
    uint64_t pts = 90'000;
    // A frame of 1152 bytes at 384 kbit/s lasts 24 ms, which is the 2160 ticks that `pts`
    // advances.
    ForEachChunk(audio, 1152, [&](ByteSpan frame) {
      const Bytes pes = Pes(0xC0, frame, pts, with_dts ? std::optional(pts - 900) : std::nullopt);
      if (cut)
        mux.AddPesCut(256, pes, *cut);
      else
        mux.AddPes(256, pes);
      pts += 2160;
    });
    return mux.bytes();
  };
  for (const bool with_dts : {false, true}) {
    RecordingHost whole(WithoutTimeProcessing());
    whole.Play(multiplex(with_dts, std::nullopt));
    const RecordingPin& expected = whole.Pin("Audio");
    // The reference is itself checked against the source, so that two equally wrong results can't
    // agree.
    ASSERT_TRUE(SameBytes(expected.bytes, audio));
    ASSERT_EQ(expected.Times().size(), audio.size() / 1152);
    // Nine fixed bytes and five for the pts make a header of 14, and a dts adds five more for 19.
    // The cuts thus fall after each byte of the header, up to its very end.
    for (size_t cut = 1; cut <= (with_dts ? 19u : 14u); ++cut) {
      // Blocks of 187 end one byte earlier in each following packet, so the cut header also meets
      // pushes that end inside it.
      for (const size_t block_size : {size_t{187}, RecordingHost::kBlockSize}) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes in blocks of " + std::to_string(block_size));
        RecordingHost host(WithoutTimeProcessing());
        const Bytes input = multiplex(with_dts, cut);
        host.Play(input, block_size);
        const RecordingPin& pin = host.Pin("Audio");
        EXPECT_TRUE(SameBytes(pin.bytes, audio));
        for (const RecordingPin::Unit& unit : pin.units) {
          ASSERT_TRUE(SameBytes(pin.BytesOf(unit), ByteSpan(input).subspan(unit.position, unit.size)));
        }
        EXPECT_EQ(pin.Times(), expected.Times());
        EXPECT_EQ(pin.Times(&DMX::UnitInfo::dts), expected.Times(&DMX::UnitInfo::dts));
        // The short packets only divide the data; none of this may look like a loss.
        EXPECT_EQ(std::ranges::count(pin.units, true, &RecordingPin::Unit::discontinuity), 0);
      }
    }
  }
}

/// From the first start code of a sequence parameter set on.
ByteSpan FromFirstSps(ByteSpan stream) {
  constexpr uint8_t kSpsType = 7;
  // Written as `i + 3 < size` because the size is unsigned: subtracting 3 would wrap for shorter
  // streams.
  for (size_t i = 0; i + 3 < stream.size(); ++i) {
    // The low five bits hold the NAL unit type. For 00 00 00 01 67 this matches at index 1, so the
    // extra zero of a long start code is left out and both streams begin alike.
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && (stream[i + 3] & 0x1F) == kSpsType) {
      return stream.subspan(i);
    }
  }
  // No parameter set at all gives an empty view, which callers have to check for.
  return {};
}

TEST(Corpus, GivesAVideoPesPacketWhoseLengthWrappedWholeAsFfmpegDoes) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/h264-aac-long-pes.ts");
  // ffmpeg's first packets, the wrapped one among them. Later it drops what follows a stated end that falls on the
  // end of a transport packet, whereas it keeps what follows one within a packet; this takes both.
  const Bytes stream = StreamBytes(path, "v:0");
  const auto packets = Ffprobe(path, "-show_packets -select_streams v:0");
  size_t size = 0;
  // Adds up the sizes of the first five packets, which lie back to back at the front of `stream`.
  for (size_t i = 0; i < 5; ++i) size += packets.at(i).Number("size");
  const ByteSpan expected = FromFirstSps(ByteSpan(stream).first(size));
  // Without this, an empty expectation would match an empty result and the test would prove
  // nothing.
  ASSERT_FALSE(expected.empty());
  for (const size_t block_size : {size_t{1'316}, RecordingHost::kBlockSize}) {
    RecordingHost host;
    host.Play(ReadFile(path), block_size);
    const ByteSpan ours = FromFirstSps(host.Pin("H264").bytes);
    // `first` must not ask for more than there is. If the core gave less, the shorter piece
    // differs from `expected` and the comparison fails.
    EXPECT_TRUE(SameBytes(ours.first(std::min(ours.size(), expected.size())), expected)) << block_size;
  }
}

TEST(ProgramStream, GivesRawDtsWithoutCuttingASubStreamHeader) {
  const Bytes dts = ReadFile(Clip("raw.dts", "-map 1 -c:a dca -b:a 384k"));
  Bytes input;
  // The frames follow the PES header directly, with no sub-stream number and no time. Any bytes
  // taken for a sub-stream header would be missing from the comparison below.
  ForEachChunk(dts, 1024, [&](ByteSpan frames) { Append(input, Pes(0xBD, frames)); });
  RecordingHost host;
  host.Play(input);
  ASSERT_EQ(host.pins.size(), 1u);
  EXPECT_TRUE(SameBytes(host.Pin("DTS").bytes, dts));
}

// Its stream is of its content's type, not of the stream_type that lists it: the PMT's next repetition goes on with
// it.
TEST(SyncLayer, GivesThePayloadAndTimeOfEachPacketWhoseHeaderParses) {
  // The number 3 ties the parts together: the stream's descriptor in the PMT below ends in it. The
  // configuration "1210" is where the 44,100 Hz expected below must come from, since the payloads
  // are random bytes.
  const Bytes iod = Iod(EsDescriptor(3, 0x40, SPL_MPEG4::kAudioStream, Hex("1210")));
  const Bytes pmt = Pmt(1, 256, {{0x12, 256, Hex("1E02 0003")}}, 0, iod);
  Multiplex mux;
  mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
  const Bytes frames[] = {RandomBytes(1000), RandomBytes(800)};
  // The first packet holds a single byte, too little for its header, and must give neither payload
  // nor time.
  mux.AddPes(256, Pes(0xFA, Hex("A0"))).AddPes(256, Pes(0xFA, Join({SlHeader(2000), frames[0]})));
  // The PMT repeats between the two good packets. Were the stream made anew for it, there would be
  // a second pin or a gap in the bytes.
  mux.AddSection(0x20, pmt).AddPes(256, Pes(0xFA, Join({SlHeader(3000), frames[1]})));
  RecordingHost host(WithoutTimeProcessing());
  host.Play(mux.bytes());
  ASSERT_EQ(host.pins.size(), 1u) << testing::PrintToString(host.PinNames());
  const RecordingPin& audio = host.Pin("AAC");
  EXPECT_EQ(dynamic_cast<Aac&>(*audio.descriptor).header.sample_rate, 44'100u);
  EXPECT_TRUE(SameBytes(audio.bytes, Join({frames[0], frames[1]})));
  // The headers' times of 2000 and 3000 come out as 2 s and 3 s in units of 100 ns. Just two
  // entries: the packet that didn't parse left none.
  EXPECT_EQ(audio.Times(), (std::vector<int64_t>{20'000'000, 30'000'000}));
}

}  // namespace
}  // namespace test
