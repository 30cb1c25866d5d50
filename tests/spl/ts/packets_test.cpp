#include <gtest/gtest.h>

#include <functional>

#include "spl/ts/recorder.h"
#include "spl/ts/stream_descriptor.h"
#include "support/damage.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace SPL_TS;

const std::string kClip = "-f lavfi -i testsrc2=s=176x144:d=1 -f lavfi -i sine=d=1 -c:v mpeg2video -bf 2 -c:a mp2 ";

std::string Clip(const std::string& options = "") { return Ffmpeg("clip.ts", kClip + options + " -f mpegts"); }

/// Every packet followed by `extra` bytes of noise, which behind the first few has no sync byte.
Bytes Widen(ByteSpan packets, size_t extra) {
  Bytes wide;
  ForEachChunk(packets, kPacketSize, [&](ByteSpan packet) {
    Bytes parity = RandomBytes(extra, static_cast<uint32_t>(wide.size()));
    if (wide.size() < 3 * kPacketSize) std::ranges::replace(parity, kSyncByte, uint8_t{0});
    Append(wide, packet);
    Append(wide, parity);
  });
  return wide;
}

/// Compares with what ffmpeg and ffprobe find in the file at `path`.
void ExpectStreamsOf(const std::string& path, RecordingStream& stream) {
  for (const Record& elementary : Ffprobe(path, "-show_streams")) {
    const std::string index = elementary.Text("index");
    const PidTrack& track = stream.tracks[static_cast<uint16_t>(elementary.Number("id"))];
    EXPECT_TRUE(track.payload == StreamBytes(path, index)) << "stream " << index;
    std::vector<int64_t> pts;
    std::vector<int64_t> dts;
    for (const Record& packet : Ffprobe(path, "-fflags +noparse+nofillin -show_packets -select_streams " + index)) {
      pts.push_back(packet.Number("pts") & 0x1FFFFFFFF);
      dts.push_back(packet.Number("dts") & 0x1FFFFFFFF);
    }
    EXPECT_EQ(track.pts, pts);
    EXPECT_EQ(track.dts, dts);
  }
  EXPECT_EQ(stream.tracks.size(), 2u);
  EXPECT_EQ(stream.GetLostCount(), 0u);
}

TEST(TransportPackets, YieldWhatFfmpegFindsAtAnyStrideAndPushSize) {
  const std::string m2ts = Clip("-mpegts_m2ts_mode 1 -c:a ac3");
  const std::string wrapping = Clip("-output_ts_offset 95441.8");
  Bytes junk = RandomBytes(1001);
  junk[5] = junk[990] = kSyncByte;
  const struct {
    const char* name;
    std::string path;
    Bytes bytes;
  } cases[] = {
      {"188", Clip(), ReadFile(Clip())},
      {"192", m2ts, ReadFile(m2ts)},
      {"204", Clip(), Widen(ReadFile(Clip()), 16)},
      {"junk in front", Clip(), Join({junk, ReadFile(Clip())})},
      {"33-bit wrap", wrapping, ReadFile(wrapping)},
  };
  for (const auto& c : cases) {
    for (const size_t chunk_size : {1, 187, 1316, 65536}) {
      SCOPED_TRACE(testing::Message() << c.name << " in pushes of " << chunk_size);
      TransportRig rig;
      ExpectStreamsOf(c.path, rig.Push(c.bytes, chunk_size));
      const auto& times = rig.stream().tracks.begin()->second.dts;
      if (c.path == wrapping) {
        EXPECT_GT(times.front(), times.back());
      }
    }
  }
}

TEST(TransportPackets, FollowAChangeOfStride) {
  const Bytes bytes = ReadFile(Clip());
  const size_t half = bytes.size() / kPacketSize / 2 * kPacketSize;
  TransportRig rig;
  ExpectStreamsOf(Clip(),
                  rig.Push(Join({{bytes.begin(), bytes.begin() + half}, Widen(ByteSpan(bytes).subspan(half), 16)})));
}

