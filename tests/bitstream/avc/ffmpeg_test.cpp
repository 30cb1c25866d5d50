// Whole streams, read and rewritten, against what ffmpeg makes of them.
#include <gtest/gtest.h>

#include "bitstream/avc/decoder_config.h"
#include "bitstream/avc/streams.h"
#include "platform/big_endian.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using test::BitPacker;
using test::Bytes;

// Pairs each name in ffmpeg's trace with the one used by the syntax functions here. The names for
// list 0 and list 1 fall together, because one piece of syntax codes the weights of both lists.
const test::TraceNames kNames = {
    .aliases = {{"slice_type", "slice_type_raw"},
                {"reserved_zero_2bits", "reserved_value"},
                {"gaps_in_frame_num_allowed_flag", "gaps_in_frame_num_value_allowed_flag"},
                {"bit_equal_to_one", "payload_bit_equal_to_one"},
                {"bit_equal_to_zero", "payload_bit_equal_to_zero"},
                {"luma_weight_l0_flag", "luma_weight_flag"},
                {"luma_weight_l1_flag", "luma_weight_flag"},
                {"chroma_weight_l0_flag", "chroma_weight_flag"},
                {"chroma_weight_l1_flag", "chroma_weight_flag"},
                {"luma_weight_l0", "luma_weight"},
                {"luma_weight_l1", "luma_weight"},
                {"luma_offset_l0", "luma_offset"},
                {"luma_offset_l1", "luma_offset"},
                {"chroma_weight_l0", "chroma_weight"},
                {"chroma_weight_l1", "chroma_weight"},
                {"chroma_offset_l0", "chroma_offset"},
                {"chroma_offset_l1", "chroma_offset"}},
    // Framing and byte strings, which the rewritten bytes cover.
    .ignored = {"rbsp_stop_one_bit", "rbsp_alignment_zero_bit", "cabac_alignment_one_bit", "ff_byte",
                "last_payload_type_byte", "last_payload_size_byte", "uuid_iso_iec_11578", "user_data_payload_byte",
                "itu_t_t35_payload_byte", "payload_byte", "delta_scale"},
};

/// The syntax of the unit just read; of a slice, only the header.
void UnitSyntax(CodecPass& s, avc_headers& store) {
  // ReadUnit must have read the same unit just before, since the active entries and the
  // nal_unit_type chosen by here are what it left in the store. The same function serves both the
  // trace and the writer, so both go through the same fields. For a type without a case only the
  // NAL unit header is handled.
  avc_headers::Active& active = store.active;
  s.Raw([&] { nal_unit_OP(s, &active.nalu); });
  switch (active.nalu.nal_unit_type) {
    case AVC_NALU_SPS:
      return sps_data_OP(s, active.sps);
    case AVC_NALU_SPS_EX:
      return sps_ext_rbsp_OP(s, store.sps_ext_array[active.nalu.seq_parameter_set_id].get());
    case AVC_NALU_PPS:
      return pps_rbsp_OP(s, store.sps_array, active.pps);
    case AVC_NALU_SEI:
      return sei_rbsp_OP(s, store.sps_array, active.sps, &active.sei);
    case AVC_NALU_AUD:
      return access_unit_delimiter_OP(s, &active.aud);
    case AVC_NALU_SLICE:
    case AVC_NALU_IDR:
      // The alignment bits depend on the entropy coding mode of the slice's picture parameter set,
      // so the slice header has to be handled first.
      slice_header_OP(s, active.nalu, store, &active.slice);
      return cabac_alignment_one_bit_OP(s, store.pps_array, active.slice);
  }
}

// One scaling list can be coded in several ways: a tail of equal values may be ended early or
// spelled out with deltas of zero. Rewritten parameter sets with lists may therefore differ in
// their bytes and still mean the same.
bool HasScalingLists(const avc_headers::Active& active) {
  return (active.nalu.nal_unit_type == AVC_NALU_SPS && active.sps->seq_scaling_matrix_present_flag) ||
         (active.nalu.nal_unit_type == AVC_NALU_PPS && active.pps->pic_scaling_matrix_present_flag);
}

// The output has one hash for each decoded frame, so equal text means equal pictures in the same
// order.
std::string Pictures(const std::vector<Bytes>& units) {
  return test::Shell("ffmpeg -v error -i " + test::Store("avc.h264", test::JoinUnits(units)) + " -f framemd5 -");
}

