/*
 * Checks the AAC layers: ADTS headers, the AudioSpecificConfig, LATM multiplex elements and raw
 * data blocks. Inputs are hex strings or fields packed in order. Read runs a reader over them, and
 * Emit takes a size function with its writer, so that the bytes written can be compared with those
 * read. Tables of refusals pair an input with the result or log message it must give. A latm_mux
 * keeps its configuration from one element to the next, so the order of the calls matters there.
 */
#include "bitstream/aac/adts.h"
#include "bitstream/aac/latm.h"
#include "bitstream/aac/raw_data_block.h"
#include "bitstream/audio/streams.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using namespace test;

/// A program config element at 48 kHz with every option: 5.1 channels, one coupling element and a comment.
BitPacker& PackProgramConfig(BitPacker& p) {
  // After the tag, the object type and rate index 3 come the element counts: two front, no side,
  // one back, one LFE, one associated data and one coupling element.
  p.Bits(4, 9).Bits(2, 1).Bits(4, 3).Bits(4, 2).Bits(4, 0).Bits(4, 1).Bits(2, 1).Bits(3, 1).Bits(4, 1);
  p.Flag(true).Bits(4, 5).Flag(true).Bits(4, 6).Flag(true).Bits(2, 2).Flag(true);
  // Five bits hold a flag and a four-bit tag. For 0x00 the flag is clear, a single channel; 0x11
  // and 0x12 are pairs. With the LFE that makes 1 + 2 + 2 + 1 = 6 channels, to which the coupling
  // element 0x17 adds none.
  p.Bits(5, 0x00).Bits(5, 0x11).Bits(5, 0x12).Bits(4, 3).Bits(4, 4).Bits(5, 0x17);
  // Alignment depends on all the bits packed so far, so p must already hold whatever comes before
  // the element.
  return p.Align().Sized(8, Ascii("hi"));
}

TEST(Adts, RewritesAProtectedHeaderAndLocatesItsBlocks) {
  // The payload opens with the positions of the second and third block, 100 and 250, and the CRC
  // of the header. With the 7 bytes in front of them that makes a header of 13.
  const Bytes frame = AdtsFrame(Join({Hex("0064 00fa beef"), Bytes(400)}), 3, true);
  adts_header h;
  ASSERT_EQ(Read(adts_header_read, frame, &h), kOk);
  EXPECT_EQ(h.header_size, 13U);
  EXPECT_EQ(h.crc_check, 0xBEEF);
  // Each block is followed by a CRC of 2 bytes that its length leaves out: 100 - 2, 250 - 100 - 2
  // and 400 - 250 - 2. The fourth entry is unused and stays 0.
  EXPECT_EQ(h.raw_data_block_length, (std::array<uint64_t, 4>{98, 148, 148, 0}));
  const Bytes header(frame.begin(), frame.begin() + 13);
  EXPECT_EQ(Emit(adts_header_size, adts_header_write, &h), header);
  h.raw_data_block_crc_check[2] = 0x1234;
  EXPECT_EQ(Emit(adts_raw_data_block_error_check_size, adts_raw_data_block_error_check_write, &h, 2), Hex("1234"));
  ExpectShortWhenCut(adts_header_read, header, &h);
}

