// Hand-packed H.264 NAL units.
#pragma once

#include "spl/h264/pps.h"
#include "spl/h264/sps.h"
#include "spl/support/nal_units.h"

namespace SPL_H264 {

using namespace test;

inline BitPacker SpsOpening(uint8_t profile = 66, uint32_t id = 0) {
  return BitPacker().Bits(8, profile).Bits(8, 0).Bits(8, 30).Ue(id);
}

/// From max_num_ref_frames to frame_cropping_flag: 320 samples wide, frames only.
inline BitPacker WithSize(BitPacker sps, uint32_t lines = 240) {
  return sps.Ue(1).Flag(0).Ue(19).Ue(lines / 16 - 1).Flag(1).Flag(1).Flag(0);
}

/// Up to the VUI flag; frame_num and pic_order_cnt_lsb have 4 bits.
inline BitPacker BeforeVui(BitPacker opening = SpsOpening(), uint32_t lines = 240) {
  return WithSize(opening.Ue(0).Ue(0).Ue(0), lines);
}

inline Bytes Sps(uint32_t id = 0, uint32_t lines = 240) {
  return NalUnit("67", BeforeVui(SpsOpening(66, id), lines).Flag(0));
}

/// One schedule; all three delays have 8 bits and time_offset 6.
inline BitPacker WithHrd(BitPacker bits) {
  return bits.Ue(0).Bits(4, 2).Bits(4, 0).Ue(99).Ue(5).Flag(1).Bits(5, 7).Bits(5, 7).Bits(5, 7).Bits(5, 6);
}

/// With timing, a NAL HRD and pic_struct.
inline Bytes TimedSps(uint32_t units_in_tick = 1, uint32_t time_scale = 50) {
  BitPacker bits = BeforeVui().Flag(1).Bits(4, 0).Flag(1).Bits(32, units_in_tick).Bits(32, time_scale).Flag(1);
  return NalUnit("67", WithHrd(bits.Flag(1)).Flag(0).Flag(0).Flag(1).Flag(0));
}

/// From the default reference counts on; chroma_qp_index_offset is -3.
inline BitPacker WithPpsTail(BitPacker pps) { return pps.Ue(0).Ue(0).Bits(3, 0).Se(0).Se(0).Se(-3).Bits(3, 0); }

inline BitPacker PpsBits(uint32_t id = 0, uint32_t sps_id = 0) {
  return WithPpsTail(BitPacker().Ue(id).Ue(sps_id).Bits(2, 0).Ue(0));
}

inline Bytes Pps(uint32_t id = 0, uint32_t sps_id = 0) { return NalUnit("68", PpsBits(id, sps_id)); }

inline Bytes IdrSlice(uint32_t pps_id = 0) {
  return NalUnit("65", BitPacker().Ue(0).Ue(7).Ue(pps_id).Bits(4, 0).Ue(0).Bits(4, 0));
}

inline Bytes PSlice(uint32_t order) {
  return NalUnit("41", BitPacker().Ue(0).Ue(5).Ue(0).Bits(4, 1).Bits(4, order).Flag(0));
}

inline Bytes Delimiter() { return Hex("00 00 00 01 09 F0"); }

inline Bytes Sei(uint8_t type, BitPacker payload) {
  return NalUnit("06", BitPacker().Bits(8, type).Sized(8, payload.Align().bytes()));
}

template <class Header>
Header Parsed(const Bytes& unit) {
  Header header;
  EXPECT_TRUE(Parses(header, unit));
  return header;
}

}  // namespace SPL_H264