TEST(TransportPackets, ResumeAtTheNextGoodPacketAfterDamage) {
  const Bytes first(600, 0x11);
  const Bytes second(600, kSyncByte ^ 1);
  Multiplex mux;
  mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 0x100, {{0x03, 0x100}}));
  const size_t second_start = mux.AddPes(0x100, Pes(0xC0, first)).bytes().size();
  Bytes bytes = mux.AddPes(0x100, Pes(0xC0, second)).bytes();
  Bytes junk(300, 0);
  junk[50] = junk[299] = kSyncByte;
  bytes.insert(bytes.begin() + second_start, junk.begin(), junk.end());

  for (const size_t chunk_size : {1, 187, 65536}) {
    TransportRig rig;
    const Bytes& payload = rig.Push(bytes, chunk_size).tracks[0x100].payload;
    ASSERT_GE(payload.size(), second.size());
    EXPECT_EQ(Bytes(payload.end() - second.size(), payload.end()), second) << chunk_size;
  }
}

TEST(TransportPackets, KeepAPacketWhereItIsDueThoughDamageFollows) {
  Multiplex mux;
  mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 0x100, {{0x03, 0x100}}));
  const Bytes first(600, 0x11);
  const Bytes second(600, 0x22);
  const size_t second_start = mux.AddPes(0x100, Pes(0xC0, first)).bytes().size();
  const Bytes clean = mux.AddPes(0x100, Pes(0xC0, second)).bytes();
  for (const size_t junk_size : {1, 100, 187, 188, 300}) {
    Bytes bytes = clean;
    bytes.insert(bytes.begin() + second_start, junk_size, 0);
    for (const size_t chunk_size : {1, 187, 65536}) {
      SCOPED_TRACE(testing::Message() << junk_size << " bytes of junk in pushes of " << chunk_size);
      TransportRig rig;
      RecordingStream& stream = rig.Push(bytes, chunk_size);
      EXPECT_EQ(stream.tracks[0x100].payload, Join({first, second}));
      EXPECT_EQ(stream.GetLostCount(), 0u);
    }
  }
}

/// Two PES packets of `pid` behind a PAT and a PMT, whose payloads hold no 0x47: a sync byte among them is one that the
/// test put there.
Bytes PesPacketsWithoutSyncBytes(uint16_t pid = 0x100) {
  Bytes payload(3000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i % 71);
  Multiplex mux;
  mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, pid, {{0x03, pid}}));
  return mux.AddPes(pid, Pes(0xC0, payload)).AddPes(pid, Pes(0xC0, payload)).bytes();
}

/// In pushes of each size, `damaged` gives `pid` the payload and the discontinuities that `reference` gives.
void ExpectPayloadOfReference(const Bytes& damaged, const Bytes& reference, uint16_t pid = 0x100,
                              std::initializer_list<size_t> chunk_sizes = {100, 188, 1316, 65536}) {
  for (const size_t chunk_size : chunk_sizes) {
    SCOPED_TRACE(testing::Message() << "pushes of " << chunk_size);
    TransportRig rig, expected;
    const PidTrack& track = rig.Push(damaged, chunk_size).tracks[pid];
    const PidTrack& reference_track = expected.Push(reference, chunk_size).tracks[pid];
    EXPECT_EQ(track.payload.size(), reference_track.payload.size());
    EXPECT_TRUE(track.payload == reference_track.payload);
    EXPECT_EQ(track.discontinuities, reference_track.discontinuities);
  }
}

// A bit error in a sync byte costs its packet and no other, whatever 0x47 bytes the packet holds: a stray that a
// stride from the packet before could end at is no new stride, nor one that the next packet holds a stride on from it
// a packet, also where the sync bytes of up to three packets in a row are broken and the packets in step with the last
// good one show only behind them. The copy with null packets in place of the broken ones tells what should come out.
TEST(TransportPackets, LoseOnlyThePacketsWhoseSyncBytesAreBroken) {
  const Bytes clean = PesPacketsWithoutSyncBytes();
  const Bytes null_packet = Packet({.pid = 0x1FFF}, Bytes(184, 0xFF));
  const struct {
    const char* name;
    std::vector<size_t> broken;  // continuations of the first PES packet
    std::vector<size_t> strays;  // the packets that hold a 0x47, at one place
    size_t shift = 0;            // or each so many bytes further on than the one before
  } cases[] = {
      {"one packet", {8}, {8}},
      {"one packet, its stray echoed by the next", {8}, {8, 9}},
      {"two packets, one between them", {8, 10}, {8, 10}},
      {"two packets in a row, the second's stray echoed by the next", {8, 9}, {9, 10}},
      {"two packets in a row, their strays a wider stride apart", {8, 9}, {8, 9}, 10},
      {"three packets in a row, the third's stray echoed by the next", {8, 9, 10}, {10, 11}},
      {"three packets in a row, the second's stray echoed by the third", {8, 9, 10}, {9, 10}},
  };
  for (const auto& c : cases) {
    for (size_t stray = 0; stray <= 40; ++stray) {  // 0: none
      Bytes damaged = clean;
      if (stray != 0) {
        for (size_t i = 0; i < c.strays.size(); ++i) {
          damaged[c.strays[i] * kPacketSize + stray + i * c.shift] = kSyncByte;
        }
      }
      Bytes nulled = damaged;
      for (const size_t packet : c.broken) {
        damaged[packet * kPacketSize] = kSyncByte ^ 0x40;
        std::ranges::copy(null_packet, nulled.begin() + static_cast<ptrdiff_t>(packet * kPacketSize));
      }
      SCOPED_TRACE(testing::Message() << c.name << ", a stray sync byte at " << stray);
      ExpectPayloadOfReference(damaged, nulled);
    }
  }
}