TEST(Adts, RefusesWhatCannotBeAFrame) {
  // Two positions, 2 bytes of header CRC and 400 bytes of blocks. The positions are refused if
  // they run backwards, if one leaves less than the 2 bytes of a block's CRC, or if the last block
  // has no byte of its own: 0x018e is 398, and its CRC ends at 400.
  const auto positions = [](const char* hex) { return AdtsFrame(Join({Hex(hex), Bytes(2 + 400)}), 3, true); };
  const std::pair<Bytes, std::string> cases[] = {
      {Hex("ffe1 5080 021f fc"), "syncword(4094) == (0b111111111111)(4095)"},
      {Hex("fff3 5080 021f fc"), "h->layer(1) == 0b00(0)"},
      {Hex("fff1 7c80 021f fc"), "h->sampling_frequency_index(15) != 0xf(15)"},
      {Hex("fff1 7480 021f fc"), ""},  // Index 13.
      {Hex("fff9 7080 021f fc"), ""},  // 7350 Hz in MPEG-2.
      {Hex("fff9 d080 021f fc"), ""},  // LTP in MPEG-2.
      {positions("00fa 0064"), "h->raw_data_block_position[m](100) > h->raw_data_block_position[m - 1](250)"},
      {positions("0064 018e"), "remained_bytes(400) > last_data_block_position(400)"},
      {positions("0001 0064"), ""},
      {positions("0064 0065"), ""},
  };
  for (const auto& [bytes, message] : cases) {
    const LogCapture log;
    adts_header h;
    EXPECT_EQ(Read(adts_header_read, bytes, &h), kBadData) << ToHex(bytes);
    // An empty message means that the header is refused without a word in the log, not that the
    // text goes unchecked.
    EXPECT_EQ(log.messages(), message.empty() ? std::vector<std::string>{} : std::vector{message});
  }
}

TEST(Adts, WritesNoFrameThatItCannotExpress) {
  audio_specific_config asc;
  Bytes frame;
  // The frame length has 13 bits and includes the 7 header bytes, so 8191 - 7 = 8184 bytes of
  // payload are the most.
  EXPECT_EQ(adts_frame_write(frame, *audio_specific_config_init(&asc, 44100, 2), Bytes(8184, 7)), kOk);
  EXPECT_EQ(frame, AdtsFrame(Bytes(8184, 7)));
  EXPECT_EQ(adts_frame_write(frame, asc, Bytes(8185)), kBadData);
  // The frame held the previous result, so a failed write has to clear it.
  EXPECT_TRUE(frame.empty());
  // ADTS has no way to spell out a rate without an index, and its three bits of channel
  // configuration cannot hold the code for 24 channels.
  EXPECT_EQ(adts_frame_write(frame, *audio_specific_config_init(&asc, 50000, 2), Bytes(9)), kBadData);
  EXPECT_EQ(adts_frame_write(frame, *audio_specific_config_init(&asc, 48000, 24), Bytes(9)), kBadData);
}

TEST(AudioSpecificConfig, DerivesTheOutputAndWritesTheSameBytes) {
  // AAC LC at rate index 7, 22050 Hz, with one channel. The cases append extensions to it, and sbr
  // leaves off just before the flag that says whether SBR is present.
  const auto lc = [] { return BitPacker().Bits(5, 2).Bits(4, 7).Bits(4, 1).Bits(3, 0); };
  const auto sbr = [&] { return lc().Bits(11, 0x2B7).Bits(5, 5); };
  // Channel configuration 0 leaves the channels to the program config element. The index here is
  // 4, 44100 Hz, but the element says 48 kHz, and the case expects the element's rate to win.
  BitPacker with_pce = BitPacker().Bits(5, 2).Bits(4, 4).Bits(4, 0).Bits(3, 0);
  const struct {
    Bytes bytes;
    uint32_t type, core_rate, rate, channels;
  } cases[] = {
      {Hex("1210"), 2, 44100, 44100, 2},
      {Hex("2b91 8800"), 2, 22050, 48000, 2},
      {Hex("eb89 8800"), 2, 22050, 48000, 2},  // Explicit PS on one channel.
      {Hex("1390 56e5 98"), 2, 22050, 48000, 2},
      {Hex("1780 5dc0 10"), 2, 48000, 48000, 2},
      {sbr().Flag(false).bytes(), 2, 22050, 22050, 1},
      {sbr().Flag(true).Ones(4).Bits(24, 44101).Bits(11, 0x548).Flag(true).bytes(), 2, 22050, 44101, 2},
      {sbr().Flag(false).Bits(11, 0x76A).Flag(false).Bits(11, 0x7CD).Flag(false).bytes(), 2, 22050, 22050, 1},
      {lc().Bits(11, 0x2B7).Bits(5, 22).Flag(true).Bits(4, 4).Bits(4, 6).bytes(), 2, 22050, 44100, 6},
      {lc().Bits(11, 0x123).bytes(), 2, 22050, 22050, 1},
      {BitPacker()
           .Bits(5, 20)
           .Bits(8, 0x32)
           .Bits(2, 1)
           .Bits(14, 99)
           .Flag(true)
           .Bits(3, 5)
           .Bits(4, 10)
           .Bits(2, 1)
           .bytes(),
       20, 48000, 48000, 2},
      {BitPacker().Bits(5, 22).Bits(8, 0x32).Bits(3, 1).Bits(16, 0xABCD).Bits(3, 0).bytes(), 22, 48000, 48000, 2},
      {BitPacker().Ones(5).Bits(6, 95 - 32).Bits(8, 0x3D).bytes(), 95, 48000, 48000, 24},
      {PackProgramConfig(with_pce).bytes(), 2, 48000, 48000, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToHex(c.bytes));
    audio_specific_config asc;
    ASSERT_EQ(Read(audio_specific_config_read, c.bytes, &asc), kOk);
    EXPECT_EQ(std::tie(asc.audioObjectType, asc.core_sampling_rate, asc.sampling_rate, asc.channel_count),
              std::tie(c.type, c.core_rate, c.rate, c.channels));
    // The bytes must match even where a shorter form exists: 1780 5dc0 10 spells out 48000 Hz in
    // 24 bits although that rate has an index, and the trailing bits 0x123, which change nothing
    // in the output, are kept too.
    EXPECT_EQ(Emit(audio_specific_config_size, audio_specific_config_write, &asc), c.bytes);
  }
}

