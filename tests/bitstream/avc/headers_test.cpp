// Units that are damaged or at the limits of their syntax.
#include <gtest/gtest.h>

#include "bitstream/avc/decoder_config.h"
#include "bitstream/avc/streams.h"
#include "bitstream/common/sei_framing.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using test::BitPacker;
using test::Bytes;
using test::Hex;

// The seven clear bits switch off every optional VUI part up to the VCL HRD, so no low-delay flag
// follows. Then pic_struct_present_flag is set and bitstream_restriction_flag is clear.
BitPacker VuiWithPicStruct(BitPacker p) { return p.Bits(7, 0).Flag(true).Flag(false); }

/// A frame P slice up to and with its reference count override flag.
BitPacker PSlice(uint32_t first_mb = 0, uint32_t pps_id = 0) {
  return BitPacker().Ue(first_mb).Ue(0).Ue(pps_id).Bits(5, 0).Se(0).Se(0).Ue(0).Flag(false);
}

/// An SI slice, whose QSY is 23 + `qs_delta` under `PackedPps`.
BitPacker SiSlice(int32_t qs_delta) {
  // With no list syntax in an SI slice, the QP delta, the QS delta and the deblocking mode follow
  // directly. Mode 1 turns the filter off and so carries no offsets.
  return BitPacker().Ue(0).Ue(AVC_SLICE_SI).Ue(0).Bits(5, 0).Se(0).Se(0).Ue(0).Se(0).Se(qs_delta).Ue(1);
}

class AvcHeaders : public testing::Test {
 protected:
  // The SPS goes first, because a PPS is checked against the SPS it names. Both sets have id 0.
  void SetUp() override {
    ASSERT_EQ(Read(PackedSps{.vui = VuiWithPicStruct}.Unit()), kOk);
    ASSERT_EQ(Read(PackedPps(0)), kOk);
  }

  Result Read(const Bytes& unit) { return ReadUnit(unit, store_); }

  avc_headers store_;
};