// A packet whose adaptation field does not parse is lost alone, wherever it falls among packets in step and
// whatever the pushes: the scan goes on behind its sync byte and takes up the stride again at its successor.
TEST(TransportPackets, LoseOnlyThePacketsWhoseAdaptationFieldDoesNotParse) {
  const Bytes clean = PesPacketsWithoutSyncBytes();
  const Bytes null_packet = Packet({.pid = 0x1FFF}, Bytes(184, 0xFF));
  const struct {
    const char* name;
    std::vector<size_t> broken;  // continuations of the first PES packet
    uint8_t length;              // the adaptation_field_length that they are given
  } cases[] = {
      {"one packet, longer than a packet", {8}, 184},
      {"one packet, the longest length", {8}, 0xFF},
      {"two packets in a row", {8, 9}, 184},
      {"every other packet", {8, 10, 12}, 200},
  };
  for (const auto& c : cases) {
    Bytes damaged = clean;
    Bytes nulled = clean;
    for (const size_t packet : c.broken) {
      damaged[packet * kPacketSize + 3] |= 0x20;  // adaptation_field_control: a field, then payload
      damaged[packet * kPacketSize + 4] = c.length;
      std::ranges::copy(null_packet, nulled.begin() + static_cast<ptrdiff_t>(packet * kPacketSize));
    }
    SCOPED_TRACE(c.name);
    ExpectPayloadOfReference(damaged, nulled);
  }
}

// Every packet of a PID whose low byte is 0x47 holds one two bytes in, a stride from the same byte of the next: where
// the sync bytes of two or three of them in a row are broken, those bytes are no stride of their own, and neither the
// packet before the broken ones nor those behind them are lost to it.
TEST(TransportPackets, LoseOnlyTheBrokenPacketsOfAPidWhoseLowByteIsTheSyncByte) {
  constexpr uint16_t kPid = 0x147;
  const Bytes clean = PesPacketsWithoutSyncBytes(kPid);
  const Bytes null_packet = Packet({.pid = 0x1FFF}, Bytes(184, 0xFF));
  for (const std::vector<size_t>& broken : std::vector<std::vector<size_t>>{{8, 9}, {8, 9, 10}}) {
    Bytes damaged = clean;
    Bytes nulled = clean;
    for (const size_t packet : broken) {
      damaged[packet * kPacketSize] = kSyncByte ^ 0x40;
      std::ranges::copy(null_packet, nulled.begin() + static_cast<ptrdiff_t>(packet * kPacketSize));
    }
    SCOPED_TRACE(testing::Message() << broken.size() << " sync bytes lost in a row");
    ExpectPayloadOfReference(damaged, nulled, kPid);
  }
}

// Junk that moves the packets off their stride leaves the first packet behind it its own, also where it and the packet
// behind it hold a 0x47 each where the old stride would have put the next two sync bytes. (Where all packets hold one
// there, as those of a PID whose low byte is 0x47 do behind 186 bytes of junk, the strides cannot be told apart, and a
// lost sync byte is the likelier cause.)
TEST(TransportPackets, TakeThePacketBehindJunkThatShiftsTheStride) {
  const Bytes plain = PesPacketsWithoutSyncBytes();
  constexpr size_t kShifted = 8;  // a continuation of the first PES packet
  for (const size_t junk_size : {1, 16, 17, 100, 184}) {
    for (const bool echoed : {false, true}) {  // the two packets hold a 0x47 at the place
      Bytes clean = plain;
      if (echoed) {
        for (const size_t packet : {kShifted, kShifted + 1}) clean[(packet + 1) * kPacketSize - junk_size] = kSyncByte;
      }
      Bytes shifted = clean;
      shifted.insert(shifted.begin() + kShifted * kPacketSize, junk_size, 0);
      SCOPED_TRACE(testing::Message() << junk_size << " bytes of junk" << (echoed ? ", echoed" : ""));
      ExpectPayloadOfReference(shifted, clean);
    }
  }
}