/// Each field must be ffmpeg's, and each header must come out as it went in or decode to the same pictures.
void ExpectSameAsFfmpeg(const std::vector<Bytes>& units) {
  const test::LogCapture log;
  test::TraceCheck check;
  // One store serves the whole stream, because slices and picture parameter sets refer to sets
  // from earlier units. The units must be read in stream order.
  avc_headers store;
  std::vector<Bytes> recoded = units;
  for (Bytes& unit : recoded) {
    ASSERT_EQ(ReadUnit(unit, store), kOk) << test::ToHex(unit).substr(0, 60) << testing::PrintToString(log.messages());
    const auto syntax = [&](CodecPass& s) { UnitSyntax(s, store); };
    check.Add(syntax);
    Bytes written;
    // The prefix is a length of 2 bytes, which is erased below so that only the unit itself is
    // compared.
    ASSERT_EQ(WriteNalUnit(written, NalPrefix::kLength2, kAvcSyntax, syntax), kOk);
    written.erase(written.begin(), written.begin() + 2);
    if (HasScalingLists(store.active)) {
      // The new bytes replace the old ones, so that the decoder gets to judge them at the end.
      unit = written;
    } else {
      // Of a slice only the header was written, so it is compared with just the beginning of the
      // unit. If more was written than the unit holds, min keeps the range inside the unit and the
      // lengths differ.
      ASSERT_EQ(written, Bytes(unit.begin(), unit.begin() + std::min(written.size(), unit.size())));
    }
    if (const uint64_t size = store.active.nalu.slice_header_size) {
      ASSERT_TRUE(size == written.size() || size == written.size() + 1);  // A last partial byte is not written.
    }
  }
  EXPECT_EQ(log.messages(), std::vector<std::string>{});
  EXPECT_EQ(check.FirstDifference(test::Store("avc.h264", test::JoinUnits(units)), kNames), "");
  // Units change only where scaling lists were coded differently, so other streams need no
  // decoding.
  if (recoded != units) {
    EXPECT_EQ(Pictures(recoded), Pictures(units));
  }
}

std::vector<Bytes> UnitsOf(const std::string& path) { return test::SplitUnits(test::ReadFile(path)); }

// Each stream brings in syntax of its own. The ratio 40:33 is in the standard's table and needs
// only an index, while 7:5 is not and has to be spelled out. Gray has no chroma weights, and the
// cqm options write scaling lists. A test below expects 30000/1001 frames a second from all of
// them.
std::vector<std::string> EncodedStreams() {
  return {
      X264("-profile:v baseline -level 1b", "aud=1"),
      X264("-profile:v main -vf setsar=40/33", "slices=4:b-pyramid=normal:open-gop=1:deblock=-2,3"),
      X264("-profile:v high -vf setsar=7/5",
           "weightp=2:ref=4:overscan=show:chromaloc=2:colorprim=bt709:frame-packing=3"),
      X264("-pix_fmt yuv444p10", "cqm=jvt:mastering-display='G(1,2)B(3,4)R(5,6)WP(7,8)L(10000,9)':cll=1000,400"),
      X264("-pix_fmt yuv422p", "interlaced=1:nal-hrd=vbr:vbv-maxrate=300:vbv-bufsize=300"),
      X264("-pix_fmt gray", "weightp=2"),
      X264("", "cqm4iy=6,200,7,9,255,1,20,20,28,28,28,28,32,32,32,32:cqm4pc=9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9"),
  };
}

TEST(AvcAgainstFfmpeg, EncodedStreams) {
  for (const std::string& path : EncodedStreams()) {
    SCOPED_TRACE(path);
    ExpectSameAsFfmpeg(UnitsOf(path));
  }
}

TEST(AvcAgainstFfmpeg, BroadcastCapture) {
  SKIP_WITHOUT_CORPUS();
  std::vector<Bytes> units = test::SplitUnits(test::StreamBytes(test::CorpusPath("streams/h264-eac3.ts"), "v:0"));
  // The capture may begin in the middle of a sequence, where slices refer to parameter sets that
  // were never received. The low five bits of the first byte are the unit type, so 0x67 gives 7, a
  // sequence parameter set.
  units.erase(units.begin(), std::ranges::find(units, AVC_NALU_SPS, [](const Bytes& unit) { return unit[0] & 31; }));
  ExpectSameAsFfmpeg(units);
}

// The NAL HRD has two buffers and the VCL HRD one. Their length fields hold one less than the
// length, so 15, 7 and 7 mean delays of 16, 8 and 8 bits; the time offset has 6. TimingSei packs
// its fields to these lengths and must change along with them.
BitPacker VuiWithTwoHrds(BitPacker p) {
  p.Bits(4, 0).Flag(true).Bits(32, 1).Bits(32, 50).Flag(true);
  p.Flag(true).Ue(1).Bits(8, 0x12).Ue(100).Ue(200).Flag(false).Ue(300).Ue(200).Flag(true);
  p.Bits(5, 15).Bits(5, 7).Bits(5, 7).Bits(5, 6);
  p.Flag(true).Ue(0).Bits(8, 0x34).Ue(50).Ue(60).Flag(true).Bits(5, 15).Bits(5, 7).Bits(5, 7).Bits(5, 6);
  return p.Flag(true).Flag(true).Flag(false);
}