TEST(AudioSpecificConfig, RefusesWhatItCannotDescribe) {
  const std::pair<Bytes, Result> cases[] = {
      {Hex("4210"), kNotImplemented},          // CELP.
      {Hex("f888 4000"), kNotImplemented},     // ALS.
      {Hex("8a10 80"), kNotImplemented},       // epConfig 2.
      {Hex("1210 ed50 40"), kNotImplemented},  // MPEG Surround is present.
      {Hex("1690"), kBadData},                 // Index 13.
      {Hex("1240"), kBadData},                 // Channel configuration 8.
      {Hex("12"), kNotEnoughData},
  };
  audio_specific_config asc;
  for (const auto& [bytes, result] : cases) {
    EXPECT_EQ(Read(audio_specific_config_read, bytes, &asc), result) << ToHex(bytes);
    // The same object serves all the cases, so a failed read must leave it marked as not valid.
    EXPECT_FALSE(asc.valid);
  }
}

TEST(AudioSpecificConfig, CountsEachChannelConfiguration) {
  // ISO/IEC 14496-3, table 1.19.
  const auto config = [](uint32_t code) { return BitPacker().Bits(5, 2).Bits(4, 3).Bits(4, code).Bits(3, 0).bytes(); };
  audio_specific_config asc;
  // Codes 7, 12 and 14 all stand for 8 channels. The write below must therefore give back the code
  // that was read and not one chosen from the channel count.
  for (const auto& [code, channels] : {std::pair{7U, 8U}, {11U, 7U}, {12U, 8U}, {13U, 24U}, {14U, 8U}}) {
    ASSERT_EQ(Read(audio_specific_config_read, config(code), &asc), kOk) << code;
    EXPECT_EQ(asc.channel_count, channels) << code;
    EXPECT_EQ(Emit(audio_specific_config_size, audio_specific_config_write, &asc), config(code));
  }
  EXPECT_EQ(Emit(audio_specific_config_size, audio_specific_config_write, audio_specific_config_init(&asc, 48000, 7)),
            config(11));
}