// A packet that lost bytes from within lends its PID none of the next packet's bytes and costs that packet alone. One
// whose successor's sync byte is spoilt stays whole, also where every packet holds a 0x47 at one place, as those of a
// PID whose low byte is 0x47 do: there the packets behind it show as many sync bytes from within it as in step with
// it, and one cut down to its PID byte loses itself alone. (Pushes that end with the cut packet's stride give it out
// before its successor shows the cut.)
TEST(TransportPackets, LoseAPacketCutShortButNotOneWhoseSuccessorLostItsSyncByte) {
  constexpr size_t kHit = 8;  // a continuation of the first PES packet
  const Bytes null_packet = Packet({.pid = 0x1FFF}, Bytes(184, 0xFF));
  const auto nulled = [&](Bytes bytes, size_t packet) {
    std::ranges::copy(null_packet, bytes.begin() + static_cast<ptrdiff_t>(packet * kPacketSize));
    return bytes;
  };
  {
    const Bytes clean = PesPacketsWithoutSyncBytes(0x147);
    Bytes lost_sync = clean;
    lost_sync[(kHit + 1) * kPacketSize] ^= 0x40;
    ExpectPayloadOfReference(lost_sync, nulled(clean, kHit + 1), 0x147);
    // Cut down to its PID byte, with a 0x47 where the packets in step with it would have one.
    Bytes stray = clean;
    stray[(kHit + 2) * kPacketSize + 186] = kSyncByte;
    Bytes cut = stray;
    cut.erase(cut.begin() + kHit * kPacketSize + 2, cut.begin() + (kHit + 1) * kPacketSize);
    ExpectPayloadOfReference(cut, nulled(stray, kHit), 0x147, {100, 1316, 65536});
    // Cut down to its PID byte, where each packet ends with a byte that carries the high bits of its PID, as the zero
    // fill of a PID such as 0x047 does.
    Bytes zero_filled = PesPacketsWithoutSyncBytes(0x047);
    for (size_t end = kPacketSize - 1; end < zero_filled.size(); end += kPacketSize) zero_filled[end] = 0;
    cut = zero_filled;
    cut.erase(cut.begin() + kHit * kPacketSize + 2, cut.begin() + (kHit + 1) * kPacketSize);
    ExpectPayloadOfReference(cut, nulled(zero_filled, kHit), 0x047, {100, 1316, 65536});
  }
  const Bytes clean = PesPacketsWithoutSyncBytes();
  for (const size_t extra : {0, 4, 16}) {  // strides of 188, 192 and 204 bytes
    const size_t stride = kPacketSize + extra;
    const Bytes wide = Widen(clean, extra);
    const Bytes reference = Widen(nulled(clean, kHit), extra);
    for (const size_t kept : {1, 2, 3, 4, 5, 100, 186, 187}) {
      for (const bool head_lost : {false, true}) {
        const size_t lost_from = kHit * stride + (head_lost ? 0 : kept);
        Bytes cut = wide;
        cut.erase(cut.begin() + static_cast<ptrdiff_t>(lost_from),
                  cut.begin() + static_cast<ptrdiff_t>(lost_from + stride - kept));
        SCOPED_TRACE(testing::Message() << kept << " bytes of the " << (head_lost ? "tail" : "head") << " of a "
                                        << stride << "-byte stride kept");
        ExpectPayloadOfReference(cut, reference, 0x100, {100, 1316, 65536});
      }
    }
  }
}

TEST(TransportPackets, HoldBackLittleOfDamagedCaptures) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"bad-hevc-sps", "bad-hevc", "bad-pes", "leading-junk", "t2mi-no-payload"}) {
    for (const size_t chunk_size : {187, 65536}) {
      TransportRig<TSTransportStream> rig;
      rig.stream().EnableAutoCreate();
      rig.Push(ReadFile(CorpusPath(std::string("damaged/") + name + ".ts")), chunk_size).IsDetectionComplete(true);
      rig.stream().CreateDetectedStreams();
      EXPECT_LE(rig.kept(), 3 * kMaxPacketStride) << name;
    }
  }
}

