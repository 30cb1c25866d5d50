// An H.264 SEI NAL unit: which messages it holds, and the content of those that are decoded.
// Twin of bitstream/avc/sei.h: that one has the whole syntax to print and write, this one what the demultiplexer needs.
#pragma once

#include <cstdint>
#include <vector>

#include "spl/frame/bit_reader.h"
#include "spl/h264/nal_unit.h"
#include "spl/h264/sei_payloads.h"
#include "spl/h264/sei_svc_payloads.h"
#include "spl/h264/sps.h"

namespace SPL_H264 {

/// payloadType (ISO/IEC 14496-10, D.1.1).
enum SeiPayloadType : uint32_t {
  kSeiBufferingPeriod = 0,
  kSeiPicTiming = 1,
  kSeiPanScanRect = 2,
  kSeiUserDataRegistered = 4,
  kSeiUserDataUnregistered = 5,
  kSeiRecoveryPoint = 6,
  kSeiSceneInfo = 9,
  kSeiScalabilityInfo = 24,
  kSeiSubPicScalableLayer = 25,
  kSeiLayerDependencyChange = 29,
  kSeiQualityLayerIntegrityCheck = 32,
  kSeiParallelDecodingInfo = 36,
  kSeiOperationPointsNotPresent = 43,
  kSeiLastRecordedType = 45,
};

/// A record keeps its content until the next message of its type: ask `HasPayloadType` before reading it.
class H264HdrSEI : public H264HdrNU {
 public:
  void Reset() override;

  /// Always false; see the form with an SPS.
  bool Parse(const uint8_t*, uint32_t) override { return false; }
  /// `sps` gives the field widths of buffering period and picture timing, which stay undecoded if it is not valid.
  bool Parse(const uint8_t* data, uint32_t size, const H264HdrSeqParSet& sps);
  bool ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps);
  /// Takes the bytes behind the NAL header. False when a message is cut off or none is of a recorded type.
  bool ParsePayloads(const uint8_t* rbsp, uint32_t size, const H264HdrSeqParSet& sps);

  /// Whether the last parse met such a message. Types above `kSeiLastRecordedType` are not recorded.
  bool HasPayloadType(uint32_t type) const { return (payload_types_ >> type % 64 & 1) != 0; }

  /// Copies `size` bytes without the 03 of each 00 00 03 that more bytes follow. Returns the bytes written.
  static uint32_t RemoveEmulationPrevention(const uint8_t* source, uint32_t size, uint8_t* target);
  /// The bytes before the first 0x80 that a start code follows or that lies within the last four; else `size`.
  static uint32_t GetRbspLength(const uint8_t* data, uint32_t size);

  H264PicTiming pic_timing;
  H264BufferingPeriod buffering_period;
  H264PanScanRect pan_scan_rect;
  H264UserDataRegistered user_data_registered;
  H264UserDataUnregistered user_data_unregistered;
  H264RecoveryPoint recovery_point;
  H264SceneInfo scene_info;
  H264ScalabilityInfo scalability_info;
  uint32_t sub_pic_scalable_layer_id = 0;
  H264LayerDependencyChange layer_dependency_change;
  H264QualityLayerIntegrityCheck quality_layer_integrity_check;
  uint32_t parallel_decoding_seq_parameter_set_id = 0;
  uint32_t num_operation_points_not_present = 0;

 private:
  void DecodePayload(uint64_t type, SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps);

  uint64_t payload_types_ = 0;
  std::vector<uint8_t> unescaped_;  ///< Only grows, so that a running stream does not allocate.
};

}  // namespace SPL_H264