TEST_F(AvcHeaders, RefusesBadUnitsAndKeepsWhatItHad) {
  // The list commands never reach their end code, so only the reader's bound stops them: after 33
  // pairs, `i(33) < 33` fails.
  BitPacker endless_list = PSlice().Flag(true);
  for (int i = 0; i < 33; ++i) endless_list.Ue(0).Ue(0);
  // An empty log means a refusal without a message. Many cases sit just past a limit: a width of
  // 2050 is coded as 2049 against 2048, first macroblock 11 * 18 = 198 is one past the last, and a
  // QS delta of 29 gives 23 + 29 = 52 against 51.
  const struct {
    Bytes unit;
    std::vector<std::string> log;
    Result result = kBadData;
  } cases[] = {
      {Hex("e7"), {"forbidden_zero_bit(1) == 0(0)"}},
      {Hex("07"), {"n->nal_ref_idc(0) != 0(0)"}},
      {Hex("26"), {"n->nal_ref_idc(1) == 0(0)"}},
      {PackedSps{.id = 40}.Unit(), {"n->seq_parameter_set_id(40) < AVC_SEQ_PARAMETER_SET_COUNT(32)"}},
      {PackedSps{.width_in_mbs = 2050}.Unit(), {"sps->pic_width_in_mbs_minus1(2049) <= 32768 / 16(2048)"}},
      {PackedSps{.level = 11, .references = 5}.Unit(),
       {"sps.vui_parameters.max_dec_frame_buffering(4) >= sps.max_num_ref_frames(5)"}},
      {PackedSps{.crop = 44}.Unit(), {}},
      {PackedSps{.crop = 0x80000000}.Unit(), {}},
      {PackedPps(0, 3), {}},
      {PackedPps(0, 0, [](BitPacker p) { return p.Ue(8); }),
       {"pps->num_slice_groups_minus1(8) <= (is_avc_baseline(sps) || is_avc_extended(sps)) ? 7 : 0(7)"}},
      {PackedPps(0, 0, [](BitPacker p) { return p.Ue(1).Ue(6).Ue(kMaxUe); }), {}},
      {NalUnit(0x01, BitPacker().Ue(0).Ue(12).Ue(0)), {"n->slice_type(7) < AVC_SLICE_TOTAL(5)"}},
      {NalUnit(0x65, PSlice()), {"is_avc_intra_slice(header)(false) == true"}},
      {NalUnit(0x01, PSlice(0, 9)), {"Invalid PPS 9"}, kMissingParameterSet},
      {NalUnit(0x01, endless_list), {"i(33) < (33)(33)", "rplm_status(2147483654) == BITSTREAM_OK(0)"}},
      {NalUnit(0x01, PSlice().Flag(false).Se(0).Ue(0).Se(-7)),
       {"header->slice_alpha_c0_offset_div2(-7) not in range [-6(-6), +6(6)]"}},
      {NalUnit(0x01, PSlice().Flag(false).Se(INT32_MAX).Ue(1)), {}},
      {NalUnit(0x01, PSlice(11 * 18).Flag(false).Se(0).Ue(1)), {}},
      {NalUnit(0x01, SiSlice(29)), {"QSY(52) not in range [0(0), 51(51)]"}},
      {Hex("06 05 03 aa 80"), {}},
  };
  // These are copies, so a refused unit that overwrote a stored set would show as a difference.
  const Bytes sps = store_.active.sps->raw;
  const Bytes pps = store_.active.pps->raw;
  for (const auto& c : cases) {
    SCOPED_TRACE(test::ToHex(c.unit));
    const test::LogCapture log;
    EXPECT_EQ(Read(c.unit), c.result);
    EXPECT_EQ(log.messages(), c.log);
    EXPECT_EQ(store_.sps_array[0]->raw, sps);
    EXPECT_EQ(store_.pps_array[0]->raw, pps);
  }
  // The store still serves slices at the very limits: macroblock 197 is the last of 198, and 26 +
  // 25 gives the highest QP, 51.
  EXPECT_EQ(Read(NalUnit(0x01, PSlice(11 * 18 - 1).Flag(false).Se(25).Ue(1))), kOk);
  EXPECT_EQ(store_.active.slice.SliceQPY, 51);
  EXPECT_EQ(Read(NalUnit(0x01, SiSlice(-1))), kOk);
}

TEST_F(AvcHeaders, RewritesHeaderExtensions) {
  // The last two share NAL type 21 but not their length. The top bit of the second byte is set in
  // `ad`, for a two-byte extension, and clear in `00`, for a three-byte one.
  for (const char* bytes : {"6e c5 a5 6f", "74 45 12 37", "75 ad 5a", "75 00 00 01"}) {
    const Bytes header = Hex(bytes);
    ASSERT_EQ(Read(header), kOk);
    EXPECT_EQ(store_.active.nalu.header_length, header.size());
    Bytes written(header.size());
    BitstreamContext context = WriteContext(written);
    EXPECT_EQ(nal_unit_OP_WRITE(context, &store_.active.nalu), kOk);
    EXPECT_EQ(written, header);
  }
  // The loop left another unit active, so this one is read again. Past the flag, the non-IDR bit
  // and six priority bits, the next ten bits are 0001001000, which is 0x48.
  Read(Hex("74 45 12 37"));
  EXPECT_EQ(store_.active.nalu.mvc.view_id, 0x48);
}

