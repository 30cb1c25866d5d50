/*
 * Runs streams through the AAC, AC-3 and MPEG audio readers and compares the units, times and
 * parameters that come out with ffprobe's or with hand-packed frames. A ReaderClient feeds the
 * bytes in pieces and collects units and events, and ExpectFrames does this for one encoded file
 * at two piece sizes. Further tests put in junk, damaged frames and cut ones. A reader can hold a
 * frame back until more input arrives, so units are looked at only after PutAll or End.
 */
#include "bitstream/audio/streams.h"
#include "bitstream/readers/aac_readers.h"
#include "bitstream/support/reader_client.h"

namespace bitstream {
namespace {

using namespace test;
using Units = std::vector<ReaderClient::Unit>;
constexpr int64_t kNoTime = ReaderClient::kNoTime;

std::vector<Bytes> UnitBytes(const ReaderClient& client) {
  std::vector<Bytes> units;
  for (const auto& unit : client.units) units.push_back(unit.bytes);
  return units;
}

// Address and size start at zero, so a reader that has no configuration to offer yet gives an
// empty result. The copy stays valid when the reader moves on.
Bytes ConfigBytes(const ReaderClient& client) {
  uint64_t address = 0, size = 0;
  client.api->GetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, &address, &size);
  const auto bytes = BytesFromParam(address, size);
  return {bytes.begin(), bytes.end()};
}

/// Expects ffprobe's frames, format and, if the reader tells it, bit rate, however the input is cut.
void ExpectFrames(MediaFormat format, const std::string& path, uint32_t frame_samples) {
  const ProbedAudio audio(path);
  // Single bytes put a break inside every sync word and header, while 1 MiB takes each of these
  // short files in one call.
  for (size_t chunk_size : {1, 1 << 20}) {
    ReaderClient client(format);
    client.PutAll(ReadFile(path), chunk_size);
    EXPECT_TRUE(UnitBytes(client) == audio.frames) << client.units.size() << " of " << audio.frames.size();
    // One event for each frame, and two that come once before the first, as in the list 2, 0, 1,
    // 1, 1 that a test below expects for three frames.
    EXPECT_EQ(client.events.size(), audio.frames.size() + 2);
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_SAMPLE_RATE), audio.rate);
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_CHANNELS), audio.channels);
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_FRAME_SAMPLES), frame_samples);
    EXPECT_EQ(client.I64(SR_PARAM_STREAM_BITRATE).value_or(audio.bit_rate), static_cast<uint64_t>(audio.bit_rate));
  }
}

// Hashes the decoded samples and not the file, so that streams in different framing can be
// compared.
std::string Decoded(const std::string& path) {
  return Shell("ffmpeg -v error -i " + Quote(path) + " -map a:0 -f md5 -");
}

TEST(AudioReaders, AdtsAgreesWithFfprobeAtEveryRateAndLayout) {
  // From "2.1" on, ffmpeg needs a program config element.
  const char* layouts[] = {"mono", "stereo", "3.0", "4.0", "5.0", "5.1", "7.1", "2.1", "quad", "6.1", "hexagonal"};
  const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  for (size_t i = 0; i < std::size(rates); ++i) {
    SCOPED_TRACE(rates[i]);
    // Each of the 13 rates gets one of the 11 layouts, so 8000 Hz starts over with mono and 7350
    // Hz has stereo.
    ExpectFrames(FORMAT_AAC_ADTS, Noise("a.aac", rates[i], layouts[i % std::size(layouts)], "-aac_coder fast"), 1024);
  }
}

TEST(AudioReaders, Ac3AgreesWithFfprobeAtEveryRateAndLayout) {
  const char* layouts[] = {"mono", "stereo", "2.1", "3.0", "3.0(back)", "4.0", "quad(side)", "5.0(side)", "5.1(side)"};
  const int kbits[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
  for (int rate : {32000, 44100, 48000}) {
    // Only 44.1 kHz has two sizes for each bit rate.
    for (size_t i = 0; i < std::size(kbits); i += rate == 44100 ? 1 : 6) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(kbits[i]) + " kbit/s");
      // Spreads 9 layouts over 19 bit rates, so that few channels go with low rates: index 6, 112
      // kbit/s, gives 54 / 19 = 2, which is 2.1, and index 18 gives 8, which is 5.1(side).
      const char* layout = layouts[i * std::size(layouts) / std::size(kbits)];
      ExpectFrames(FORMAT_AC3, Noise("a.ac3", rate, layout, "-b:a " + std::to_string(kbits[i]) + "k"), 1536);
    }
  }
}