TEST(TransportPackets, CarryThePcrsThatTsharkReads) {
  TransportRig rig;
  std::vector<std::pair<uint16_t, uint64_t>> expected;
  for (const Record& packet : Tshark(Clip(), "mp2t.af.pcr", {"mp2t.af.pcr"})) {
    expected.emplace_back(1, packet.Number("mp2t.af.pcr"));
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(rig.Push(ReadFile(Clip())).pcrs, expected);
}

TEST(AdaptationField, ReadsOnlyWhatItsLengthHolds) {
  const std::string all = "1F 00000000FE01 000000017E02 05 02AAAA 0BFF 8123 C00456 9100010001";
  const struct {
    std::string hex;
    bool parses;
    uint8_t flags;
  } cases[] = {
      {"00 FF", true, 0x00},               // the byte behind a length of 0 is payload
      {"B8 00", false, 0x00},              // longer than a packet
      {"06 50 00000000FE01", true, 0x40},  // the PCR's last byte is payload
      {"07 50 00000000", true, 0x40},      // or beyond the bytes given
      {"0A 13 00000000FE01 05AAAA", true, 0x10},
      {"1D" + all, true, 0x1F},
      {"1D" + all.substr(0, all.size() - 1) + "0", false, 0x1F},  // a marker bit of 0
  };
  for (const auto& c : cases) {
    const Bytes bytes = Hex(c.hex);
    TSAdaptationField field;
    EXPECT_EQ(field.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())), c.parses) << c.hex;
    EXPECT_EQ(field.flags, c.flags) << c.hex;
  }

  // The widest clock: a base of 33 bits and an extension of 9.
  const Bytes widest = Hex("07 10 FFFFFFFFFFFF");
  TSAdaptationField clock;
  ASSERT_TRUE(clock.Parse(widest.data(), static_cast<uint32_t>(widest.size())));
  EXPECT_EQ(clock.PCR, ((uint64_t{1} << 33) - 1) * 300 + 511);

  const Bytes packet = Hex("47 41 00 35 1D" + all);
  TSPacketHdr header;
  TSAdaptationField field;
  ASSERT_TRUE(header.ParseUsing(packet.data(), static_cast<uint32_t>(packet.size()), field));
  EXPECT_EQ(header.GetPayloadSize(), 188 - 5 - 0x1D);
  EXPECT_EQ(std::tuple(field.PCR, field.OPCR, field.splice_countdown), std::tuple(301, 602, 5));
  EXPECT_EQ(std::tuple(field.ltw_offset, field.piecewise_rate, field.splice_type), std::tuple(0x123, 0x456, 9));
}

Bytes Cycle(const std::vector<uint16_t>& pids, size_t count) {
  Multiplex mux;
  for (size_t i = 0; i < count; ++i) mux.AddPes(pids[i % pids.size()], Bytes(184, 0));
  return mux.bytes();
}

/// The stride, or 0 when the probe refuses.
int Probe(const Bytes& bytes) {
  TSStreamDescriptor descriptor;
  return descriptor.Detect(bytes.data(), static_cast<uint32_t>(bytes.size())) ? descriptor.GetPacketSize() : 0;
}

TEST(TransportProbe, FindsTheStrideAndRefusesNoise) {
  EXPECT_EQ(Probe(ReadFile(Clip())), 188);
  EXPECT_EQ(Probe(Join({RandomBytes(5000), ReadFile(Clip())})), 188);
  EXPECT_EQ(Probe(ReadFile(Clip("-mpegts_m2ts_mode 1 -c:a ac3"))), 192);
  for (const size_t extra : {8, 12, 16}) EXPECT_EQ(Probe(Widen(ReadFile(Clip()), extra)), 188 + extra);

  EXPECT_EQ(Probe(RandomBytes(1 << 20)), 0);
  EXPECT_EQ(Probe({}), 0);
}

