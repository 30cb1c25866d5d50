/*
 * Parses the two NAL units that carry an SVC header extension. Both read the header byte first and
 * then share ParseSvcNalHeaderExtension; the slice extension goes on into an embedded
 * H264HdrSlice, whose private steps it calls directly. What it read from the extension, idr_flag
 * above all, steers how that slice is read.
 */
#include "spl/h264/slice_extension.h"

#include "spl/h264/annex_b.h"

namespace SPL_H264 {

// Reads 23 bits, which with the flag in front of them fill three bytes. The caller must have
// consumed that flag.
void ParseSvcNalHeaderExtension(SPL::BitstreamReader& reader, H264SvcNalHeader& target) {
  target.idr_flag = reader.ReadBit();
  target.priority_id = reader.ReadBits(6);
  target.no_inter_layer_pred_flag = reader.ReadBit();
  target.dependency_id = reader.ReadBits(3);
  target.quality_id = reader.ReadBits(4);
  target.temporal_id = reader.ReadBits(3);
  target.use_ref_base_pic_flag = reader.ReadBit();
  target.discardable_flag = reader.ReadBit();
  target.output_flag = reader.ReadBit();
  target.reserved_three_2bits = reader.ReadBits(2);
}

bool H264HdrNalPrev::Parse(const uint8_t* data, uint32_t size) { return ParseUnit(*this, kNalPrefix, data, size); }

bool H264HdrNalPrev::ParseNal(const uint8_t* nal, uint32_t size) {
  if (!ParseHeaderByte(nal, size, kNalPrefix)) return false;
  SPL::BitstreamReader reader = RbspReader(nal + 1, size - 1);
  reader.SkipBits(1);  // svc_extension_flag
  ParseSvcNalHeaderExtension(reader, *this);
  return SetValid();
}

bool H264HdrSliceExt::Parse(const uint8_t* data, uint32_t size, const H264HdrSeqParSet* sps,
                            const H264HdrPictParSet* pps) {
  return ParseUnit(*this, kNalSliceExtension, data, size, sps, pps);
}

bool H264HdrSliceExt::ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet* sps,
                               const H264HdrPictParSet* pps) {
  if (!ParseHeaderByte(nal, size, kNalSliceExtension)) return false;
  SPL::BitstreamReader reader = RbspReader(nal + 1, size - 1);
  svc_extension_flag = reader.ReadBit();
  // With the flag at 0 the bits that follow have another layout, so nothing more is read.
  if (!svc_extension_flag) return false;
  ParseSvcNalHeaderExtension(reader, *this);
  ParseSliceHeader(reader, sps, pps);
  return SetValid();
}

void H264HdrSliceExt::ParseSliceHeader(SPL::BitstreamReader& reader, const H264HdrSeqParSet* sps,
                                       const H264HdrPictParSet* pps) {
  // Must precede ParsePictureIdentity, which reads idr_pic_id only if the slice's own
  // nal_unit_type says IDR.
  slice.nal_unit_type = idr_flag ? kNalIdrSlice : kNalUnspecified;
  slice.ParseOpening(reader);
  // The fields behind the opening cannot be located without both sets, as their widths come from
  // the SPS.
  if (sps && pps) slice.ParsePictureIdentity(reader, *sps, *pps);
  slice.SetValid();
}

}  // namespace SPL_H264
