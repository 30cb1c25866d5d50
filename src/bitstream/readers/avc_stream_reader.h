// Cuts an H.264 elementary stream, in Annex B form or behind lengths, into access units, and tells what each holds.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "bitstream/avc/codec_config.h"
#include "bitstream/avc/hrd_verifier.h"
#include "bitstream/readers/nal_stream_reader.h"
#include "bitstream/readers/stream_index.h"

namespace bitstream {

inline constexpr uint32_t SR_EVENT_AVC_SPS = 512;
inline constexpr uint32_t SR_EVENT_AVC_PPS = 513;
inline constexpr uint32_t SR_EVENT_AVC_SLICE = 514;
inline constexpr uint32_t SR_EVENT_AVC_SEI = 515;

inline constexpr uint32_t SR_PARAM_HRD_VERIFY = 15;       ///< I32: the `AvcHrdVerifier` mode; 0 verifies nothing.
inline constexpr uint32_t SR_PARAM_HRD_VCL_VERDICT = 16;  ///< I32: an `HrdVerdict`, while verifying.
inline constexpr uint32_t SR_PARAM_HRD_VCL_FLAGS = 17;
inline constexpr uint32_t SR_PARAM_HRD_NAL_VERDICT = 18;
inline constexpr uint32_t SR_PARAM_HRD_NAL_FLAGS = 19;
inline constexpr uint32_t SR_PARAM_HRD_REPORT = 20;  ///< Pair: JSON text, once the stream ended.
/// Pairs during an event: the headers store, the unit's NAL records (an array of `avc_nalu`), the active sets.
inline constexpr uint32_t SR_PARAM_AVC_HEADERS = 8193;
inline constexpr uint32_t SR_PARAM_AVC_NAL_UNITS = 8194;
inline constexpr uint32_t SR_PARAM_AVC_ACTIVE_SPS = 8195;
inline constexpr uint32_t SR_PARAM_AVC_ACTIVE_PPS = 8196;
inline constexpr uint32_t SR_PARAM_AVC_SPS_BYTES = 8198;
inline constexpr uint32_t SR_PARAM_AVC_PPS_BYTES = 8199;

/// Bits of `SR_PARAM_FORMAT_CHANGE_TRIGGERS`: the format also changes with the bytes of the active SPS or PPS.
inline constexpr uint32_t FORMAT_TRIGGER_SPS = 0x2;
inline constexpr uint32_t FORMAT_TRIGGER_PPS = 0x4;

class AvcStreamReader final : public NalStreamReader<avc_nalu> {
 public:
  explicit AvcStreamReader(const Client& client);

  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result SetParamI64(uint32_t id, uint64_t value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 private:
  static constexpr uint32_t kNoSps = AVC_SEQ_PARAMETER_SET_COUNT;
  static constexpr uint32_t kNoPps = AVC_PIC_PARAMETER_SET_COUNT;

  /// The state that H.264 8.2.1 carries from one picture to the next.
  struct OrderState {
    int32_t prev_msb = 0;
    int32_t prev_lsb = 0;
    uint32_t prev_frame_num = 0;
    int64_t prev_frame_num_offset = 0;
    bool prev_mmco5 = false;
    bool prev_bottom_field = false;
    int32_t prev_top_field_order_cnt = 0;
  };

  int32_t ParseNalUnit(std::span<const uint8_t> unit, uint32_t prefix_length) override;
  Result ReadHeader(std::span<const uint8_t> unit) override;
  avc_nalu& current_record() override { return headers_.active.nalu; }
  void Finish() override;
  void OnEndOfStream() override;
  void ForgetPicture() override;
  void OnNextUnit() override;
  void OnChunk(int64_t time) override;
  void OnTag(int64_t time, bool next_unit) override;
  Result InsertHeaders() override;
  Result CollectCsd(size_t unit_size) override;
  uint8_t& config_length_size_minus1() override { return config_.record.lengthSizeMinusOne; }
  void OnConfiguration(bool parsed) override;

  int32_t ParseSlice(std::span<const uint8_t> unit);
  int32_t ParseParameterSet(std::span<const uint8_t> unit);
  /// Computes the slice's order counts by H.264 8.2.1, and what the next picture takes from this one.
  void DecodePicOrderCnt(const avc_sps& sps, avc_slice_header& slice);
  /// Raises the events of a unit of `unit_size` bytes, or of a configuration alone for 0.
  void Deliver(size_t unit_size);
  bool SkipBeforeRandomAccess(const PictureInfo& picture);
  void VerifyHrd(const avc_sps& sps);
  /// Whether the stored bytes of the active set differ from those last announced; notes them.
  template <class Set, size_t kCount>
  static bool Changed(const Set* set, std::array<std::vector<uint8_t>, kCount>& announced, uint32_t id);

  avc_sps* active_sps() const { return FindParameterSet(headers_.sps_array, active_sps_id_); }
  avc_pps* active_pps() const { return FindParameterSet(headers_.pps_array, active_pps_id_); }

  CodecConfigAvc config_;
  avc_headers& headers_ = config_.headers;
  BitstreamContext context_{};  ///< Behind the header of the NAL unit being parsed.
  avc_slice_header slice_{};    ///< The slice being read, before it becomes the stored one.
  uint32_t active_sps_id_ = kNoSps;
  uint32_t active_pps_id_ = kNoPps;
  PictureInfo picture_;
  bool order_known_ = false;
  OrderState order_;
  OrderState next_order_;  ///< Taken when the picture's unit ends.

  uint32_t format_triggers_ = 0;
  std::array<std::vector<uint8_t>, AVC_SEQ_PARAMETER_SET_COUNT> announced_sps_;
  std::array<std::vector<uint8_t>, AVC_PIC_PARAMETER_SET_COUNT> announced_pps_;
  std::array<std::vector<uint8_t>, 2> csd_;  ///< All, or the sequence parameter sets; the picture parameter sets.

  uint32_t hrd_mode_ = 0;
  AvcHrdVerifier hrd_;
  index::VideoIndex index_;

  bool start_at_rap_ = false;
  bool started_ = false;
  bool first_intra_seen_ = false;
  int32_t first_intra_order_ = 0;

  /// `SR_PARAM_AUX_TIME` and `SR_PARAM_AUX_TIME2`, for the unit being collected and the next one.
  using AuxTimes = std::array<std::optional<int64_t>, 2>;
  AuxTimes aux_times_;
  AuxTimes next_aux_times_;
  /// Set since the last chunk. They go with the next timed chunk to the unit that its time goes to: a unit is only
  /// parsed once the start code behind it has come.
  AuxTimes pending_aux_times_;
  std::deque<std::pair<int64_t, AuxTimes>> timed_aux_times_;
  int64_t delivered_aux_time_;
};

}  // namespace bitstream
