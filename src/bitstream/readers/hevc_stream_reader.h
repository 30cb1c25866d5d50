// Cuts an H.265 elementary stream, in Annex B form or behind lengths, into access units, and tells what each holds.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/hevc/codec_config.h"
#include "bitstream/readers/nal_stream_reader.h"

namespace bitstream {

inline constexpr uint32_t SR_EVENT_HEVC_VPS = 768;
inline constexpr uint32_t SR_EVENT_HEVC_SPS = 769;
inline constexpr uint32_t SR_EVENT_HEVC_PPS = 770;
inline constexpr uint32_t SR_EVENT_HEVC_PREFIX_SEI = 771;
inline constexpr uint32_t SR_EVENT_HEVC_SUFFIX_SEI = 772;
inline constexpr uint32_t SR_EVENT_HEVC_SLICE = 773;

/// Pairs during an event: the headers store, the unit's NAL records (an array of `hevc_nalu`), the active sets.
inline constexpr uint32_t SR_PARAM_HEVC_HEADERS = 12289;
inline constexpr uint32_t SR_PARAM_HEVC_NAL_UNITS = 12290;
inline constexpr uint32_t SR_PARAM_HEVC_ACTIVE_VPS = 12291;
inline constexpr uint32_t SR_PARAM_HEVC_ACTIVE_SPS = 12292;
inline constexpr uint32_t SR_PARAM_HEVC_ACTIVE_PPS = 12293;
inline constexpr uint32_t SR_PARAM_HEVC_VPS_BYTES = 12294;
inline constexpr uint32_t SR_PARAM_HEVC_SPS_BYTES = 12295;
inline constexpr uint32_t SR_PARAM_HEVC_PPS_BYTES = 12296;
/// I32: kept and given back.
inline constexpr uint32_t SR_PARAM_HEVC_RESERVED_0100 = 0x20010100;

class HevcStreamReader final : public NalStreamReader<hevc_nalu> {
 public:
  explicit HevcStreamReader(const Client& client);

  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 private:
  static constexpr uint32_t kNoVps = HEVC_VIDEO_PARAMETER_SET_COUNT;
  static constexpr uint32_t kNoSps = HEVC_SEQ_PARAMETER_SET_COUNT;
  static constexpr uint32_t kNoPps = HEVC_PIC_PARAMETER_SET_COUNT;

  int32_t ParseNalUnit(std::span<const uint8_t> unit, uint32_t prefix_length) override;
  Result ReadHeader(std::span<const uint8_t> unit) override;
  hevc_nalu& current_record() override { return headers_.active.nalu; }
  void Finish() override;
  void ForgetPicture() override;
  Result InsertHeaders() override;
  Result CollectCsd(size_t unit_size) override;
  uint8_t& config_length_size_minus1() override { return config_.record.lengthSizeMinusOne; }
  void OnConfiguration(bool parsed) override;

  int32_t ParseParameterSet(std::span<const uint8_t> unit);
  int32_t ParseSei();
  int32_t ParseSlice();
  void Deliver(size_t unit_size);
  /// Takes the sets that the store has active.
  void TakeActiveSets();

  hevc_vps* active_vps() const { return FindParameterSet(headers_.vps_array, active_vps_id_); }
  hevc_sps* active_sps() const { return FindParameterSet(headers_.sps_array, active_sps_id_); }
  hevc_pps* active_pps() const { return FindParameterSet(headers_.pps_array, active_pps_id_); }

  CodecConfigHevc config_;
  hevc_headers& headers_ = config_.headers;
  BitstreamContext context_{};  ///< Behind the header of the NAL unit being parsed.
  uint32_t active_vps_id_ = kNoVps;
  uint32_t active_sps_id_ = kNoSps;
  uint32_t active_pps_id_ = kNoPps;
  PictureInfo picture_;
  bool order_known_ = false;
  std::vector<uint8_t> csd_;
  uint32_t format_triggers_ = 0;  ///< Kept only.
  uint32_t reserved_0100_ = 0;    ///< Kept only.
};

}  // namespace bitstream
