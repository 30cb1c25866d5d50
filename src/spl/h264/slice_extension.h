// The prefix NAL unit and the coded slice extension of scalable H.264 streams.
#pragma once

#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/h264/nal_unit.h"
#include "spl/h264/slice.h"

namespace SPL_H264 {

/// nal_unit_header_svc_extension (ISO/IEC 14496-10, G.7.3.1.1).
struct H264SvcNalHeader {
  uint8_t idr_flag = 0;
  uint8_t priority_id = 0;
  uint8_t no_inter_layer_pred_flag = 0;
  uint8_t dependency_id = 0;
  uint8_t quality_id = 0;
  uint8_t temporal_id = 0;
  uint8_t use_ref_base_pic_flag = 0;
  uint8_t discardable_flag = 0;
  uint8_t output_flag = 0;
  uint8_t reserved_three_2bits = 0;
};

void ParseSvcNalHeaderExtension(SPL::BitstreamReader& reader, H264SvcNalHeader& target);

/// The prefix NAL unit, which precedes a base-layer slice.
class H264HdrNalPrev : public H264HdrNU, public H264SvcNalHeader {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
  bool ParseNal(const uint8_t* nal, uint32_t size);
};

/// An SVC slice; those of MVC and 3D-AVC streams fail to parse.
class H264HdrSliceExt : public H264HdrNU, public H264SvcNalHeader {
 public:
  /// Always false; see the form with parameter sets.
  bool Parse(const uint8_t*, uint32_t) override { return false; }
  /// `sps` is that of a subset SPS. With null for either set, reading stops behind pic_parameter_set_id.
  bool Parse(const uint8_t* data, uint32_t size, const H264HdrSeqParSet* sps, const H264HdrPictParSet* pps);
  bool ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet* sps, const H264HdrPictParSet* pps);

  uint8_t svc_extension_flag = 0;
  H264HdrSlice slice;  ///< Its nal_unit_type is that of an IDR slice with `idr_flag`, else 0.

 private:
  void ParseSliceHeader(SPL::BitstreamReader& reader, const H264HdrSeqParSet* sps, const H264HdrPictParSet* pps);
};

}  // namespace SPL_H264