TEST_F(AvcHeaders, KeepsASequenceParameterSetWhoseVuiIsBad) {
  const avc_sps* const before = store_.active.sps;
  // The sixth VUI flag announces a NAL HRD, whose coded count of 32 breaks the limit of 31.
  const Bytes unit = PackedSps{.level = 9, .vui = [](BitPacker p) { return p.Bits(6, 1).Ue(32).Ones(64); }}.Unit();
  const test::LogCapture log;
  ASSERT_EQ(Read(unit), kOk);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"phrd->cpb_cnt_minus1(32) <= 31(31)"});
  const avc_sps& sps = *store_.active.sps;
  // The new set replaces the old one at the same address, so a pointer held from before now shows
  // the new contents. Its VUI falls back to defaults, while `raw` keeps the whole unit, bad VUI
  // included.
  EXPECT_EQ(&sps, before);
  EXPECT_FALSE(sps.vui_parameters_present_flag);
  EXPECT_EQ(sps.raw, unit);
  EXPECT_EQ(sps.level_index, 2U);
  EXPECT_EQ(sps.frame_rate_num, 30U);
  EXPECT_EQ(sps.vui_parameters.colour_primaries, 2);
}

TEST_F(AvcHeaders, TakesNoTailFromAPaddedPictureParameterSet) {
  // If the five zero bytes counted as payload, the optional tail would be read from them. Without
  // a tail, the second chroma offset is inferred from the first.
  ASSERT_EQ(Read(test::Join({PackedPps(1), Bytes(5)})), kOk);
  EXPECT_FALSE(store_.active.pps->transform_8x8_mode_flag);
  EXPECT_EQ(store_.active.pps->second_chroma_qp_index_offset, 2);
  Bytes written;
  EXPECT_EQ(avc_pps_write(written, NalPrefix::kStartCode4, store_.sps_array, store_.active.pps), kOk);
  EXPECT_EQ(written, test::JoinUnits({PackedPps(1)}));
}

TEST_F(AvcHeaders, WritesADefaultScalingListAsSuch) {
  // From the starting scale of 8, a delta of -8 makes the next scale 0 at the first entry, which
  // selects the default list.
  const Bytes coded = BitPacker().Se(-8).Align().bytes();
  avc_scaling_lists lists;
  BitstreamContext context = ReadContext(coded);
  scaling_list_OP_READ(context, lists.ScalingList4x4[0], lists.UseDefaultScalingMatrix4x4Flag.data());
  EXPECT_EQ(lists.ScalingList4x4[0].back(), 8);
  context = {};
  scaling_list_OP_SIZE(context, lists.ScalingList4x4[0], lists.UseDefaultScalingMatrix4x4Flag.data());
  // Se(-8) is code number 16, which takes nine bits. The stored eights alone would not tell the
  // writer to choose it, so the flag must.
  EXPECT_EQ(context.size * 8 + context.bit_pos, 9U);
}

TEST_F(AvcHeaders, ConfinesABadSeiPayloadToItsMessage) {
  const test::LogCapture log;
  // Each size field tells where the next message starts, so a bad payload costs only itself. The
  // first two bad ones leave no log entry.
  ASSERT_EQ(Read(Hex("06  9002 0102  0401 ff  0501 aa  0101 98  0601 80  0202 abcd  9004 03e8 0190  80")), kOk);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"payloadSize(1) >= 16(16)", "pic_timing->pic_struct(9) < 9(9)",
                                                      "payload_bit_equal_to_one(0) == 1(1)"}));
  EXPECT_EQ(store_.active.nalu.pic_struct, 9);
  avc_sei_list& list = store_.active.sei;
  EXPECT_EQ(list.messages.size(), 7U);
  Bytes written;
  EXPECT_EQ(avc_sei_write(written, NalPrefix::kStartCode3, store_.sps_array, store_.active.sps, &list), kOk);
  // Four of the seven messages are left out. The recovery point's 80 becomes 84, because the
  // writer sets the one bit that closes its five payload bits.
  EXPECT_EQ(written, Hex("000001 06  0601 84  0202 abcd  9004 03e8 0190  80"));

  // Entry 3 is the picture timing with pic_struct 9. Marked valid by hand, it reaches the writer,
  // which must refuse it itself.
  list.messages[3].valid = 1;
  EXPECT_EQ(avc_sei_write(written, NalPrefix::kStartCode3, store_.sps_array, store_.active.sps, &list), kBadData);
  EXPECT_EQ(avc_sei_write(written, NalPrefix::kStartCode3, store_.sps_array, nullptr, &list), kBadData);
}