Bytes TimingSei() {
  BitPacker period;
  // Three pairs of 16-bit delays, one for each buffer in VuiWithTwoHrds. Their runs of zeros also
  // call for emulation prevention bytes.
  period.Ue(0).Bits(32, 0x00010000).Bits(32, 0x00030004).Bits(32, 0x00050006).Trailing();
  BitPacker timing;
  // The 5 is pic_struct, which brings three clock timestamps. The first is a full one, the second
  // stops at the seconds and the third goes on to the hours. Their 6-bit offsets are signed: 63 is
  // -1, 31 the largest value and 32 the smallest, -32.
  timing.Bits(8, 2).Bits(8, 4).Bits(4, 5);
  timing.Flag(true).Bits(8, 0x64).Bits(3, 0b101).Bits(8, 12).Bits(6, 59).Bits(6, 58).Bits(5, 23).Bits(6, 63);
  timing.Flag(true).Bits(8, 0).Bits(3, 0).Bits(8, 13).Flag(true).Bits(6, 1).Flag(false).Bits(6, 31);
  timing.Flag(true).Bits(8, 0).Bits(3, 0).Bits(8, 14).Flag(true).Bits(6, 1).Flag(true).Bits(6, 2).Flag(true).Bits(5, 3);
  timing.Bits(6, 32).Trailing();
  BitPacker p;
  p.Bits(8, 0).Sized(8, period.bytes()).Bits(8, 1).Sized(8, timing.bytes());
  // Types and sizes above 254 are spelled with ff bytes: ffff05 is type 255 + 255 + 5 = 515, and
  // ff00 is size 255 + 0.
  p.Bits(8, 4).Sized(8, test::Hex("ff 01 000001")).Raw(test::Hex("ffff05 ff00")).Raw(Bytes(255, 0));
  return NalUnit(0x06, p);
}

/// A bottom field that reorders all 32 references and uses each kind of marking.
Bytes SwitchingPSlice() {
  // Ue(31) means 32 references, the most that a field can have.
  BitPacker p;
  p.Ue(0).Ue(AVC_SLICE_SP).Ue(3).Bits(4, 1).Flag(true).Flag(true).Se(-2).Ue(1).Flag(true).Ue(31).Flag(true);
  for (int i = 0; i < 32; ++i) p.Ue(i % 3).Ue(i % 4);
  // The first Ue(3) ends the reordering. Then come the marking operations 1 to 6 with their
  // operands, and a 0 that ends them.
  p.Ue(3).Flag(true).Ue(1).Ue(4).Ue(2).Ue(1).Ue(3).Ue(2).Ue(0).Ue(4).Ue(1).Ue(5).Ue(6).Ue(0).Ue(0);
  // The change cycle takes 5 bits because picture parameter set 3 has a slice group change rate of
  // 4: 99 map units / 4 + 1 is 25.75, which needs 5 bits. The largest cycle is 25. The eight ones
  // take the place of slice data.
  return NalUnit(0x41, p.Se(1).Flag(true).Se(-20).Ue(1).Bits(5, 25).Ones(8));
}

Bytes WeightedBSlice() {
  BitPacker p;
  p.Ue(5).Ue(AVC_SLICE_B).Ue(0).Bits(4, 2).Flag(false).Se(1).Se(-1).Ue(0).Flag(true).Flag(false);
  // Two references in list 0 and one in list 1. The first has a luma weight and offset at the ends
  // of their range, the second only chroma values. A unit with nal_ref_idc 0, as here, has no
  // marking syntax.
  p.Flag(false).Flag(true).Ue(2).Ue(0).Ue(3).Ue(5).Ue(4).Flag(true).Se(-128).Se(127).Flag(false);
  p.Flag(false).Flag(true).Se(1).Se(2).Se(3).Se(4).Flag(true).Se(5).Se(6).Flag(false);
  return NalUnit(0x01, p.Se(0).Ue(2).Se(-6).Se(6).Ones(8));
}