TEST(AudioSpecificConfig, SpellsOutARateThatHasNoIndex) {
  audio_specific_config asc;
  const auto write = [&](uint32_t rate, uint32_t channels) {
    return Emit(audio_specific_config_size, audio_specific_config_write,
                audio_specific_config_init(&asc, rate, channels));
  };
  EXPECT_EQ(write(96000, 8), Hex("1038"));
  // Index 15 announces a rate of 24 bits, here 50000, which lengthens the configuration from 2
  // bytes to 5.
  EXPECT_EQ(write(50000, 2), Hex("1780 61a8 10"));
}

TEST(Latm, ReadsSubframesAndOtherDataAndKeepsItsConfiguration) {
  const Bytes big = RandomBytes(520);
  BitPacker p;
  // Two subframes, one program and one layer, then an AudioSpecificConfig of 48 kHz stereo. The
  // count field holds the number of subframes less one.
  p.Bits(3, 1).Bits(6, 1).Bits(7, 0).Bits(16, 0x1190).Bits(3, 0).Ones(8);
  // The length of the other data comes in groups of a continuation flag and 8 bits: 1 with the
  // flag set, then 0, makes 1 * 256 + 0 = 256 bits. These are the 32 bytes at the end of the
  // element.
  p.Flag(true).Bits(9, 0x101).Bits(9, 0).Flag(true).Bits(8, 0x5A);
  // A payload length adds up bytes until one is not 255: 255 + 255 + 10 = 520.
  const Bytes first = p.Raw(Hex("ffff0a")).Raw(big).Sized(8, Hex("0102")).Raw(Bytes(32)).bytes();
  latm_mux mux;
  BitstreamContext context = ReadContext(first);
  ASSERT_EQ(latm_audio_mux_element_read(context, &mux, true), kOk);
  EXPECT_EQ(context.cursor, context.end);
  EXPECT_EQ(mux.config.stream.asc.sampling_rate, 48000U);
  EXPECT_EQ(mux.config.otherDataLenBits, 256U);
  EXPECT_EQ(mux.config.crcCheckSum, 0x5A);
  EXPECT_EQ(mux.subframes.at(0).payload, big);
  EXPECT_EQ(mux.subframes.at(1).payload, Hex("0102"));

  // With false the element has no configuration bits of its own, so mux has to supply the two
  // subframes and the 256 bits of other data. The second length is 0, which must empty the payload
  // left from before.
  ASSERT_EQ(Read(latm_audio_mux_element_read, Join({Hex("0177 00"), Bytes(32)}), &mux, false), kOk);
  EXPECT_EQ(mux.subframes[0].payload, Hex("77"));
  EXPECT_TRUE(mux.subframes[1].payload.empty());

  // With audioMuxVersionA nothing is read, and the old audio must not pass for new.
  ASSERT_EQ(Read(latm_audio_mux_element_read, Hex("60"), &mux, true), kOk);
  EXPECT_TRUE(mux.config.valid && mux.subframes[0].payload.empty());

  // Freeing drops the configuration as well, so an element that relies on an earlier one has
  // nothing to be read by.
  latm_mux_free(&mux);
  EXPECT_EQ(Read(latm_audio_mux_element_read, Hex("0177"), &mux, false), kBadData);
}

TEST(Latm, RefusesOtherFormsAndPayloadsThatDoNotFit) {
  const auto start = [] { return BitPacker().Bits(3, 1).Bits(13, 0); };
  // The last column tells whether the configuration is valid afterwards. In the last case it is:
  // the configuration was read, and what fails is a payload of 2 bytes that claims 3.
  const std::tuple<BitPacker, Result, bool> cases[] = {
      {SameMuxConfig().Bits(8, 0), kBadData, false},
      {BitPacker().Bits(16, 0x4000), kNotImplemented, false},  // Version 1.
      {BitPacker().Bits(16, 0x0000), kNotImplemented, false},  // Differing time framing.
      {BitPacker().Bits(16, 0x2008), kNotImplemented, false},  // Two programs.
      {BitPacker().Bits(16, 0x2001), kNotImplemented, false},  // Two layers.
      {start().Bits(16, 0x4210), kNotImplemented, false},      // CELP.
      {start().Bits(16, 0x1210).Bits(3, 1).Bits(11, 0), kNotImplemented, true},
      {start().Bits(16, 0x1210).Bits(11, 0).Flag(true).Bits(9, 200).Bits(9, 0), kBadData, false},
      {start().Bits(16, 0x1210), kNotEnoughData, false},
      {MuxConfig().Bits(8, 3).Raw(Hex("0102")), kBadData, true},
  };
  for (const auto& [element, result, valid] : cases) {
    latm_mux mux;
    EXPECT_EQ(Read(latm_audio_mux_element_read, element.bytes(), &mux, true), result) << ToHex(element.bytes());
    EXPECT_EQ(mux.config.valid, valid) << ToHex(element.bytes());
  }
}