TEST(AudioReaders, MpegAudioAgreesWithFfprobe) {
  // 144 * 192000 / 44100 is 626.9, so padding makes frames of both 626 and 627 bytes.
  ExpectFrames(FORMAT_MPEG1A, Noise("a.mp2", 44100, "stereo", "-c:a mp2 -b:a 192k"), 1152);
  ExpectFrames(FORMAT_MPEG1A,
               Noise("a.mp2", 48000, "stereo", "-c:a libtwolame -mode dual_channel -error_protection 1 -b:a 96k"),
               1152);
  ExpectFrames(FORMAT_MPEG1A, Noise("a.mp2", 32000, "mono", "-c:a mp2 -b:a 64k"), 1152);
  // The Xing frame is turned off because it has the form of an audio frame, which the reader would
  // give out, while ffprobe does not list it as a packet.
  ExpectFrames(FORMAT_MPEG2A, Noise("a.mp3", 44100, "stereo", "-b:a 160k -write_xing 0 -id3v2_version 0"), 1152);
}

TEST(AudioReaders, SilenceAgreesWithFfprobe) {
  // Silence makes the shortest frames that an encoder writes.
  const std::tuple<MediaFormat, const char*, const char*, uint32_t> streams[] = {
      {FORMAT_AAC_ADTS, "silence.aac", "", 1024},
      {FORMAT_AC3, "silence.ac3", "-b:a 32k", 1536},
      {FORMAT_MPEG1A, "silence.mp2", "-b:a 32k", 1152},
      {FORMAT_MPEG1A, "silence.mp3", "-b:a 32k -write_xing 0 -id3v2_version 0", 1152},
  };
  for (const auto& [format, name, options, frame_samples] : streams) {
    SCOPED_TRACE(name);
    // At 32 kHz and 32 kbit/s an MPEG audio frame of 1152 samples has just 144 bytes.
    ExpectFrames(format, Ffmpeg(name, std::string("-f lavfi -i anullsrc=r=32000:cl=mono:d=0.5 ") + options),
                 frame_samples);
  }
}

TEST(AudioReaders, LoasGivesTheEncodersBlocksAndAdtsThatDecodesAlike) {
  const std::string sources[] = {
      Noise("a.m4a", 48000, "stereo", ""),
      Noise("a.m4a", 32000, "quad", ""),
      Ffmpeg("a.m4a", "-f lavfi -i anullsrc=r=44100:cl=mono:d=1"),
  };
  for (const std::string& source : sources) {
    const ProbedAudio audio(source);
    // Wraps the coded blocks in LOAS without encoding them again, so the packets of the source are
    // exactly what the reader must unpack.
    const std::string path = Ffmpeg("a.latm", "-i " + Quote(source) + " -c copy -f latm");
    ReaderClient raw(FORMAT_AAC_LOAS);
    raw.PutAll(ReadFile(path), 1);
    EXPECT_TRUE(UnitBytes(raw) == audio.frames) << raw.units.size() << " of " << audio.frames.size();
    EXPECT_EQ(raw.I32(SR_PARAM_AUDIO_SAMPLE_RATE), audio.rate);
    EXPECT_EQ(raw.I32(SR_PARAM_AUDIO_CHANNELS), audio.channels);

    ReaderClient adts(FORMAT_AAC_LOAS);
    // The default for LOAS is 0, which gave the raw blocks above. With 2 the units carry ADTS
    // headers, so that joined they make a file that ffmpeg can decode.
    adts.api->SetParamI32(adts.reader, SR_PARAM_AAC_OUTPUT_ADTS, 2);
    adts.PutAll(ReadFile(path));
    EXPECT_EQ(Decoded(Store("rewrapped.aac", Join(UnitBytes(adts)))), Decoded(path));
  }
}

