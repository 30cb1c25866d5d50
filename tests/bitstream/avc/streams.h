// AVC streams for tests: encoded by x264, or packed by hand where it cannot write the syntax.
#pragma once

#include <string>
#include <vector>

#include "bitstream/avc/headers.h"
#include "bitstream/support/trace_check.h"
#include "support/tools.h"

namespace bitstream {

/// ffmpeg's arguments for a short stream that fades in, so that weighted prediction has work.
inline std::string X264Arguments(const std::string& options, const std::string& parameters) {
  return "-f lavfi -i testsrc2=s=200x120:r=30000/1001:d=1,fade=in:0:20 -c:v libx264 " + options +
         " -x264-params threads=1:keyint=12:" + parameters;
}

/// The path of that stream in Annex B form.
inline std::string X264(const std::string& options, const std::string& parameters = "") {
  return test::Ffmpeg("avc.h264", X264Arguments(options, parameters));
}

inline test::Bytes NalUnit(uint8_t header, test::BitPacker payload) {
  return test::Join({{header}, test::Escape(payload.Trailing().bytes())});
}

/// A sequence parameter set of a profile below High, with interlace allowed and 4 bits of frame_num.
struct PackedSps {
  uint8_t profile = kAvcExtended;
  uint8_t constraints = 0;
  uint8_t level = 30;
  uint32_t id = 0;
  uint32_t references = 1;
  uint32_t width_in_mbs = 11;
  uint32_t crop = 0;  ///< Left and right.
  test::BitPacker (*vui)(test::BitPacker) = nullptr;

  test::Bytes Unit() const {
    test::BitPacker p;
    p.Bits(8, profile).Bits(8, constraints).Bits(8, level).Ue(id).Ue(0);
    p.Ue(1).Flag(false).Se(-1).Se(2).Ue(2).Se(3).Se(-4);  // Picture order of type 1.
    p.Ue(references).Flag(false).Ue(width_in_mbs - 1).Ue(8).Flag(false).Flag(true).Flag(true);
    p.Flag(true).Ue(crop).Ue(crop).Ue(0).Ue(0).Flag(vui);
    return NalUnit(0x67, vui ? vui(p) : p);
  }
};

/// A CAVLC picture parameter set with explicit weights for B slices; `groups` packs from num_slice_groups_minus1 on.
inline test::Bytes PackedPps(uint32_t id, uint32_t sps_id = 0, test::BitPacker (*groups)(test::BitPacker) = nullptr) {
  test::BitPacker p;
  p.Ue(id).Ue(sps_id).Flag(false).Flag(true);
  p = groups ? groups(p) : p.Ue(0);
  return NalUnit(0x68, p.Ue(0).Ue(1).Flag(false).Bits(2, 1).Se(0).Se(-3).Se(2).Flag(true).Flag(false).Flag(true));
}

/// Reads any NAL unit into the store, as a stream reader would.
inline Result ReadUnit(test::ByteSpan unit, avc_headers& store) {
  avc_headers::Active& active = store.active;
  BitstreamContext context = ReadContext(unit);
  if (const Result result = avc_parameter_set_read(context, store)) return result;
  switch (active.nalu.nal_unit_type) {
    case AVC_NALU_SLICE:
    case AVC_NALU_IDR:
      return avc_slice_header_read(context, &active.nalu, store, &active.slice);
    case AVC_NALU_SEI:
      avc_sei_free(&active.sei);
      return avc_sei_read(context, &active.nalu, store.sps_array, active.sps, &active.sei);
    case AVC_NALU_AUD:
      return avc_aud_read(context, &active.aud);
    default:
      return kOk;
  }
}

}  // namespace bitstream