TEST(TransportProbe, NeedsALongRunManyPidsOrAPatOrPacketsOnly) {
  const Bytes junk(188, 0);
  EXPECT_TRUE(Probe(Join({Cycle({0x100}, 51), junk})));
  EXPECT_FALSE(Probe(Join({Cycle({0x100}, 50), junk})));
  EXPECT_TRUE(Probe(Join({Cycle({1, 2, 3, 4, 5, 6, 7, 8}, 21), junk})));
  EXPECT_FALSE(Probe(Join({Cycle({1, 2, 3, 4, 5, 6, 7}, 21), junk})));
  EXPECT_TRUE(Probe(Cycle({0, 1, 2}, 5)));
  EXPECT_FALSE(Probe(Cycle({1, 2, 3}, 5)));
  EXPECT_FALSE(Probe(Join({Cycle({0, 1, 2}, 5), junk})));
  // A recording of one PID has no tables: packets and nothing else are enough, from the shortest probe on.
  EXPECT_TRUE(Probe(Cycle({0x100}, 7)));
  EXPECT_FALSE(Probe(Cycle({0x100}, 6)));
  EXPECT_FALSE(Probe(Join({junk, Cycle({0x100}, 20)})));
  // So are they where a bit error has spoilt the sync byte of the last, if its counter goes on with the others.
  for (const bool goes_on : {true, false}) {
    Bytes last_sync_lost = Cycle({0x100}, 11);
    last_sync_lost[10 * kPacketSize] ^= 0x80;
    if (!goes_on) last_sync_lost[10 * kPacketSize + 3] ^= 0x04;
    EXPECT_EQ(Probe(last_sync_lost), goes_on ? 188 : 0) << goes_on;
  }
  // A lost sync byte breaks a run but leaves the next one to convince.
  Bytes lost_sync = Cycle({0x100}, 120);
  lost_sync[30 * 188] ^= 0x10;
  EXPECT_TRUE(Probe(lost_sync));

  // Counters that jump every 50 packets, with a sync byte that a bit error has spoilt, leave only the total to go by.
  const Bytes stretch = Cycle({1, 2, 3, 4, 5}, 50);
  for (const size_t count : {22, 18}) {
    Bytes stretches = Join(std::vector(count, stretch));
    stretches[100 * kPacketSize] ^= 0x01;
    EXPECT_EQ(Probe(stretches), count == 22 ? 188 : 0) << count;
  }
}

// Sync bytes at one stride make a transport stream, whatever its counters and headers say.
TEST(TransportProbe, TakesPacketsAtOneStrideForATransportStreamWhateverTheirCounters) {
  // Tables and two streams, with 0x47 bytes in the payloads, 60 packets.
  const std::vector<uint16_t> pids{0, 0x1000, 0x100, 0x101, 0x100, 0x100};
  Bytes capture = Cycle(pids, 60);
  for (size_t packet = 0; packet < capture.size(); packet += kPacketSize) {
    for (const size_t offset : {30, 99, 171}) capture[packet + offset] = kSyncByte;
  }
  const auto packet = [](Bytes& bytes, size_t index) { return bytes.begin() + index * kPacketSize; };
  const struct {
    const char* damage;
    std::function<void(Bytes&)> apply;
  } cases[] = {
      {"a counter that jumps", [](Bytes& bytes) { bytes[32 * kPacketSize + 3] ^= 0x05; }},
      {"two packets swapped",
       [&](Bytes& bytes) { std::swap_ranges(packet(bytes, 32), packet(bytes, 33), packet(bytes, 38)); }},
      {"an adaptation field longer than its packet",
       [](Bytes& bytes) {
         bytes[20 * kPacketSize + 3] |= 0x20;
         bytes[20 * kPacketSize + 4] = 200;
       }},
      {"every counter at random",
       [](Bytes& bytes) {
         const Bytes noise = RandomBytes(bytes.size() / kPacketSize, 7);
         for (size_t i = 0; i < noise.size(); ++i) bytes[i * kPacketSize + 3] = 0x10 | (noise[i] & 0x0F);
       }},
  };
  for (const auto& [damage, apply] : cases) {
    Bytes damaged = capture;
    apply(damaged);
    EXPECT_EQ(Probe(damaged), 188) << damage;
    EXPECT_EQ(Probe(Widen(damaged, 4)), 192) << damage;
  }
}