TEST(AudioReaders, CapturesGiveFfprobesFormatAndFrames) {
  SKIP_WITHOUT_CORPUS();
  // The first signals HE-AAC in mono, which ffmpeg decodes to stereo in case there is parametric stereo.
  const std::tuple<const char*, MediaFormat, uint32_t> captures[] = {
      {"latm.ts", FORMAT_AAC_LOAS, 1}, {"mpeg2-mp2.mpg", FORMAT_MPEG1A, 0}, {"mpeg2-mp2.ts", FORMAT_MPEG1A, 0}};
  // A coded_channels of 0 leaves the channel count to ffprobe. For n packets the unit count may be
  // n or n - 1, as both lie .5 away from n - .5.
  for (const auto& [name, format, coded_channels] : captures) {
    SCOPED_TRACE(name);
    const std::string path = CorpusPath(std::string("streams/") + name);
    const Record stream = Ffprobe(path, "-show_streams -count_packets -select_streams a:0").at(0);
    ReaderClient client(format);
    client.PutAll(StreamBytes(path, "a:0"), 184);
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_SAMPLE_RATE), stream.Number("sample_rate"));
    EXPECT_EQ(client.I32(SR_PARAM_AUDIO_CHANNELS), coded_channels ? coded_channels : stream.Number("channels"));
    // ffprobe also counts a last frame that is cut off.
    EXPECT_NEAR(static_cast<double>(client.units.size()), static_cast<double>(stream.Number("nb_read_packets")) - .5,
                .5);
  }
}

TEST(AudioReaders, JunkCostsOneLossOfSyncAndTheFrameThatItFollows) {
  const std::pair<MediaFormat, std::string> streams[] = {
      {FORMAT_MPEG1A, Noise("a.mp2", 44100, "stereo", "-c:a mp2 -b:a 192k")},
      {FORMAT_AAC_ADTS, Noise("a.aac", 48000, "4.0", "-aac_coder fast")},
      {FORMAT_AAC_LOAS, Noise("a.latm", 48000, "stereo", "-c:a aac -f latm")},
      {FORMAT_AC3, Noise("a.ac3", 44100, "mono", "-b:a 32k")},
  };
  for (const auto& [format, path] : streams) {
    ReaderClient clean(format);
    clean.PutAll(ReadFile(path));
    // The reader's own output is the reference, since LOAS units come without the framing that is
    // part of ffprobe's packets.
    std::vector<Bytes> expected = UnitBytes(clean);
    // The junk goes in behind frame 3, which is lost as well because no sync word follows where it
    // ends.
    expected.erase(expected.begin() + 3);
    // The longer junk overflows every reader's buffer.
    for (size_t junk_size : {5, 20000}) {
      std::vector<Bytes> frames = ProbedAudio(path).frames;
      // A run of 0x21 holds no sync word of these four formats, so the search can only end at the
      // next real frame.
      frames.insert(frames.begin() + 4, Bytes(junk_size, 0x21));
      ReaderClient client(format);
      client.PutAll(Join(frames), 100);
      EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 1U) << path;
      EXPECT_EQ(client.Count(SR_EVENT_SYNC_FOUND), 2U);
      EXPECT_TRUE(UnitBytes(client) == expected) << path;
    }
  }
}

