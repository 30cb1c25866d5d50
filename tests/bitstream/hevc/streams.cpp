/*
 * Makes HEVC test input in two ways: ffmpeg command lines for real encodes, and bit-by-bit packing
 * of single NAL units. The builders of Packed write usual values unless changes names a field.
 * Their units depend on each other, since slices and SEI messages use ids and field widths that
 * the parameter sets define, so a change in one builder can alter how units from another are read.
 * ReadUnit must therefore see the parameter sets first, and gathers everything in one store.
 */
#include "bitstream/hevc/streams.h"

namespace bitstream {

using test::BitPacker;
using test::Bytes;

std::string X265Arguments(const std::string& options, const std::string& parameters) {
  // HEVC codes whole blocks of at least 8x8, and neither 202 nor 130 is a multiple of 8, so these
  // streams also need a cropping window.
  return "-f lavfi -i testsrc2=s=202x130:r=30000/1001:d=1.5,fade=in:0:20 -c:v libx265 " + options +
         " -x265-params log-level=error:frame-threads=1:" + parameters;
}

std::string X265(const std::string& options, const std::string& parameters) {
  return test::Ffmpeg("x265.hevc", X265Arguments(options, parameters));
}

Result ReadUnit(test::ByteSpan unit, hevc_headers& store) {
  hevc_headers::Active& active = store.active;
  BitstreamContext context = ReadContext(unit);
  // The header comes first because its unit type picks the reader. The readers go on from this
  // context, except the parameter set parser, which starts over from the whole unit.
  if (const Result result = hevc_nalu_read(context, &active.nalu)) return result;
  if (active.nalu.IsSlice()) return hevc_slice_header_read(context, &active.nalu, store);
  switch (active.nalu.nal_unit_type) {
    case HEVC_NALU_PREFIX_SEI:
    case HEVC_NALU_SUFFIX_SEI:
      hevc_sei_free(&active.sei);
      return hevc_sei_read(context, &active.nalu, store.SeiSets(), &active.sei);
    case HEVC_NALU_AUD:
      return hevc_aud_read(context, active.nalu, &active.aud);
    default:
      return hevc_parameter_set_parse(unit, store);
  }
}

Bytes NalUnit(uint8_t type, BitPacker payload, uint8_t layer, uint8_t temporal_id) {
  // Seven bits hold the zero forbidden bit and the six-bit type: a VPS, type 32, gets the header
  // 40 01. The second byte is not zero for temporal ids up to 6, so only the payload goes through
  // Escape.
  const Bytes header = BitPacker().Bits(7, type).Bits(6, layer).Bits(3, temporal_id + 1).bytes();
  return test::Join({header, test::Escape(payload.Trailing().bytes())});
}

Bytes SeiUnit(const std::vector<std::pair<uint8_t, Bytes>>& messages, uint8_t type) {
  BitPacker p;
  for (const auto& [payload_type, payload] : messages) {
    // The size is one 0xFF for each full 255 and then the rest: 300 becomes FF 2D, and 255 becomes
    // FF 00. The type gets a single byte, which suits types below 255.
    p.Bits(8, payload_type).Raw(Bytes(payload.size() / 255, 0xFF)).Bits(8, payload.size() % 255).Raw(payload);
  }
  return NalUnit(type, p);
}

void Packed::ProfileTierLevel(BitPacker& p) const {
  const int64_t profile = Value("profile", 9);
  p.Bits(3, 1).Bits(5, profile).Bits(32, 0x80000000 >> profile).Bits(4, Value("source_flags", 0b1001));
  p.Bits(10, 0b1101000011).Bits(33, Value("general_reserved", 0)).Flag(false).Bits(8, 93);
  p.Bits(2, 0b11).Bits(14, Value("alignment", 0));
  p.Bits(8, 5).Bits(32, 0x04000000).Bits(4, 0b1010).Bits(10, 0b0110010101).Bits(33, Value("sub_layer_reserved", 0));
  p.Flag(true).Bits(8, 90);
}

/// NAL and VCL, with decoding units; two schedules for the lower sub-layer and one for the higher.
void Packed::Hrd(BitPacker& p, bool common) const {
  if (common) {
    p.Bits(3, 0b111).Bits(8, 88).Bits(5, 5).Flag(true).Bits(5, 6).Bits(12, 0x234).Bits(5, 15).Bits(5, 7).Bits(5, 8);
  }
  // Four rounds are two schedules for NAL and two for VCL; another cpb_cnt_minus1 changes the
  // count but not the schedules written.
  p.Flag(true).Ue(1).Ue(Value("cpb_cnt_minus1", 1));
  for (int i = 0; i < 4; ++i) p.Ue(99 + i).Ue(199 - i).Ue(20 - i).Ue(30 + i).Flag(i == 0);
  p.Bits(3, 0b001);
  for (int i = 0; i < 2; ++i) p.Ue(7).Ue(8).Ue(9).Ue(10).Flag(i);
}

Bytes Packed::Vps() const {
  BitPacker p;
  p.Bits(4, 1).Bits(2, 0b11).Bits(6, 1).Bits(3, 1).Flag(false).Bits(16, Value("vps_reserved", 0xFFFF));
  ProfileTierLevel(p);
  p.Flag(false).Ue(15).Ue(2).Ue(0).Bits(6, 2).Ue(Value("layer_sets_minus1", 2)).Bits(6, 0b101110);
  p.Flag(true).Bits(32, 1).Bits(32, 50).Flag(true).Ue(3).Ue(Value("vps_hrds", 2)).Ue(0);
  Hrd(p, true);
  p.Ue(2).Flag(Value("cprms", 1));
  Hrd(p, Value("cprms", 1));
  return NalUnit(HEVC_NALU_VPS, Value("extension_data", 0) ? p.Flag(true).Bits(20, 0xA0005) : p.Flag(false));
}

void Packed::ScalingLists(BitPacker& p) const {
  for (int matrix = 0; matrix < 20; ++matrix) {
    if (matrix % 6 != 0) {
      p.Flag(false).Ue(matrix % 2);
      continue;
    }
    p.Flag(true);
    if (matrix >= 12) p.Se(Value("dc_coef", 100));
    // Coefficients wrap modulo 256: from the start value 8, -9 gives 255, then -128 gives 127 and
    // 126 gives 253. None becomes 0, which the syntax forbids.
    for (int i = 0; i < (matrix == 0 ? 16 : 64); ++i) p.Se(i == 0 ? Value("delta_coef", -9) : i % 2 ? -128 : 126);
  }
}

void Packed::Vui(BitPacker& p) const {
  p.Flag(true).Bits(8, 255).Bits(16, Value("sar_width", 8)).Bits(16, 9).Bits(2, 0b11);
  p.Flag(true).Bits(3, 1).Bits(2, 0b11).Bits(24, 0x091009).Flag(true).Ue(2).Ue(2);
  p.Flag(false).Flag(Value("field_seq", 0)).Flag(true).Flag(true).Ue(1).Ue(2).Ue(3).Ue(4);
  p.Flag(true).Bits(32, Value("units_in_tick", 1)).Bits(32, Value("time_scale", 50)).Flag(true).Ue(5).Flag(true);
  Hrd(p, true);
  p.Bits(4, 0b1101).Ue(4).Ue(2).Ue(1).Ue(14).Ue(13);
}

Bytes Packed::Sps() const {
  BitPacker p;
  p.Bits(4, 1).Bits(3, 1).Flag(false);
  ProfileTierLevel(p);
  p.Ue(Value("sps_id", 2)).Ue(Value("chroma_format", 1)).Ue(Value("width", 256)).Ue(128);
  // Cropping counts in units of two luma samples in 4:2:0: 256 - 2 * (1 + 7) = 240 wide and 128 -
  // 2 * (0 + 4) = 120 high.
  p.Flag(true).Ue(Value("crop_left", 1)).Ue(7).Ue(0).Ue(Value("crop_bottom", 4)).Ue(0).Ue(2).Ue(0);
  p.Flag(changes.contains("lower_buffering"));
  if (changes.contains("lower_buffering")) p.Ue(changes.at("lower_buffering")).Ue(2).Ue(Value("lower_latency", 0));
  p.Ue(Value("buffering", 15)).Ue(2).Ue(0);
  p.Ue(Value("min_cb", 0)).Ue(Value("diff_cb", 2)).Ue(Value("min_tb", 0)).Ue(3).Ue(1).Ue(2).Bits(2, 0b11);
  ScalingLists(p);
  p.Bits(3, 0b111).Bits(8, 0x76).Ue(0).Ue(1).Flag(true);

  // -1, -3 and +2, all used; then, predicted from it, -1 and -2 used and -4 kept.
  p.Ue(Value("short_term_sets", 2)).Ue(Value("negative_pics", 2)).Ue(1);
  p.Ue(Value("delta_poc", 0)).Flag(true).Ue(1).Flag(true).Ue(1).Flag(true);
  // The delta is -1, and the six bits run over the first set's -1, -3 and +2 and then the delta
  // itself: 1 uses -2, 01 keeps -4 unused, 00 drops +1, and 1 uses -1.
  p.Flag(true).Flag(true).Ue(Value("abs_delta_rps", 0)).Bits(6, 0b101001);
  p.Flag(true).Ue(Value("long_term_in_sps", 3)).Bits(5, 5 << 1 | 1).Bits(5, 6 << 1).Bits(5, 7 << 1 | 1);

  p.Bits(2, 0b11).Flag(Value("vui", 1));
  if (Value("vui", 1)) Vui(p);
  p.Flag(true).Bits(4, Value("sps_extensions", 0b1001)).Bits(4, Value("extension_data", 0)).Bits(9, 0b101010101);
  p.Bits(2, 0b11).Ue(Value("palette_size", 4)).Ue(2).Flag(true).Ue(Value("sps_palette_minus1", 1));
  // Two palette entries take 2 * 8 luma bits and 2 * 2 * 10 chroma bits, following the bit depths
  // of 8 and 10 above.
  p.Bits(16, 0x1122).Bits(40, 0x123456789A).Bits(2, 2).Flag(true);
  return NalUnit(HEVC_NALU_SPS, p.Bits(Value("extension_data", 0) * 4, 1));
}

Bytes Packed::Pps() const {
  BitPacker p;
  p.Ue(Value("pps_id", 3)).Ue(2).Bits(2, 0b11).Bits(3, 2).Bits(2, 0b11).Ue(1).Ue(0).Se(Value("init_qp", -5));
  p.Bits(3, 0b111).Ue(1).Se(-12).Se(12).Bits(4, 0b1111).Bits(2, 0b10);
  // Of 8x4 coding tree blocks, the columns take 2, 3 and the remaining 3, and the rows 1 and the
  // remaining 3.
  p.Ue(Value("tile_columns_minus1", 2)).Ue(1).Flag(false).Ue(1).Ue(2).Ue(0).Flag(false);
  p.Bits(4, 0b1110).Se(Value("beta", -6)).Se(6).Flag(true);
  ScalingLists(p);
  p.Flag(true).Ue(1).Bits(2, 0b11).Bits(4, Value("pps_extensions", 0b1001)).Bits(4, Value("extension_data", 0));
  p.Ue(1).Flag(false).Flag(true).Ue(1).Ue(Value("offset_list_minus1", 1)).Se(1).Se(-2).Se(3).Se(-4).Ue(0).Ue(0);
  p.Flag(Value("curr_pic_ref", 1)).Bits(2, 0b11).Se(5).Se(4).Se(3).Flag(true).Ue(Value("pps_palette", 2));
  p.Flag(false).Ue(Value("palette_depth", 0)).Ue(2).Bits(16, 0x3344).Bits(40, 0xFEDCBA9876);
  return NalUnit(HEVC_NALU_PPS, p.Bits(Value("extension_data", 0) * 4, 1));
}

Bytes Packed::PrefixSei() const {
  BitPacker active;
  active.Bits(4, Value("active_vps", 1)).Bits(2, 0b10).Ue(Value("sps_ids_minus1", 0));
  for (int64_t i = 0; i <= Value("sps_ids_minus1", 0); ++i) active.Ue(2);
  BitPacker period;
  period.Ue(Value("period_sps", 2)).Flag(true).Bits(8, 3);
  // Two schedules each for NAL and VCL, with four 16-bit values apiece: 2 * 2 * 4 = 16.
  for (int i = 0; i < 16; ++i) period.Bits(16, 1000 + i);
  BitPacker timing;
  // The widths of 8, 9 and 7 bits must match the lengths in Hrd, which are stored there less one
  // as 7, 8 and 6.
  timing.Bits(4, Value("pic_struct", 12)).Bits(3, 0b010).Bits(8, 4).Bits(9, 300).Bits(7, 99);
  timing.Ue(Value("decoding_units_minus1", 2)).Flag(false).Ue(1).Bits(6, 33).Ue(2).Bits(6, 34).Ue(3);
  return SeiUnit({{kHevcSeiActiveParameterSets, active.Ue(0).Trailing().bytes()},
                  {kHevcSeiBufferingPeriod, period.Flag(true).Trailing().bytes()},
                  {kHevcSeiPicTiming, timing.Trailing().bytes()}});
}

/// Entry points, a header extension, and something for the slice data.
Bytes Packed::EndSlice(uint8_t type, BitPacker p, uint8_t temporal_id) const {
  // offset_len is stored less one, so 31 means 32-bit offsets. The offsets are too: 0xFFFFFFFE
  // stands for 4294967295, the largest that fits 32 bits.
  p.Ue(Value("entry_points", 2)).Ue(Value("offset_len", 31)).Bits(32, 1).Bits(32, 0xFFFFFFFE);
  p.Ue(Value("slice_extension", 2)).Bits(16, 0xAB00).Flag(Value("closing_bit", 1)).Align().Ones(32);
  return NalUnit(type, p, static_cast<uint8_t>(Value("layer", 0)), temporal_id);
}

Bytes Packed::Slice() const {
  BitPacker p;
  p.Flag(true).Ue(Value("slice_pps", 3)).Bits(2, 0).Ue(HEVC_SLICE_B).Flag(true).Bits(4, 4).Flag(true).Bits(1, 1);
  p.Ue(Value("long_term_sps", 1)).Ue(Value("long_term_pics", 3)).Bits(2, 2).Flag(true).Ue(1);
  p.Bits(4, 9).Flag(true).Flag(true).Ue(2).Bits(4, 10).Flag(false).Flag(false).Bits(4, 11).Flag(true).Flag(true).Ue(1);
  for (int64_t i = 3; i < std::min<int64_t>(Value("long_term_pics", 3), 32); ++i) p.Bits(6, 0);
  p.Bits(3, 0b101).Flag(true).Ue(Value("l0_minus1", 2)).Ue(1);
  // Six pictures can be listed, two short-term, three of the long-term ones and the current
  // picture, so an entry takes Ceil(Log2(6)) = 3 bits.
  p.Flag(true).Bits(3, Value("list_entry", 4)).Bits(3, 0).Bits(3, 2).Flag(true).Bits(3, 1).Bits(3, 3);
  p.Bits(2, 0b11).Flag(false).Ue(Value("collocated", 1));
  p.Ue(6).Se(-1).Bits(3, 0b101).Bits(3, 0b011).Se(1).Se(-2).Se(3).Se(4).Se(5).Se(6).Se(7).Se(8).Se(-1).Se(-2).Se(-3).Se(
      -4);
  p.Bits(2, 0b01).Bits(2, 0b10).Se(9).Se(10).Se(11).Se(12).Se(13).Se(14);
  p.Ue(2).Flag(true).Se(-3).Se(1).Se(-1).Se(2).Se(-2).Se(3).Flag(true).Bits(2, 0b10).Se(4).Se(-4).Flag(false);
  return EndSlice(HEVC_NALU_TRAIL_R, p);
}

Bytes Packed::DependentSlice() const {
  // 32 coding tree blocks need five address bits, and 31 is the last block. A dependent slice
  // takes its other fields from the slice before it.
  return EndSlice(HEVC_NALU_TRAIL_R, BitPacker().Flag(false).Ue(3).Flag(true).Bits(5, Value("address", 31)));
}

Bytes Packed::PredictingSlice() const {
  BitPacker p;
  p.Flag(true).Ue(3).Bits(2, 0).Ue(HEVC_SLICE_P).Flag(false).Bits(4, 6).Flag(false);
  // The slice's own set has index 2, after the SPS's two, so delta_idx 1 refers to set 2 - (1 + 1)
  // = 0. The delta of +2 turns its -1, -3 and +2 into +1, -1 and +4, and adds +2 itself.
  p.Flag(true).Ue(Value("delta_idx", 1)).Flag(false).Ue(1).Bits(4, 0b1111).Ue(0).Ue(0);
  p.Bits(3, 0b100).Flag(false).Flag(false).Flag(false).Ue(1).Ue(0).Se(0).Bits(4, 0).Ue(0).Flag(false);
  return EndSlice(HEVC_NALU_TRAIL_R, p.Ones(6).Flag(false).Bits(2, 0b11));
}

Bytes Packed::IntraSlice(uint8_t type, uint32_t poc_lsb, uint8_t temporal_id) const {
  const hevc_nalu nalu{.nal_unit_type = type};
  BitPacker p;
  p.Flag(true).Bits(nalu.IsIrap(), 0).Ue(3).Bits(2, 0).Ue(HEVC_SLICE_I).Flag(true);
  if (!nalu.IsIdr()) p.Bits(4, poc_lsb).Bits(2, 0).Ue(0).Ue(0).Ue(0).Ue(0).Flag(false);
  return EndSlice(type, p.Bits(2, 0).Ones(6).Bits(2, 0).Flag(true), temporal_id);
}

hevc_headers Packed::Store() const {
  hevc_headers store;
  // Each set refers to the one before it by id, so the order matters. A failed read marks the test
  // as failed, but the store is still returned.
  for (const Bytes& unit : {Vps(), Sps(), Pps()}) EXPECT_EQ(ReadUnit(unit, store), kOk);
  return store;
}

}  // namespace bitstream
