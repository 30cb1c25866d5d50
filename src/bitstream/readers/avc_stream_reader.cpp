/*
 * Turns a run of H.264 NAL units into access units with a picture type, output order, timing and
 * format. `ReadHeader` must run first for each unit: it leaves the bit position in `context_` and
 * the header in `headers_.active.nalu`, from which `ParseNalUnit` goes on. Slices fill `picture_`;
 * a unit that starts a new access unit, or a slice of another picture, makes `Finish` deliver what
 * was collected before the new data touches the shared headers. State for the picture to come
 * waits in `next_order_` and `next_aux_times_` until `OnNextUnit` moves it over.
 */
#include "bitstream/readers/avc_stream_reader.h"

#include <algorithm>
#include <utility>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/nal_framing.h"
#include "logging/log.h"

namespace bitstream {
namespace {

constexpr uint32_t kMaxPicStruct = 8;

/// Types that begin a new access unit after the last slice of a picture (H.264 7.4.1.2.3).
bool StartsAccessUnit(uint8_t type) {
  // Slices are not listed, because a slice may just continue the picture. `ParseSlice` settles
  // that case by comparing slice headers.
  switch (type) {
    case AVC_NALU_SEI:
    case AVC_NALU_SPS:
    case AVC_NALU_PPS:
    case AVC_NALU_AUD:
    case AVC_NALU_PREFIX:
    case AVC_NALU_SUBSET_SPS:
    case AVC_NALU_DEPTH_PARAMETER_SET:
    case AVC_NALU_RESERVED_17:
    case AVC_NALU_RESERVED_18:
      return true;
    default:
      return false;
  }
}

bool IsIntra(uint32_t slice_type) { return slice_type == AVC_SLICE_I || slice_type == AVC_SLICE_SI; }

// SI and any unlisted value count as I. `ParseSlice` takes the largest type over a picture's
// slices, so the order of the `PictureType` enumerators matters.
PictureType TypeOf(uint32_t slice_type) {
  switch (slice_type) {
    case AVC_SLICE_P:
    case AVC_SLICE_SP:
      return PictureType::kP;
    case AVC_SLICE_B:
      return PictureType::kB;
    default:
      return PictureType::kI;
  }
}

/// Whether the slice begins a new primary coded picture (H.264 7.4.1.2.4).
bool IsNewPicture(const avc_slice_header& stored, const avc_slice_header& slice, const avc_sps& sps) {
  // Without two valid headers there is nothing to compare, and the slice stays with the current
  // picture.
  if (!stored.valid || !slice.valid) return false;
  // The bottom flag counts only between fields, and `idr_pic_id` only between IDR slices. For
  // `nal_ref_idc` only zero against nonzero matters: 2 and 3 can share a picture, 0 and 1 cannot.
  const bool differ = stored.pic_parameter_set_id != slice.pic_parameter_set_id ||
                      stored.frame_num != slice.frame_num || stored.field_pic_flag != slice.field_pic_flag ||
                      (stored.field_pic_flag && stored.bottom_field_flag != slice.bottom_field_flag) ||
                      ((stored.nal_ref_idc == 0) != (slice.nal_ref_idc == 0)) ||
                      stored.IdrPicFlag != slice.IdrPicFlag ||
                      (slice.IdrPicFlag && stored.idr_pic_id != slice.idr_pic_id);
  if (differ) return true;
  if (sps.pic_order_cnt_type == 0) {
    return stored.pic_order_cnt_lsb != slice.pic_order_cnt_lsb ||
           stored.delta_pic_order_cnt_bottom != slice.delta_pic_order_cnt_bottom;
  }
  // Order count type 2 sends no values of its own, so for it the comparison above has already
  // decided.
  return sps.pic_order_cnt_type == 1 && (stored.delta_pic_order_cnt[0] != slice.delta_pic_order_cnt[0] ||
                                         stored.delta_pic_order_cnt[1] != slice.delta_pic_order_cnt[1]);
}

// `Deliver` compares this with the format last presented, so a field added here also becomes a
// reason to report a format change.
VideoFormatInfo FormatOf(const avc_sps& sps) {
  const avc_vui& vui = sps.vui_parameters;
  return {.width = sps.display_width,
          .height = sps.display_height,
          .aspect_num = sps.aspect_ratio_num,
          .aspect_den = sps.aspect_ratio_den,
          .rate_num = sps.frame_rate_num,
          .rate_den = sps.frame_rate_den,
          .luma_depth = sps.BitDepthY,
          .chroma_depth = sps.BitDepthC,
          .chroma_format = sps.chroma_format_idc,
          .video_format = vui.video_format,
          .full_range = vui.video_full_range_flag,
          .primaries = vui.colour_primaries,
          .transfer = vui.transfer_characteristics,
          .matrix = vui.matrix_coefficients};
}

// Used for counting HRD bits only. Filler data belongs here because the VCL conformance point of
// H.264 Annex C counts it along with the slices.
bool IsVcl(uint8_t type) { return (type >= AVC_NALU_SLICE && type <= AVC_NALU_IDR) || type == AVC_NALU_FILLER; }

}  // namespace

AvcStreamReader::AvcStreamReader(const Client& client)
    : NalStreamReader(client, {log_sources::kAvcStreamReader, FORMAT_AVC, FORMAT_AVC_RAW, kMaxPicStruct, false},
                      {.client_units = true, .refusal = Traits::Refusal::kNonZero}, config_),
      index_(FORMAT_AVC, client.no_time),
      delivered_aux_time_(client.no_time) {
  config_.record.lengthSizeMinusOne = kBuiltLengthSizeMinusOne;
}

// The context is a member because the parsers called from `ParseNalUnit` continue from where the
// header ended.
Result AvcStreamReader::ReadHeader(std::span<const uint8_t> unit) {
  context_ = ReadContext(unit);
  return nal_unit_OP_READ(context_, &headers_.active.nalu);
}

int32_t AvcStreamReader::ParseNalUnit(std::span<const uint8_t> unit, uint32_t) {
  const uint8_t type = headers_.active.nalu.nal_unit_type;
  // This comes before any parsing: reading an SEI or a parameter set overwrites `headers_`, which
  // the finished picture still needs for its delivery.
  if (StartsAccessUnit(type)) Finish();
  // `Finish` has run by now, so a picture that already had a slice is delivered before the
  // restart.
  if (type == AVC_NALU_AUD && fix(BITSTREAM_FIX_AUD_RESTART)) RestartUnit();
  if (type == 0 || type > AVC_NALU_SLICE_EXTENSION) return SR_RESULT_SKIP_PACKET;

  switch (type) {
    case AVC_NALU_SLICE:
    case AVC_NALU_IDR:
      return ParseSlice(unit);
    case AVC_NALU_SEI: {
      // The active SEI is freed first, since the read below fills the same object again.
      avc_sei_free(&headers_.active.sei);
      const Result result =
          avc_sei_read(context_, &headers_.active.nalu, headers_.sps_array, headers_.active.sps, &headers_.active.sei);
      // A warning does not stop the unit: what could be read is still announced by the event.
      if (IsFailure(result) && !IsWarning(result)) return static_cast<int32_t>(result);
      return RaiseSyntaxEvent(SR_EVENT_AVC_SEI);
    }
    case AVC_NALU_SPS:
    case AVC_NALU_PPS:
      return ParseParameterSet(unit);
    case AVC_NALU_AUD:
      return static_cast<int32_t>(avc_aud_read(context_, &headers_.active.aud));
    case AVC_NALU_END_OF_SEQUENCE:
    case AVC_NALU_END_OF_STREAM:
      // With no records collected there is no unit that the end marker could close, so it is
      // skipped.
      return records().empty() ? SR_RESULT_SKIP_PACKET : 0;
    case AVC_NALU_FILLER:
      return records().empty() || fix(BITSTREAM_FIX_DROP_FILLER) ? SR_RESULT_SKIP_PACKET : 0;
    // These types are skipped themselves, yet they have already closed the access unit through
    // `StartsAccessUnit`.
    case AVC_NALU_DEPTH_PARAMETER_SET:
    case AVC_NALU_RESERVED_17:
    case AVC_NALU_RESERVED_18:
      return SR_RESULT_SKIP_PACKET;
    default:
      return 0;
  }
}

// Stores a parameter set and raises its event. The event is also raised for a repeated set, whose
// parsing is skipped.
int32_t AvcStreamReader::ParseParameterSet(std::span<const uint8_t> unit) {
  const avc_nalu& nalu = headers_.active.nalu;
  uint32_t event = SR_EVENT_AVC_SPS;
  if (nalu.nal_unit_type == AVC_NALU_SPS) {
    const avc_sps* stored = FindParameterSet(headers_.sps_array, nalu.seq_parameter_set_id);
    // A set with the same bytes as the stored one is not read again, so the stored object stays as
    // it is. Streams often repeat their sets before each key picture.
    if (!stored || !SameBytes(stored->raw, unit)) {
      if (const Result result = avc_sps_read(context_, nalu, headers_)) return static_cast<int32_t>(result);
    }
    // The first set seen serves as the active one until a slice names its own; `ParseSlice` then
    // overwrites both the pointer and the id. The id is checked separately because `ForgetPicture`
    // clears it but leaves the pointer.
    if (!headers_.active.sps) headers_.active.sps = headers_.sps_array[nalu.seq_parameter_set_id].get();
    if (active_sps_id_ == kNoSps) active_sps_id_ = nalu.seq_parameter_set_id;
  } else {
    event = SR_EVENT_AVC_PPS;
    const avc_pps* stored = FindParameterSet(headers_.pps_array, nalu.pic_parameter_set_id);
    if (!stored || !SameBytes(stored->raw, unit)) {
      const Result result = avc_pps_read(context_, nalu, headers_.sps_array, headers_.pps_array);
      if (result != kOk) return static_cast<int32_t>(result);
    }
    if (!headers_.active.pps) headers_.active.pps = headers_.pps_array[nalu.pic_parameter_set_id].get();
    if (active_pps_id_ == kNoPps) active_pps_id_ = nalu.pic_parameter_set_id;
  }
  return RaiseParameterSetEvent(event);
}

int32_t AvcStreamReader::ParseSlice(std::span<const uint8_t>) {
  avc_nalu& nalu = headers_.active.nalu;
  // The header is read into `slice_`, not into the active slice, because the previous picture may
  // still have to be delivered with its own header.
  if (const Result result = avc_slice_header_read(context_, &nalu, headers_, &slice_)) {
    return static_cast<int32_t>(result);
  }
  avc_pps& pps = *headers_.pps_array[slice_.pic_parameter_set_id];
  avc_sps& sps = *headers_.sps_array[pps.seq_parameter_set_id];
  // This must come before the swap and the assignments below: `Deliver` reads the active slice and
  // looks up the active sets, which until here are those of the previous picture.
  if (has_slice() && IsNewPicture(headers_.active.slice, slice_, sps)) Finish();
  // Swapping instead of copying leaves the old header in `slice_` as storage for the next read.
  std::swap(headers_.active.slice, slice_);
  avc_slice_header& slice = headers_.active.slice;
  active_pps_id_ = slice.pic_parameter_set_id;
  active_sps_id_ = pps.seq_parameter_set_id;
  headers_.active.pps = &pps;
  headers_.active.sps = &sps;

  DecodePicOrderCnt(sps, slice);
  picture_.order = static_cast<uint32_t>(slice.PicOrderCnt);
  order_known_ = true;
  // The type and the flags build up over all slices of the picture, and `ForgetPicture` clears
  // them.
  picture_.type = std::max(picture_.type, TypeOf(slice.slice_type));
  if (nalu.nal_unit_type == AVC_NALU_IDR) {
    picture_.flags |= PIC_FLAG_IDR | PIC_FLAG_KEY;
  } else if (nalu.nal_ref_idc != 0 && IsIntra(slice.slice_type)) {
    picture_.flags |= PIC_FLAG_KEY;
  }
  if (nalu.nal_ref_idc != 0) picture_.flags |= PIC_FLAG_REFERENCE;

  return RaiseSliceEvent(SR_EVENT_AVC_SLICE);
}

// Computes the picture order count by the method that the SPS selects. It reads `order_` but
// writes only `next_order_`, so each slice of a picture starts from the same state and gets a
// consistent result. The sums use 64 bits and are narrowed at the end.
void AvcStreamReader::DecodePicOrderCnt(const avc_sps& sps, avc_slice_header& slice) {
  const bool idr = slice.IdrPicFlag;
  const bool reference = slice.nal_ref_idc != 0;
  const bool frame = !slice.field_pic_flag;
  const bool bottom = slice.bottom_field_flag;
  int64_t top_count = 0;
  int64_t bottom_count = 0;
  int64_t frame_num_offset = 0;
  OrderState next = order_;

  if (sps.pic_order_cnt_type == 0) {  // 8.2.1.1
    int64_t prev_msb = order_.prev_msb;
    int64_t prev_lsb = order_.prev_lsb;
    if (idr) {
      prev_msb = prev_lsb = 0;
    } else if (order_.prev_mmco5) {
      // After an operation 5 the previous picture counts as if its order had been restarted: the
      // high part is 0, and the low part is its remaining top field count, or 0 if it was a bottom
      // field.
      prev_msb = 0;
      prev_lsb = order_.prev_bottom_field ? 0 : order_.prev_top_field_order_cnt;
    }
    // The low part wraps at this value, for example at 16 when the SPS field is 0.
    const int64_t max_lsb = int64_t{1} << (sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
    const int64_t lsb = slice.pic_order_cnt_lsb;
    int64_t msb = prev_msb;
    // The low part wrapped forward. With a maximum of 16, a previous high part of 0 and a low part
    // going from 14 to 2, the drop of 12 is at least 8, so the high part becomes 16 and the count
    // 18.
    if (lsb < prev_lsb && prev_lsb - lsb >= max_lsb / 2) {
      msb = prev_msb + max_lsb;
    } else if (lsb > prev_lsb && lsb - prev_lsb > max_lsb / 2) {
      // The reverse case, a picture that is output before the last wrap. With a previous high part
      // of 16 and a low part going from 1 to 15, the rise of 14 exceeds 8, so the high part
      // returns to 0 and the count is 15.
      msb = prev_msb - max_lsb;
    }
    if (frame || !bottom) top_count = msb + lsb;
    if (frame) {
      // A frame sends the low part of its top field only, and the bottom field follows as a
      // difference. A bottom field on its own sends its own low part.
      bottom_count = top_count + slice.delta_pic_order_cnt_bottom;
    } else if (bottom) {
      bottom_count = msb + lsb;
    }
    slice.PicOrderCntMsb = static_cast<int32_t>(msb);
    // Only reference pictures move the base for the next prediction. After any other picture the
    // copied old values stay in force.
    if (reference) {
      next.prev_msb = static_cast<int32_t>(msb);
      next.prev_lsb = static_cast<int32_t>(lsb);
    }
  } else {  // 8.2.1.2 and 8.2.1.3
    const int64_t prev_offset = order_.prev_frame_num_offset;
    // A `frame_num` below the previous one means that it wrapped. With a `MaxFrameNum` of 16,
    // going from 15 to 0 raises the offset by 16, so the sum of both continues at 16.
    if (!idr) frame_num_offset = order_.prev_frame_num > slice.frame_num ? prev_offset + sps.MaxFrameNum : prev_offset;
    if (sps.pic_order_cnt_type == 1) {
      const uint32_t cycle = sps.num_ref_frames_in_pic_order_cnt_cycle;
      // An empty cycle gives 0, which also keeps the division by `cycle` below from being reached.
      int64_t abs_frame_num = cycle != 0 ? frame_num_offset + slice.frame_num : 0;
      if (!reference && abs_frame_num > 0) --abs_frame_num;
      int64_t expected = 0;
      if (abs_frame_num > 0) {
        const int64_t in_cycle = (abs_frame_num - 1) % cycle;
        // Whole cycles are added at once, then the offsets within the current one. With offsets 2
        // and 4, a cycle sum of 6 and an absolute frame number of 4, one whole cycle gives 6, and
        // both offsets bring it to 12.
        expected = (abs_frame_num - 1) / cycle * sps.ExpectedDeltaPerPicOrderCntCycle;
        for (int64_t i = 0; i <= in_cycle; ++i) expected += sps.offset_for_ref_frame[static_cast<size_t>(i)];
      }
      if (!reference) expected += sps.offset_for_non_ref_pic;
      slice.absFrameNum = static_cast<uint32_t>(abs_frame_num);
      if (frame) {
        top_count = expected + slice.delta_pic_order_cnt[0];
        bottom_count = top_count + sps.offset_for_top_to_bottom_field + slice.delta_pic_order_cnt[1];
      } else if (!bottom) {
        top_count = expected + slice.delta_pic_order_cnt[0];
      } else {
        // A field sends a single difference, so a bottom field also takes it from index 0.
        bottom_count = expected + sps.offset_for_top_to_bottom_field + slice.delta_pic_order_cnt[0];
      }
    } else {
      // Type 2 means that output order equals decoding order. With an offset of 0 and a
      // `frame_num` of 3, a reference picture gets 6 and a non-reference one 5, which puts it just
      // ahead of the reference picture with the same number.
      const int64_t temp = idr ? 0 : 2 * (frame_num_offset + slice.frame_num) - (reference ? 0 : 1);
      top_count = bottom_count = temp;
    }
  }

  slice.TopFieldOrderCnt = static_cast<int32_t>(top_count);
  slice.BottomFieldOrderCnt = static_cast<int32_t>(bottom_count);
  // A frame is ordered by whichever of its fields is output first, and a field by its own count.
  // The count of the absent field is left at 0 and must not take part.
  const int64_t count = frame ? std::min(top_count, bottom_count) : bottom ? bottom_count : top_count;
  slice.PicOrderCnt = static_cast<int32_t>(count);

  // What a memory_management_control_operation 5 leaves for the next picture (8.2.1).
  const bool mmco5 = slice.dec_ref_pic_marking.has_mmco5;
  next.prev_frame_num = mmco5 ? 0 : slice.frame_num;
  next.prev_frame_num_offset = mmco5 ? 0 : frame_num_offset;
  if (reference) {
    next.prev_mmco5 = mmco5;
    next.prev_bottom_field = !frame && bottom;
    // The top count is made relative to the picture's own count. A frame with top 21 and bottom 20
    // leaves 1 for the next picture to predict from.
    next.prev_top_field_order_cnt = static_cast<int32_t>(mmco5 ? top_count - count : top_count);
    if (mmco5) next.prev_msb = next.prev_lsb = 0;
  }
  // Held back until `OnNextUnit`, since further slices of this picture must still start from the
  // old `order_`.
  next_order_ = next;
}

void AvcStreamReader::Finish() {
  // Without a slice there is no picture yet, and the parameter sets and SEI collected so far stay
  // for the one that follows.
  if (!has_slice()) return;
  if (active_sps() && active_pps() && !bytestream().empty()) Deliver(bytestream().size());
  EndUnit();
}

// Completes the picture's description and presents it. A size of 0 stands for a configuration
// without a picture, as `OnConfiguration` passes it; the format is then announced with no data and
// no time.
void AvcStreamReader::Deliver(size_t unit_size) {
  avc_sps* sps = active_sps();
  if (!sps) return;
  // Works on a copy, so the adjustments below do not reach `picture_`.
  PictureInfo picture = picture_;
  ApplyTiming(picture, order_known_);
  picture.unit_size = static_cast<uint32_t>(unit_size);
  if (!order_known_) picture.order = SR_PICTURE_ORDER_UNKNOWN;
  delivered_aux_time_ = aux_times_[0].value_or(no_time());
  const avc_slice_header& slice = headers_.active.slice;
  // A mode that is already set takes precedence. Otherwise the SPS and the slice decide, and only
  // a coded field gets a parity flag from its slice.
  if (picture.field_mode == FieldMode::kNone) {
    if (sps->frame_mbs_only_flag) {
      picture.field_mode = FieldMode::kProgressive;
    } else if (slice.field_pic_flag) {
      picture.field_mode = FieldMode::kField;
      picture.flags |= slice.bottom_field_flag ? PIC_FLAG_BOTTOM_FIELD : PIC_FLAG_TOP_FIELD;
    } else {
      picture.field_mode = FieldMode::kInterlacedFrame;
    }
  }
  NoteUnitPosition();

  const VideoFormatInfo format = FormatOf(*sps);
  bool triggered = false;
  // `Changed` also records the set as announced, and `|=` evaluates it even when `triggered` is
  // already true. A short circuit here would leave the PPS unrecorded and trigger again on the
  // next unit.
  if (format_triggers_ & FORMAT_TRIGGER_SPS) triggered |= Changed(sps, announced_sps_, active_sps_id_);
  if (format_triggers_ & FORMAT_TRIGGER_PPS) triggered |= Changed(active_pps(), announced_pps_, active_pps_id_);
  // Macroblock-adaptive frames mix field and frame coding, so they are not reported as progressive.
  const bool may_pass = !sps->mb_adaptive_frame_field_flag && !slice.field_pic_flag;
  ApplyProgressiveOverride(progressive_override(), picture, may_pass);
  const bool format_changed = format != this->format() || triggered;
  // Copied before `Present`, because it is needed again afterwards to undo the effect of a
  // configuration.
  const PictureInfo previous = previous_picture();
  if (index_.enabled && unit_size != 0) {
    const bool changed =
        format_changed || picture.field_mode != previous.field_mode || FieldOrderChanged(previous, picture);
    index_.AddFrame(changed, format, picture, collected_time(), delivered_aux_time_);
  }
  // The codec data has to be ready before `Present` announces the new format. If collecting it
  // fails, the unit is not presented.
  if (format_changed && CollectCsd(unit_size) != kOk) return;

  // The size is tested first so that a configuration does not change the random access state. A
  // dropped unit still goes through `Present`, with an empty span.
  const bool dropped = unit_size == 0 || SkipBeforeRandomAccess(picture);
  const std::span<const uint8_t> unit = dropped ? std::span<const uint8_t>() : std::span(bytestream());
  if (unit_size == 0) {
    // A configuration alone has no time, and the first unit still announces its structure.
    Present(format, picture, unit, no_time(), may_pass, triggered);
    // A configuration is no picture, so the next real one is compared with the picture before it.
    KeepPreviousPicture(previous);
    return;
  }
  const int32_t answer = Present(format, picture, unit, collected_time(), may_pass, triggered);
  if (answer == 0 && hrd_mode_ != 0) VerifyHrd(*sps);
}

template <class Set, size_t kCount>
bool AvcStreamReader::Changed(const Set* set, std::array<std::vector<uint8_t>, kCount>& announced, uint32_t id) {
  // The bytes are remembered per id. A stream that alternates between two sets already announced
  // therefore triggers nothing, while new content under a known id does.
  if (!set || id >= kCount || announced[id] == set->raw) return false;
  announced[id] = set->raw;
  return true;
}

bool AvcStreamReader::SkipBeforeRandomAccess(const PictureInfo& picture) {
  if (!start_at_rap_ || started_) return false;
  if (picture.flags & PIC_FLAG_IDR) {
    started_ = true;
    return false;
  }
  if (picture.type == PictureType::kI) {
    if (first_intra_seen_) {
      started_ = true;
    } else {
      first_intra_seen_ = true;
      first_intra_order_ = static_cast<int32_t>(picture.order);
    }
    return false;
  }
  // Behind the first I picture, those that precede it in output order may refer to pictures before it.
  return !first_intra_seen_ || (order_known_ && static_cast<int32_t>(picture.order) < first_intra_order_);
}

// Feeds the verifier with one access unit: first the timing from its SEI records, then its size,
// which `AddPicture` takes together with the SPS.
void AvcStreamReader::VerifyHrd(const avc_sps& sps) {
  // Without a clock tick there is no time line to check the unit against (H.264 C.1), so it does not count.
  if (!sps.vui_parameters_present_flag || !sps.vui_parameters.timing_info_present_flag) return;
  std::array<double, kAvcHrdKinds> bits{};
  for (const avc_nalu& record : records()) {
    if (record.nal_unit_type == AVC_NALU_SEI) {
      if (record.buffering_period_present) {
        hrd_.SetBufferingPeriod(record.initial_cpb_removal_delay, record.initial_cpb_removal_delay_offset, &sps);
      }
      // Any picture timing times the unit; its delays are 0 when the SPS signals no HRD, which then has no schedule.
      if (record.pic_timing_present) hrd_.SetPicTiming(record.cpb_removal_delay, record.dpb_output_delay);
    }
    // The NAL count covers every record with its output prefix, the VCL count only slices and
    // filler without it. A slice of 1004 bytes with a 4-byte prefix adds 8032 bits to the first
    // and 8000 to the second.
    bits[kAvcNalHrd] += 8.0 * static_cast<double>(record.output_size);
    if (IsVcl(record.nal_unit_type)) {
      bits[kAvcVclHrd] += 8.0 * static_cast<double>(record.output_size -
                                                    OutputPrefixLength(static_cast<uint32_t>(record.prefix_length)));
    }
  }
  hrd_.AddPicture(sps, bits);
}

void AvcStreamReader::OnEndOfStream() {
  // The verifier is finished before the event, so a client that asks for the report on this event
  // finds the final result.
  if (hrd_mode_ != 0) hrd_.Finish();
  Raise(SR_EVENT_END_OF_STREAM);
}

void AvcStreamReader::ForgetPicture() {
  // The order state is left alone, because the next picture is still predicted from it.
  picture_ = {};
  order_known_ = false;
  active_sps_id_ = kNoSps;
  active_pps_id_ = kNoPps;
  avc_sei_free(&headers_.active.sei);
}

void AvcStreamReader::OnNextUnit() {
  // The one place where the order state advances, once per unit and not once per slice.
  order_ = next_order_;
  // The exchange empties the waiting values, so they apply to a single unit.
  aux_times_ = std::exchange(next_aux_times_, {});
}

Result AvcStreamReader::InsertHeaders() {
  const avc_nalu& nalu = headers_.active.nalu;
  const bool idr = nalu.nal_unit_type == AVC_NALU_IDR;
  const bool intra_reference = nalu.nal_unit_type >= AVC_NALU_SLICE && nalu.nal_unit_type <= AVC_NALU_PARTITION_C &&
                               nalu.nal_ref_idc != 0 && nalu.slice_type == AVC_SLICE_I;
  if (!idr && !intra_reference) return kOk;
  avc_sps* sps = active_sps();
  avc_pps* pps = active_pps();
  if (!sps || !pps) return kNotAvailable;

  // H.264 7.4.1.2.3: a delimiter comes first, and a PPS after the SPS that it refers to.
  const size_t front = !records().empty() && records().front().nal_unit_type == AVC_NALU_AUD ? 1 : 0;
  // An index equal to the number of records means that the set is not there.
  size_t sps_at = FindRecord([&](const avc_nalu& record) {
    return record.nal_unit_type == AVC_NALU_SPS && record.seq_parameter_set_id == active_sps_id_;
  });
  const auto insert = [&](const auto& set, size_t index, const char* what) {
    const Result result = EnqueueParameterSet(set, index);
    if (result != kOk) {
      QLOG_AT(logging::kError, 0, "", log_sources::kAvcStreamReader, "InsertHeaders",
              "EnqueNalUnit(&%s->nalu, %s->raw.buffer, %s->raw.size, ANNEXB_STARTCODE_LONG, true) failed\n", what, what,
              what);
    }
    return result;
  };
  if (sps_at == records().size()) {
    if (const Result result = insert(*sps, front, "sps")) return result;
    // The PPS is placed relative to the SPS, wherever that is. For a delimiter followed by an SEI,
    // the SPS goes to 1 and the PPS to 2, which pushes the SEI to 3.
    sps_at = front;
  }
  const size_t pps_at = FindRecord([&](const avc_nalu& record) {
    return record.nal_unit_type == AVC_NALU_PPS && record.pic_parameter_set_id == active_pps_id_;
  });
  if (pps_at == records().size()) return insert(*pps, sps_at + 1, "pps");
  return kOk;
}

Result AvcStreamReader::CollectCsd(size_t unit_size) {
  // Cleared ahead of the mode check, so data from an earlier mode or format does not linger.
  for (auto& buffer : csd_) buffer.clear();
  if (!GathersCsd(csd_mode())) return kOk;
  const Result result = CatchOutOfMemory([&] {
    // All stored sets are written, not just the active ones, since later pictures may refer to any
    // of them.
    for (const auto& sps : headers_.sps_array) {
      if (sps) AppendCsd(csd_[0], sps->raw);
    }
    std::vector<uint8_t>& pps_buffer = csd_mode() == CsdMode::kSeparate ? csd_[1] : csd_[0];
    for (const auto& pps : headers_.pps_array) {
      if (pps) AppendCsd(pps_buffer, pps->raw);
    }
    if (csd_mode() != CsdMode::kWithUnit) return kOk;
    if (unit_size != 0) {
      csd_[0].insert(csd_[0].end(), bytestream().begin(), bytestream().begin() + static_cast<ptrdiff_t>(unit_size));
      return kOk;
    }
    // A configuration alone ends its sequence, so that a decoder takes the sets at once.
    std::array<uint8_t, 1> end_of_sequence{};
    // This NAL unit has no payload, so its one header byte is all there is to write.
    BitstreamContext context = WriteContext(end_of_sequence);
    avc_nalu header{.nal_unit_type = AVC_NALU_END_OF_SEQUENCE};
    if (const Result written = nal_unit_OP_WRITE(context, &header)) return written;
    AppendCsd(csd_[0], end_of_sequence);
    return kOk;
  });
  if (result != kOk) {
    QLOG_AT(logging::kError, 0, "", log_sources::kAvcStreamReader, "CollectCsd",
            "append(m_csd_buffer_0, m_bytestream.data(), au_size) failed\n");
  }
  return result;
}

void AvcStreamReader::OnConfiguration(bool parsed) {
  // The ids must be taken over first, because `Deliver` finds its SPS through them and returns
  // early without one.
  active_sps_id_ = headers_.active.sps ? headers_.active.sps->seq_parameter_set_id : kNoSps;
  active_pps_id_ = headers_.active.pps ? headers_.active.pps->pic_parameter_set_id : kNoPps;
  if (parsed) Deliver(0);
}

Result AvcStreamReader::SetParamI32(uint32_t id, uint32_t value) {
  switch (id) {
    case SR_PARAM_FORMAT_CHANGE_TRIGGERS:
      return Keep(format_triggers_, value);
    case SR_PARAM_HRD_VERIFY:
      // The mode is kept twice: the verifier has its own copy, and `hrd_mode_` decides here
      // whether it is fed and queried.
      hrd_.mode = value;
      return Keep(hrd_mode_, value);
    case SR_PARAM_START_AT_RAP:
      return Keep(start_at_rap_, value != 0);
    case SR_PARAM_INPUT_LENGTH_PREFIXED:
      // The index must name the format that the input has, so it follows this switch before the
      // base class handles it.
      index_.format = value ? FORMAT_AVC_RAW : FORMAT_AVC;
      return NalStreamReader::SetParamI32(id, value);
    case SR_PARAM_INDEX_ENABLE:
      return Keep(index_.enabled, value != 0);
    default:
      return NalStreamReader::SetParamI32(id, value);
  }
}

Result AvcStreamReader::SetParamI64(uint32_t id, uint64_t value) {
  const auto slot = id == SR_PARAM_AUX_TIME ? 0 : id == SR_PARAM_AUX_TIME2 ? 1 : -1;
  if (slot < 0) return NalStreamReader::SetParamI64(id, value);
  // Only stored here. The next call of `OnChunk` ties the value to a chunk.
  pending_aux_times_[static_cast<size_t>(slot)] = static_cast<int64_t>(value);
  return kOk;
}

void AvcStreamReader::OnChunk(int64_t time) {
  // A chunk without a time gives its unit none to follow, so the values go to the unit being collected.
  constexpr size_t kMaxTimedChunks = 64;
  if (!pending_aux_times_[0] && !pending_aux_times_[1]) return;
  const AuxTimes values = std::exchange(pending_aux_times_, {});
  if (time == no_time()) {
    // Once the current unit has a slice, the values are kept for the unit after it. A slot that
    // was not set keeps what the target already had.
    AuxTimes& target = has_slice() ? next_aux_times_ : aux_times_;
    for (size_t i = 0; i < values.size(); ++i) target[i] = values[i] ? values[i] : target[i];
    return;
  }
  // Bounds the queue when chunks keep arriving without a matching tag; the oldest entry is given
  // up.
  if (timed_aux_times_.size() == kMaxTimedChunks) timed_aux_times_.pop_front();
  timed_aux_times_.emplace_back(time, values);
}

void AvcStreamReader::OnTag(int64_t time, bool next_unit) {
  // The splitter gives a chunk's time to the first start code that it completes; chunks that complete none drop out.
  while (!timed_aux_times_.empty() && timed_aux_times_.front().first != time) timed_aux_times_.pop_front();
  // If no queued chunk has this time, the loop has emptied the queue and the unit's values stay as
  // they are.
  if (timed_aux_times_.empty()) return;
  (next_unit ? next_aux_times_ : aux_times_) = timed_aux_times_.front().second;
  timed_aux_times_.pop_front();
}

Result AvcStreamReader::GetParamI32(uint32_t id, uint32_t& value) {
  const avc_sps* sps = active_sps();
  const bool verifying = hrd_mode_ != 0;
  switch (id) {
    case SR_PARAM_FORMAT_CHANGE_TRIGGERS:
      return Answer(value, format_triggers_);
    case SR_PARAM_HRD_CBR:
      // The bit rate mode falls back to 0 without an active SPS, while the DPB depth below is
      // reported as not available.
      return Answer(value, sps ? sps->cbr : 0);
    case SR_PARAM_HRD_VERIFY:
      return Answer(value, hrd_mode_);
    case SR_PARAM_HRD_VCL_VERDICT:
      // Verdicts and flags are answered only while verification is on, so a stale result is not
      // mistaken for a current one.
      return verifying ? Answer(value, hrd_.vcl_valid) : kNotAvailable;
    case SR_PARAM_HRD_VCL_FLAGS:
      return verifying ? Answer(value, hrd_.vcl_flags) : kNotAvailable;
    case SR_PARAM_HRD_NAL_VERDICT:
      return verifying ? Answer(value, hrd_.nal_valid) : kNotAvailable;
    case SR_PARAM_HRD_NAL_FLAGS:
      return verifying ? Answer(value, hrd_.nal_flags) : kNotAvailable;
    case SR_PARAM_DPB_DEPTH:
      return sps ? Answer(value, sps->max_num_ref_frames) : kNotAvailable;
    case SR_PARAM_START_AT_RAP:
      return Answer(value, start_at_rap_);
    case SR_PARAM_INDEX_ENABLE:
      return Answer(value, index_.enabled);
    default:
      return NalStreamReader::GetParamI32(id, value);
  }
}

Result AvcStreamReader::GetParamI64(uint32_t id, uint64_t& value) {
  switch (id) {
    case SR_PARAM_STREAM_BITRATE:
      return Answer(value, active_sps() ? active_sps()->bit_rate : 0);
    case SR_PARAM_UNIT_AUX_TIME:
      return Answer(value, delivered_aux_time_);
    default:
      return NalStreamReader::GetParamI64(id, value);
  }
}

Result AvcStreamReader::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  switch (id) {
    case SR_PARAM_HEADERS:
    case SR_PARAM_AVC_HEADERS:
      return AnswerObject(first, second, &headers_);
    case SR_PARAM_INDEX:
      // The client gets an untyped address, so the cast makes sure that it is the address of the
      // `index::Index` part.
      return AnswerObject(first, second, static_cast<const index::Index*>(&index_));
    case SR_PARAM_HRD_REPORT:
      return hrd_.report.empty() ? kNotAvailable : AnswerObject(first, second, hrd_.report.data(), hrd_.report.size());
    case SR_PARAM_ACTIVE_SPS:
    case SR_PARAM_AVC_ACTIVE_SPS:
      return AnswerObject(first, second, active_sps());
    case SR_PARAM_ACTIVE_PPS:
    case SR_PARAM_AVC_ACTIVE_PPS:
      return AnswerObject(first, second, active_pps());
    case SR_PARAM_AVC_NAL_UNITS:
      if (!active_sps() || !active_pps()) return kNotAvailable;
      // This points straight at the live records, so it holds only until the collected unit
      // changes.
      first = ToParam(records().data());
      return Answer(second, records().size());
    case SR_PARAM_AVC_SPS_BYTES:
      return active_sps() ? AnswerBytes(first, second, active_sps()->raw) : kNotAvailable;
    case SR_PARAM_AVC_PPS_BYTES:
      return active_pps() ? AnswerBytes(first, second, active_pps()->raw) : kNotAvailable;
    case SR_PARAM_CSD:
      // The first buffer holds different things in the two modes: sets plus unit here, the SPSs
      // alone in separate mode. Checking the mode keeps a client from taking one for the other.
      return csd_mode() == CsdMode::kWithUnit ? AnswerBytes(first, second, csd_[0]) : kNotAvailable;
    case SR_PARAM_CSD_SPS:
      return csd_mode() == CsdMode::kSeparate ? AnswerBytes(first, second, csd_[0]) : kNotAvailable;
    case SR_PARAM_CSD_PPS:
      return csd_mode() == CsdMode::kSeparate ? AnswerBytes(first, second, csd_[1]) : kNotAvailable;
    default:
      return NalStreamReader::GetParamPair(id, first, second);
  }
}

}  // namespace bitstream