TEST(Latm, WritesTheSyncHeader) {
  // Emit hands the value to both functions, but the size does not depend on it, so this takes it
  // and drops it.
  const auto size = [](BitstreamContext& context, uint16_t) { return audio_sync_stream_size(context); };
  // The 11-bit syncword 0x2B7 and a 13-bit length fill three bytes exactly.
  EXPECT_EQ(Emit(size, audio_sync_stream_write, uint16_t{0x1234}), Hex("56f234"));
}

TEST(RawDataBlock, ReadsProgramConfigsUpToTheEnd) {
  BitPacker p = BitPacker().Bits(3, kAacIdPce);
  const Bytes bytes = PackProgramConfig(p).Bits(3, kAacIdEnd).bytes();
  raw_data_block block;
  BitstreamContext context = ReadContext(bytes);
  ASSERT_EQ(raw_data_block_OP_READ(context, &block), kOk);
  EXPECT_EQ(context.cursor, context.end);
  // The end element counts as one too, after the program config.
  ASSERT_EQ(block.count, 2U);
  const auto& pce = std::get<program_config_element>(block.elements[0].payload);
  EXPECT_EQ(pce.channel_count, 6U);
  EXPECT_EQ(pce.comment_field_data[1], 'i');
  ExpectShortWhenCut(raw_data_block_OP_READ, bytes, &block);
  EXPECT_EQ(Read(raw_data_block_OP_READ, Hex("20"), &block), kNotImplemented);
}

TEST(RawDataBlock, ReadsAsMuchPredictionAsTheObjectTypeAndRateHave) {
  // A single channel element with a long window and 49 bands; from predictor_data_present on, all bits are ones.
  const Bytes bytes = BitPacker().Bits(7, 5).Bits(8, 100).Bits(4, 1).Bits(6, 49).Raw(Bytes(12, 0xFF)).bytes();
  const std::tuple<uint32_t, uint32_t, uint64_t> cases[] = {
      {kAacMain, 3, 6 + 40}, {kAacMain, 6, 6 + 41},     {kAacMain, 12, 6},
      {kAacMain, 15, 6},     {kAacLtp, 3, 1 + 14 + 40}, {kAacErLd, 3, 1 + 1 + 13 + 40},
  };
  for (const auto& [type, index, prediction_bits] : cases) {
    // The object type and the rate index come from the caller, as the raw block does not carry
    // them, yet they decide how many prediction bits there are.
    raw_data_block block{.elements = {}, .audioObjectType = type, .samplingFrequencyIndex = index};
    BitstreamContext context = ReadContext(bytes);
    ASSERT_EQ(raw_data_block_OP_READ(context, &block), kNotImplemented);
    // The reader stops right behind the prediction data, so the bits used up show how much of it
    // was read. Up to and including predictor_data_present there are 7 + 8 + 4 + 6 + 1 = 26. Main
    // at index 3 adds 6 bits and one for each of 40 bands, for 72 in all, although 49 bands are in
    // use.
    EXPECT_EQ(8 * bytes.size() - BitsLeft(context), 26 + prediction_bits) << type << " " << index;
    // What was read before the refusal stays in the block.
    EXPECT_EQ(std::get<single_channel_element>(block.elements.at(0).payload).global_gain, 100U);
  }
}

}  // namespace
}  // namespace bitstream