TEST_F(AvcHeaders, BoundsTheSeiList) {
  // The header and the trailing byte take two places, which leaves exactly kMaxSeiMessages empty
  // messages. The second read adds one more.
  std::vector<Bytes> parts(kMaxSeiMessages + 2, Hex("0300"));
  parts.front() = Hex("06");
  parts.back() = Hex("80");
  EXPECT_EQ(Read(test::Join(parts)), kOk);
  parts.back() = Hex("0300 80");
  EXPECT_EQ(Read(test::Join(parts)), kBadData);
}

TEST_F(AvcHeaders, ChecksADecoderConfigurationAgainstItsSets) {
  const Bytes sps = PackedSps{.constraints = 0x80}.Unit();
  // A record may claim a higher level or fewer compatibility flags than its SPS has. A lower
  // level, a flag 0x40 that the SPS lacks, or another profile is inconsistent.
  const std::tuple<const char*, Bytes, Result> cases[] = {
      {"01 58801e ff e1", sps, kOk},           {"01 580028 ff e1", sps, kOk},
      {"01 588016 ff e1", sps, kInconsistent}, {"01 58c01e ff e1", sps, kInconsistent},
      {"01 4d801e ff e1", sps, kInconsistent}, {"01 58801e fe e1", sps, kBadData},
      {"01 58801e ff 61", sps, kBadData},      {"01 58801e ff e1", Hex("09f0"), kBadData},
  };
  for (const auto& [head, unit, result] : cases) {
    const Bytes record = BitPacker().Raw(Hex(head)).Sized(16, unit).Bits(8, 0).bytes();
    BitstreamContext context = ReadContext(record);
    avc_decoder_config config;
    EXPECT_EQ(avc_decoder_config_read(context, &config, &store_), result) << head;
    EXPECT_FALSE(store_.pps_array[0]);
  }
}

TEST_F(AvcHeaders, BuildsADecoderConfigurationThatCoversAllSetsOrFails) {
  avc_decoder_config config;
  const auto size = [&] {
    BitstreamContext context;
    return decoder_config_OP_SIZE(context, &config, &store_);
  };
  // The record takes the highest level and only the flags that all sets share: 0xC0 & 0xA0 is
  // 0x80.
  Read(PackedSps{.constraints = 0xC0, .level = 40, .id = 5}.Unit());
  Read(PackedSps{.constraints = 0xA0}.Unit());
  EXPECT_EQ(size(), kOk);
  EXPECT_EQ(config.AVCLevelIndication, 40);
  EXPECT_EQ(config.profile_compatibility, 0x80);
  EXPECT_EQ(config.sps_id[1], 5U);

  // Two slice groups take one bit per map unit, so 8 * 65536 units fill 65536 bytes, more than a
  // 16-bit length can state.
  ASSERT_EQ(Read(PackedPps(0, 0, [](BitPacker p) { return p.Ue(1).Ue(6).Ue(8 * 65536 - 1).Raw(Bytes(65536, 0xFF)); })),
            kOk);
  EXPECT_EQ(size(), kBadData);
  // The small set 0 replaces the huge one, but 256 sets exceed the 8-bit count. Likewise, 32 SPSs
  // exceed a five-bit count below.
  for (uint32_t id = 0; id < 256; ++id) Read(PackedPps(id));
  EXPECT_EQ(size(), kBadData);
  store_.pps_array[9].reset();
  EXPECT_EQ(size(), kOk);
  for (uint32_t id = 0; id < 32; ++id) Read(PackedSps{.id = id}.Unit());
  EXPECT_EQ(size(), kBadData);
  avc_headers_free(store_);
  EXPECT_EQ(size(), kNullArgument);
}

}  // namespace
}  // namespace bitstream