TEST(AudioReaders, AFrameHasThePositionAndTimeOfItsSyncWord) {
  // The fff1 in the body looks like a sync word but must not split the frame, which is 7 + 6 = 13
  // bytes long.
  const Bytes frame = AdtsFrame(Hex("0102 fff1 0304"));
  ReaderClient client(FORMAT_AAC_ADTS);
  std::vector<uint64_t> positions;
  // The position is asked for during the event, while it still belongs to the unit that the event
  // announces.
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) positions.push_back(*client.I64(SR_PARAM_POSITION));
    return 0;
  };
  // This is the position of the next byte put in. Two bytes of junk come first, so the frames
  // start at 1002, 1015 and 1028.
  client.api->SetParamI64(client.reader, SR_PARAM_POSITION, 1000);
  client.Put(Hex("0000"), 5);
  // Time 10 goes to the first sync word in this call, and the second frame has none. The third
  // frame begins with the last byte here, but its sync word is complete only in the next call, so
  // it gets 20.
  client.Put(Join({frame, frame, {frame[0]}}), 10);
  client.Put(ByteSpan(frame).subspan(1), 20);
  // With 12 of 13 bytes the header can already be read, but End drops the frame without a unit or
  // an event.
  client.Put(ByteSpan(frame).first(12), 30);
  EXPECT_EQ(client.Object<adts_header>(SR_PARAM_ADTS_HEADER)->aac_frame_length, 13);
  client.End();
  EXPECT_EQ(client.units, (Units{{frame, 10}, {frame, kNoTime}, {frame, 20}}));
  EXPECT_EQ(positions, (std::vector<uint64_t>{1002, 1015, 1028}));
  EXPECT_EQ(client.events, (std::vector<uint32_t>{2, 0, 1, 1, 1}));
  // 0x1210 holds object type 2 in 5 bits, rate index 4 for 44.1 kHz in 4 bits and channel
  // configuration 2 in 4 bits.
  EXPECT_EQ(ConfigBytes(client), Hex("1210"));
  EXPECT_EQ(client.Object<adts_header>(SR_PARAM_ADTS_HEADER), nullptr);

  client.Put(frame);
  // End alone added no loss of sync to the events above, but with a Reset before it the last event
  // is one.
  client.api->Reset(client.reader);
  client.End();
  EXPECT_EQ(client.events.back(), SR_EVENT_SYNC_LOST);
}

// The bytes 0909 mark blocks that must not come out.
TEST(AudioReaders, AdtsWithoutHeadersGivesEachBlockThatCanBeTold) {
  ReaderClient client(FORMAT_AAC_ADTS);
  client.api->SetParamI32(client.reader, SR_PARAM_AAC_OUTPUT_ADTS, 0);
  client.Put(AdtsFrame(Hex("0909"), 1, false, 0), 1);  // Its channels are not known.
  client.Put(AdtsFrame(Hex("cccc 0102"), 1, true), 2);
  // The position of block 1 counts from the start of block 0: its 3 bytes and a CRC word of 2 make
  // 5.
  client.Put(AdtsFrame(Hex("0005 cccc 03fff1 cccc 0405 cccc"), 2, true), 3);
  // Without a CRC the frame holds no block positions, so both blocks come out as one unit.
  client.Put(AdtsFrame(Hex("060708"), 2), 4);
  // Position 1 leaves no room even for the CRC word behind block 0, so no block can be told. The
  // frame gives no unit, but sync is kept.
  client.Put(AdtsFrame(Hex("0001 cccc 0909 0909 0909"), 2, true), 5);
  client.End();
  EXPECT_EQ(client.units, (Units{{Hex("0102"), 2}, {Hex("03fff1"), 3}, {Hex("0405"), 3}, {Hex("060708"), 4}}));
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0U);
}

TEST(AudioReaders, AdtsWithoutHeadersOffersNoBlockOutsideItsFrame) {
  ReaderClient client(FORMAT_AAC_ADTS);
  client.api->SetParamI32(client.reader, SR_PARAM_AAC_OUTPUT_ADTS, 0);
  const Bytes good = AdtsFrame(Hex("0004 cccc 0102 cccc 0304 cccc"), 2, true);
  client.Put(good, 1);
  client.Put(AdtsFrame(Hex("0040 cccc 0506 cccc"), 2, true), 2);  // Block 1 would start beyond the frame.
  client.Put(AdtsFrame(Hex("0005 cccc 0708 cccc"), 2, true), 3);  // The CRC word of block 1 would lie beyond it.
  client.Put(good, 4);
  client.Put(good, 5);
  client.End();
  // The frame where the damage shows starts a new search, with its own time.
  EXPECT_EQ(
      client.units,
      (Units{
          {Hex("0102"), 1}, {Hex("0304"), 1}, {Hex("0102"), 4}, {Hex("0304"), 4}, {Hex("0102"), 5}, {Hex("0304"), 5}}));
  // Each damaged frame costs one loss. Its block 0 is not offered either, though 0506 and 0708 lie
  // inside their frames.
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 2u);
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_FOUND), 3u);
}