TEST(AvcAgainstFfmpeg, SyntaxThatNoEncoderHereWrites) {
  std::vector<Bytes> units = UnitsOf(X264("-profile:v baseline"));
  // The order matters: each set comes before what refers to it, and the timing message needs the
  // HRD lengths of the new sequence parameter set. The picture parameter sets use slice group map
  // types 0, 2, 4 and 6. The last one names a group for each of 99 map units. Five groups take 3
  // bits each, so 297 bits follow: 9 from octal 0314, groups 3, 1 and 4, and 36 zero bytes.
  for (const Bytes& unit : {
           PackedSps{.references = 4, .vui = VuiWithTwoHrds}.Unit(),
           NalUnit(0x6D, BitPacker().Ue(0).Ue(1).Ue(2).Flag(true).Bits(11, 2047).Bits(11, 5).Flag(false)),
           PackedPps(0),
           PackedPps(1, 0, [](BitPacker p) { return p.Ue(2).Ue(0).Ue(5).Ue(6).Ue(7); }),
           PackedPps(2, 0, [](BitPacker p) { return p.Ue(2).Ue(2).Ue(0).Ue(13).Ue(24).Ue(37); }),
           PackedPps(3, 0, [](BitPacker p) { return p.Ue(1).Ue(4).Flag(true).Ue(3); }),
           PackedPps(4, 0, [](BitPacker p) { return p.Ue(4).Ue(6).Ue(98).Bits(9, 0314).Raw(Bytes(36, 0)); }),
           NalUnit(
               0x65,
               BitPacker().Ue(0).Ue(9).Ue(0).Bits(5, 0).Ue(7).Se(0).Se(1).Ue(0).Bits(2, 1).Se(2).Se(3).Ue(1).Ones(8)),
           TimingSei(),
           SwitchingPSlice(),
           WeightedBSlice(),
       }) {
    units.push_back(unit);
  }
  ExpectSameAsFfmpeg(units);
}

TEST(AvcAgainstFfmpeg, DerivedValuesAndDecoderConfiguration) {
  for (const std::string& path : EncodedStreams()) {
    SCOPED_TRACE(path);
    avc_headers store;
    for (const Bytes& unit : UnitsOf(path)) ASSERT_EQ(avc_parameter_set_parse(unit, store), kOk);
    const avc_sps& sps = *store.active.sps;
    const test::Record probed = test::Ffprobe(path, "-show_streams").at(0);
    EXPECT_EQ(sps.display_width, probed.Number("width"));
    EXPECT_EQ(sps.display_height, probed.Number("height"));
    // The ratio kept in the store is that of the whole picture as displayed, not that of a single
    // sample.
    EXPECT_EQ(std::to_string(sps.aspect_ratio_num) + ":" + std::to_string(sps.aspect_ratio_den),
              probed.Text("display_aspect_ratio"));
    EXPECT_EQ(std::pair(sps.frame_rate_num, sps.frame_rate_den), std::pair(30000U, 1001U));

    const Bytes mp4 = test::ReadFile(test::Ffmpeg("avc.mp4", "-i " + path + " -c copy -movflags faststart"));
    // The box begins with its size, 4 bytes before its name. With faststart the index lies ahead
    // of the media data, so the name is not found in coded pictures first. Without a match, at()
    // throws.
    const uint8_t* box = &mp4.at(std::string(mp4.begin(), mp4.end()).find("avcC") - 4);
    const Bytes expected(box + 8, box + platform::LoadBe32(box));
    // The configuration is passed by value, so the caller's stays as it is. A first pass counts
    // the bytes, and the second fills a record of exactly that size.
    const auto serialise = [&](avc_decoder_config config) {
      BitstreamContext context;
      EXPECT_EQ(decoder_config_OP_SIZE(context, &config, &store), kOk);
      Bytes record(context.size);
      context = WriteContext(record);
      EXPECT_EQ(decoder_config_OP_WRITE(context, &config, &store), kOk);
      return record;
    };
    const Bytes built = serialise({.lengthSizeMinusOne = 3});
    // Parameter sets with scaling lists may be rewritten with other bytes, so the whole record is
    // compared only without them.
    if (!store.active.pps->pic_scaling_matrix_present_flag && !sps.seq_scaling_matrix_present_flag) {
      EXPECT_EQ(built, expected);
    }
    // In a record for a High profile, the only ones with scaling lists, the last 4 bytes are the
    // chroma format, the two bit depths and the number of sequence parameter set extensions.
    EXPECT_EQ(Bytes(built.end() - 4, built.end()), Bytes(expected.end() - 4, expected.end()));

    avc_decoder_config config;
    BitstreamContext context = ReadContext(expected);
    ASSERT_EQ(avc_decoder_config_read(context, &config, &store), kOk);
    EXPECT_TRUE(config.complete);
    // Compared with built and not with expected, because writing again may code scaling lists
    // differently from ffmpeg's record.
    EXPECT_EQ(serialise(config), built);
  }
}

}  // namespace
}  // namespace bitstream