// Junk between every few packets, as where a capture loses sync again and again, leaves the runs too short to convince
// on their own, and costs the first packet behind each gap its successor: each PID's counter going on across the gaps
// is what tells the packets from bytes that show a sync byte at a stride by chance.
TEST(TransportProbe, TakesPacketsWithJunkBetweenEveryFewForATransportStream) {
  Bytes capture = Cycle({0, 0x1000, 0x100, 0x100, 0x101, 0x100, 0x100}, 300);
  for (size_t packet = 0; packet < capture.size(); packet += kPacketSize) {
    for (const size_t offset : {30, 99, 171}) capture[packet + offset] = kSyncByte;
  }
  for (const uint32_t seed : {1, 2, 3}) EXPECT_EQ(Probe(WithJunkBetweenRuns(capture, seed)), 188) << seed;
  EXPECT_EQ(Probe(WithJunkBetweenRuns(capture, 1, false, 20, 20)), 188);
  // The 12-byte header of each RTP datagram of seven packets: a stride of 200 bytes that the packet behind does not
  // keep to.
  Bytes datagrams;
  for (size_t offset = 0; offset < capture.size(); offset += 7 * kPacketSize) {
    Bytes header = RandomBytes(12, static_cast<uint32_t>(offset));
    std::ranges::replace(header, kSyncByte, uint8_t{0});
    Append(datagrams, header);
    Append(datagrams, ByteSpan(capture).subspan(offset, std::min<size_t>(7 * kPacketSize, capture.size() - offset)));
  }
  EXPECT_EQ(Probe(datagrams), 188);
  // Bytes at random, with a sync byte and another a stride behind it every few hundred, are no transport stream.
  for (const uint32_t seed : {4, 5})
    EXPECT_EQ(Probe(WithJunkBetweenRuns(RandomBytes(300 * kPacketSize, seed), seed, true)), 0);
}

// A short capture, as the probe sees it whole: a bit error in one header costs it a packet or a counter, not its kind.
TEST(TransportProbe, TakesABitErrorInAHeaderOfAShortCaptureForWhatItIs) {
  // A programme's tables and its video, 82 packets with no run of 51 on one PID behind the damaged one. Their payloads
  // have 0x47 bytes, which a lost sync byte must not send the probe to.
  Bytes capture = Cycle({0, 0x1000, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100}, 82);
  for (size_t packet = 0; packet < capture.size(); packet += kPacketSize) {
    for (const size_t offset : {30, 61, 99, 140, 171}) capture[packet + offset] = kSyncByte;
  }
  const struct {
    const char* hit;
    size_t byte;
    uint8_t bit;
  } cases[] = {
      {"nothing", 0, 0},
      {"a PID bit, which makes a stray PID and a gap in the video's counter", 1, 0x08},
      {"a counter bit, which breaks it twice", 3, 0x01},
      {"the sync byte", 0, 0x10},
  };
  for (const auto& [hit, byte, bit] : cases) {
    Bytes damaged = capture;
    damaged[45 * kPacketSize + byte] ^= bit;
    EXPECT_EQ(Probe(damaged), 188) << hit;
  }
}

// Bare audio whose frames are a packet stride long may show 0x47 at one place in each frame, for sync bytes through
// the buffer and headers whose counters go on. Its frames, with their sync words and CRCs, are the stronger reading;
// without them the same bytes are packets.
TEST(TransportProbe, RefusesBareAudioWhoseFramesAreAPacketStride) {
  constexpr size_t kFrame = 192;
  Bytes ac3 = ReadFile(Ffmpeg("stride.ac3", "-f lavfi -i sine=d=2 -channel_layout 2.1 -ar 48000 -b:a 48k -c:a ac3"));
  Bytes mp2 = ReadFile(Ffmpeg("stride.mp2", "-f lavfi -i sine=d=2 -ac 2 -ar 48000 -b:a 64k -c:a mp2"));
  for (size_t frame = 0; frame < mp2.size(); frame += kFrame) mp2[frame + 100] = kSyncByte;
  for (Bytes* audio : {&ac3, &mp2}) {
    ASSERT_EQ(audio->size() % kFrame, 0u);
    for (const size_t size : {size_t{1'316}, size_t{1'344}, audio->size() / 2, audio->size()}) {
      EXPECT_EQ(Probe(Bytes(audio->begin(), audio->begin() + static_cast<ptrdiff_t>(size))), 0) << size;
    }
    for (size_t frame = 0; frame < audio->size(); frame += kFrame) (*audio)[frame] = 0;
    EXPECT_EQ(Probe(*audio), kFrame);
  }
}

}  // namespace
}  // namespace test