TEST(AudioReaders, LoasDropsAFrameThatDoesNotParseAndItsTime) {
  ReaderClient client(FORMAT_AAC_LOAS);
  // This element refers to an earlier configuration and there is none yet, so the frame is dropped
  // together with time 1.
  client.Put(LoasFrame(SameMuxConfig().Sized(8, Hex("09"))), 1);
  // Three subframes, of which the second is empty and gives no unit. The other two share time 2.
  client.Put(LoasFrame(MuxConfig(3).Sized(8, Hex("01")).Bits(8, 0).Sized(8, Hex("02"))), 2);
  // The frame of time 2 is complete, but nothing follows it yet, so its configuration is not
  // offered.
  EXPECT_EQ(ConfigBytes(client), Bytes{});
  // The configuration in force asks for three subframes and this element has only one, so it does
  // not parse.
  client.Put(LoasFrame(SameMuxConfig().Sized(8, Hex("09"))), 3);
  client.Put(LoasFrame(MuxConfig().Sized(8, Hex("03"))), 4);
  client.End();
  EXPECT_EQ(client.units, (Units{{Hex("01"), 2}, {Hex("02"), 2}, {Hex("03"), 4}}));
  EXPECT_EQ(client.Count(SR_EVENT_SYNC_LOST), 0U);
  EXPECT_EQ(ConfigBytes(client), Hex("1210"));
}

TEST(AudioReaders, FreeFormatIsCutAtEverySyncWordButNotIntoLessThanAHeader) {
  // Bitrate index 0 means free format: the header does not tell the length, so the next sync word
  // ends the frame. The two bytes at the end of the input are less than a header of 4 and give no
  // unit.
  const Bytes frame = Hex("fffb 0000 0102");
  ReaderClient client(FORMAT_MPEG1A);
  client.PutAll(Join({frame, frame, Hex("fffb")}));
  EXPECT_EQ(UnitBytes(client), (std::vector{frame, frame}));
  EXPECT_EQ(client.I32(SR_PARAM_HRD_CBR), 0U);
}

TEST(AudioReaders, FindsMpegAudioBehindStuffingOfOnes) {
  // 12 * 32000 / 44100 rounds down to 8 slots, padding makes 9, and 9 * 4 bytes are 36. The ones
  // at its end put stuffing before the second frame too.
  const Bytes frame = Join({Hex("ffff 1200"), Bytes(28), Bytes(4, 0xFF)});  // Layer I, 32 kbit/s, padded.
  ReaderClient client(FORMAT_MPEG1A);
  // Each pair of ff bytes looks like a sync word, but before the real header the byte behind it is
  // ff as well, which would be bitrate index 15.
  client.PutAll(Join({Hex("ffffff"), frame, frame}), 1, 7);
  EXPECT_EQ(client.units, (Units{{frame, 7}, {frame, kNoTime}}));
  EXPECT_EQ(client.I32(SR_PARAM_AUDIO_FRAME_SAMPLES), 384U);
}

TEST(AudioReaders, AnswerTheirOwnParametersBeforeAnyData) {
  constexpr std::nullopt_t kNo = std::nullopt;
  const uint32_t ids[] = {SR_PARAM_PASSTHROUGH, SR_PARAM_HRD_CBR, SR_PARAM_AUDIO_FRAME_SAMPLES,
                          SR_PARAM_AAC_OUTPUT_ADTS};
  // The values stand in the order of ids, and kNo means that the reader does not answer. MPEG
  // audio says 0 samples as long as no header has told the layer.
  const std::pair<MediaFormat, std::vector<std::optional<uint32_t>>> cases[] = {
      {FORMAT_MPEG1A, {0, 0, 0, kNo}},
      {FORMAT_AAC_ADTS, {0, kNo, 1024, 1}},
      {FORMAT_AAC_LOAS, {kNo, kNo, 1024, 0}},
      {FORMAT_AC3, {0, 1, 1536, kNo}},
  };
  for (const auto& [format, values] : cases) {
    ReaderClient client(format);
    EXPECT_EQ(client.I32(SR_PARAM_FORMAT), format);
    EXPECT_EQ(client.I32(SR_PARAM_PID), ClientValues::kNoPid);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(client.I32(ids[i]), values[i]) << format << " " << ids[i];
    EXPECT_EQ(client.Put({}), kNullArgument);
  }
}

}  // namespace
}  // namespace bitstream
