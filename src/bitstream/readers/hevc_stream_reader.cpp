/*
 * Gathers H.265 NAL units into access units and delivers each with its picture's type, order,
 * flags and format. ReadHeader comes first for a unit: it leaves the NAL header in
 * headers_.active.nalu and the read position in context_, and ParseNalUnit works on from both.
 * Slices fill picture_, while parameter sets and SEI messages update headers_. The end of a
 * picture shows only when a later unit begins the next one, so Finish runs at the start of parsing
 * that unit, before its contents can change what the finished picture relies on.
 */
#include "bitstream/readers/hevc_stream_reader.h"

#include <algorithm>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/nal_framing.h"
#include "logging/log.h"

namespace bitstream {
namespace {

constexpr uint32_t kMaxPicStruct = 12;

#define HEVC_READER_LOG(function, ...) \
  QLOG_AT(logging::kError, 0, "", log_sources::kHevcStreamReader, function, __VA_ARGS__)

/// Types that begin a new access unit after the last slice of a picture (H.265 7.4.2.4.4).
bool StartsAccessUnit(const hevc_nalu& nalu) {
  const uint8_t type = nalu.nal_unit_type;
  // Base-layer units only, with type numbers 32 to 35, 39, 41 to 44 and 48 to 55. A suffix SEI
  // (40), filler data (38) or an end of sequence (36) is not among them and stays with the picture
  // it follows. The first slice of a picture is not listed either; ParseSlice looks for it.
  return nalu.nuh_layer_id == 0 && (InRange(type, HEVC_NALU_VPS, HEVC_NALU_AUD) || type == HEVC_NALU_PREFIX_SEI ||
                                    InRange(type, 41, 44) || InRange(type, 48, 55));
}

VideoFormatInfo FormatOf(const hevc_sps& sps) {
  const hevc_vui& vui = sps.vui_parameters;
  // The depths are coded less 8: a bit_depth_luma_minus8 of 2 gives 10 bits.
  return {.width = sps.display_width,
          .height = sps.display_height,
          .aspect_num = static_cast<uint32_t>(sps.display_aspect_ratio_num),
          .aspect_den = static_cast<uint32_t>(sps.display_aspect_ratio_den),
          .rate_num = static_cast<uint32_t>(sps.frame_rate_num),
          .rate_den = static_cast<uint32_t>(sps.frame_rate_den),
          .luma_depth = sps.bit_depth_luma_minus8 + 8,
          .chroma_depth = sps.bit_depth_chroma_minus8 + 8,
          .chroma_format = sps.chroma_format_idc,
          .video_format = vui.video_format,
          .full_range = vui.video_full_range_flag,
          .primaries = vui.colour_primaries,
          .transfer = vui.transfer_characteristics,
          .matrix = vui.matrix_coeffs};
}

/// How the sequence says its pictures are scanned, when no picture timing message does (H.265 7.4.4, E.3.1).
FieldMode FieldModeOf(const hevc_sps& sps) {
  const profile_tier_level& ptl = sps.profile_tier_level;
  // Progressive wins when both source flags are set, and also stands when neither is.
  if (ptl.general_progressive_source_flag || !ptl.general_interlaced_source_flag) return FieldMode::kProgressive;
  const hevc_vui& vui = sps.vui_parameters;
  return vui.field_seq_flag && vui.frame_field_info_present_flag ? FieldMode::kField : FieldMode::kInterlacedFrame;
}

PictureType TypeOf(uint32_t slice_type) {
  switch (slice_type) {
    case HEVC_SLICE_B:
      return PictureType::kB;
    case HEVC_SLICE_P:
      return PictureType::kP;
    default:
      return PictureType::kI;
  }
}

const char* EventName(uint32_t event) {
  switch (event) {
    case SR_EVENT_FORMAT_CHANGED:
      return "SR_EVENT_FORMAT_CHANGED";
    case SR_EVENT_PIC_STRUCT_CHANGED:
      return "SR_EVENT_PIC_STRUCT_CHANGED";
    case SR_EVENT_FIELD_ORDER_CHANGED:
      return "SR_EVENT_FIELD_ORDER_CHANGED";
    default:
      return "SR_EVENT_HAVE_DATA";
  }
}

}  // namespace

HevcStreamReader::HevcStreamReader(const Client& client)
    : NalStreamReader(client, {log_sources::kHevcStreamReader, FORMAT_HEVC, FORMAT_HEVC_RAW, kMaxPicStruct, true},
                      {.time_at_delivery = true, .client_units = true, .refusal = Traits::Refusal::kNegative},
                      config_) {
  config_.record.lengthSizeMinusOne = kBuiltLengthSizeMinusOne;
}

Result HevcStreamReader::ReadHeader(std::span<const uint8_t> unit) {
  context_ = ReadContext(unit);
  const Result result = hevc_nalu_read(context_, &headers_.active.nalu);
  if (result != kOk) HEVC_READER_LOG("ParseNalu", "hevc_nalu_read(&bs, nalu) failed\n");
  return result;
}

int32_t HevcStreamReader::ParseNalUnit(std::span<const uint8_t> unit, uint32_t) {
  const hevc_nalu& nalu = headers_.active.nalu;
  const uint8_t type = nalu.nal_unit_type;
  // This has to precede the parsing below: a new SPS with the id of the old one would otherwise
  // take its place before the finished picture has been described from it.
  if (StartsAccessUnit(nalu)) Finish();
  if (type == HEVC_NALU_AUD && fix(BITSTREAM_FIX_AUD_RESTART)) RestartUnit();
  // The sets and slices of other layers are carried along; this reader knows the base layer only.
  if (nalu.nuh_layer_id != 0) return 0;
  if (nalu.IsSlice()) return ParseSlice();
  switch (type) {
    case HEVC_NALU_VPS:
    case HEVC_NALU_SPS:
    case HEVC_NALU_PPS:
      return ParseParameterSet(unit);
    case HEVC_NALU_AUD:
      if (const Result result = hevc_aud_read(context_, nalu, &headers_.active.aud)) {
        HEVC_READER_LOG("ParseNalu", "hevc_aud_read(&bs, nalu, &m_headers.active.aud) failed\n");
        return static_cast<int32_t>(result);
      }
      return 0;
    case HEVC_NALU_END_OF_SEQUENCE:
    case HEVC_NALU_END_OF_BITSTREAM:
      hevc_end_of_sequence(headers_.active);
      return 0;
    case HEVC_NALU_FILLER:
      return fix(BITSTREAM_FIX_DROP_FILLER) ? SR_RESULT_SKIP_PACKET : 0;
    case HEVC_NALU_PREFIX_SEI:
    case HEVC_NALU_SUFFIX_SEI:
      return ParseSei();
    default:
      return 0;
  }
}

int32_t HevcStreamReader::ParseParameterSet(std::span<const uint8_t> unit) {
  const hevc_nalu& nalu = headers_.active.nalu;
  hevc_headers::Active& active = headers_.active;
  Result result = kOk;
  uint32_t event = SR_EVENT_HEVC_VPS;
  // A set whose bytes are those stored is not read again: streams repeat theirs before each random-access point.
  const auto unchanged = [&](const auto* stored) { return stored && SameBytes(stored->raw, unit); };
  switch (nalu.nal_unit_type) {
    case HEVC_NALU_VPS:
      // The id is set before the lookup: active_vps() then finds the stored set that this one
      // would replace, and after a successful read the same call finds the new one. The SPS and
      // PPS cases work the same way.
      active_vps_id_ = nalu.vps_video_parameter_set_id;
      if (!unchanged(active_vps()) && (result = hevc_vps_read(context_, nalu, headers_.vps_array))) {
        HEVC_READER_LOG("ParseNalu", "hevc_vps_read(&bs, nalu, m_headers.vps_array) failed\n");
      }
      if (!result && !active.vps) active.vps = active_vps();
      break;
    case HEVC_NALU_SPS:
      event = SR_EVENT_HEVC_SPS;
      active_sps_id_ = nalu.sps_seq_parameter_set_id;
      if (!unchanged(active_sps()) && (result = hevc_sps_read(context_, nalu, headers_.sps_array))) {
        HEVC_READER_LOG("ParseNalu", "hevc_sps_read(&bs, nalu, m_headers.sps_array) failed\n");
      }
      if (!result && !active.sps) active.sps = active_sps();
      break;
    default:
      event = SR_EVENT_HEVC_PPS;
      active_pps_id_ = nalu.pps_pic_parameter_set_id;
      if (!unchanged(active_pps()) && (result = hevc_pps_read(context_, nalu, headers_.pps_array))) {
        HEVC_READER_LOG("ParseNalu", "hevc_pps_read(&bs, nalu, m_headers.pps_array) failed\n");
      }
      if (!result && !active.pps) active.pps = active_pps();
      break;
  }
  if (result != kOk) return static_cast<int32_t>(result);
  return RaiseParameterSetEvent(event);
}

int32_t HevcStreamReader::ParseSei() {
  hevc_headers::Active& active = headers_.active;
  // The message list holds one SEI unit at a time. The values worth keeping longer are copied into
  // fields of active, where a later SEI unit without such a message leaves them as they are.
  hevc_sei_free(&active.sei);
  const Result result = hevc_sei_read(context_, &active.nalu, headers_.SeiSets(), &active.sei);
  // A warning does not end the reading: the messages that were parsed are still used, and the
  // others are passed over one by one.
  if (IsFailure(result) && !IsWarning(result)) return static_cast<int32_t>(result);
  for (const hevc_sei_message& message : active.sei.messages) {
    if (!message.parsed) continue;
    if (const auto* volume = std::get_if<hevc_mastering_display_colour_volume>(&message.payload)) {
      active.mastering_display = *volume;
    } else if (const auto* level = std::get_if<hevc_content_light_level_info>(&message.payload)) {
      active.content_light_level = *level;
    } else if (const auto* transfer = std::get_if<hevc_alternative_transfer_characteristics>(&message.payload)) {
      active.preferred_transfer_characteristics = transfer->preferred_transfer_characteristics;
    }
  }
  return RaiseSyntaxEvent(active.nalu.nal_unit_type == HEVC_NALU_PREFIX_SEI ? SR_EVENT_HEVC_PREFIX_SEI
                                                                            : SR_EVENT_HEVC_SUFFIX_SEI);
}

int32_t HevcStreamReader::ParseSlice() {
  hevc_nalu& nalu = headers_.active.nalu;
  // Ends the previous picture in streams that put no delimiter or parameter set between pictures.
  // If such a unit came first, it has already called Finish, and has_slice() makes this call do
  // nothing.
  if (nalu.first_slice_segment_in_pic_flag) Finish();
  if (const Result result = hevc_slice_header_read(context_, &nalu, headers_)) return static_cast<int32_t>(result);
  // Until now the ids name the sets that arrived last, which need not be those the slice uses.
  // With PPS 0 and then PPS 1 received, active_pps_id_ is 1; if the slice header made PPS 0
  // active, it becomes 0 here.
  TakeActiveSets();
  picture_.order = static_cast<uint32_t>(headers_.active.PicOrderCntVal);
  order_known_ = true;
  if (picture_.type == PictureType::kNone) picture_.type = TypeOf(nalu.slice_type);
  if (nalu.slice_type == HEVC_SLICE_I) picture_.flags |= PIC_FLAG_KEY;
  if (!nalu.IsSubLayerNonReference()) picture_.flags |= PIC_FLAG_REFERENCE;
  if (nalu.IsIdr()) picture_.flags |= PIC_FLAG_IDR;
  if (nalu.IsIrap()) picture_.flags |= PIC_FLAG_IRAP;
  if (nalu.IsRasl()) picture_.flags |= PIC_FLAG_RASL;
  if (nalu.IsRadl()) picture_.flags |= PIC_FLAG_RADL;

  return RaiseSliceEvent(SR_EVENT_HEVC_SLICE);
}

void HevcStreamReader::TakeActiveSets() {
  const hevc_headers::Active& active = headers_.active;
  active_vps_id_ = active.vps ? active.vps->vps_video_parameter_set_id : kNoVps;
  active_sps_id_ = active.sps ? active.sps->sps_seq_parameter_set_id : kNoSps;
  active_pps_id_ = active.pps ? active.pps->pps_pic_parameter_set_id : kNoPps;
}

void HevcStreamReader::Finish() {
  if (!has_slice()) return;
  // A picture whose sets are not all known is dropped, not delivered. EndUnit comes after Deliver
  // because Deliver passes on a view of bytestream(), not a copy.
  if (active_vps() && active_sps() && active_pps() && !bytestream().empty()) Deliver(bytestream().size());
  EndUnit();
}

void HevcStreamReader::Deliver(size_t unit_size) {
  const hevc_sps* sps = active_sps();
  if (!sps) return;
  PictureInfo picture = picture_;
  ApplyTiming(picture, order_known_);
  if (!order_known_) picture.order = SR_PICTURE_ORDER_UNKNOWN;
  // The SPS is asked only after ApplyTiming has left the field mode open.
  if (picture.field_mode == FieldMode::kNone) picture.field_mode = FieldModeOf(*sps);
  picture.unit_size = static_cast<uint32_t>(unit_size);
  NoteUnitPosition();

  const VideoFormatInfo format = FormatOf(*sps);
  // The sets are gathered before Present raises its events, so a client that is told of a new
  // format can ask for SR_PARAM_CSD there and then. If gathering fails, the unit is not presented.
  if (format != this->format() && CollectCsd(unit_size) != kOk) return;
  const std::span<const uint8_t> unit = unit_size ? std::span(bytestream()) : std::span<const uint8_t>();
  if (Present(format, picture, unit, collected_time()) < 0) {
    HEVC_READER_LOG("DeliverOutput", "m_cb(m_arg, i, (StreamReader*)this, %s) failed\n", EventName(last_event()));
  }
}

void HevcStreamReader::ForgetPicture() {
  picture_ = {};
  order_known_ = false;
  // With the ids cleared, no set counts as active until a parameter set, a slice or a
  // configuration names one again.
  active_vps_id_ = kNoVps;
  active_sps_id_ = kNoSps;
  active_pps_id_ = kNoPps;
}

Result HevcStreamReader::InsertHeaders() {
  const hevc_nalu& nalu = headers_.active.nalu;
  if (!nalu.IsSlice() || nalu.slice_type != HEVC_SLICE_I) return kOk;
  hevc_vps* vps = active_vps();
  hevc_sps* sps = active_sps();
  hevc_pps* pps = active_pps();
  if (!vps || !sps || !pps) return kNotAvailable;
  // Each missing set goes directly before the slice, after the SEI that the unit begins with.
  const auto insert = [&](const auto& set, uint8_t type, uint32_t id, uint32_t hevc_nalu::*id_field,
                          const char* what) -> Result {
    // Both type and id must match: a unit that carries only PPS 1 still gets PPS 0 when its slice
    // refers to that. FindRecord answers records().size() when there is no match.
    const size_t found =
        FindRecord([&](const hevc_nalu& record) { return record.nal_unit_type == type && record.*id_field == id; });
    if (found != records().size()) return kOk;
    const Result result = EnqueueParameterSet(set);
    if (result != kOk) {
      HEVC_READER_LOG("InsertHeaders",
                      "EnqueNalUnit(&%s->nalu, %s->raw.buffer, %s->raw.size, ANNEXB_STARTCODE_LONG) failed\n", what,
                      what, what);
    }
    return result;
  };
  // The order matters to a decoder: an SPS names its VPS and a PPS names its SPS, so each is put
  // in after the one it refers to.
  if (const Result result =
          insert(*vps, HEVC_NALU_VPS, active_vps_id_, &hevc_nalu::vps_video_parameter_set_id, "vps")) {
    return result;
  }
  if (const Result result = insert(*sps, HEVC_NALU_SPS, active_sps_id_, &hevc_nalu::sps_seq_parameter_set_id, "sps")) {
    return result;
  }
  return insert(*pps, HEVC_NALU_PPS, active_pps_id_, &hevc_nalu::pps_pic_parameter_set_id, "pps");
}

Result HevcStreamReader::CollectCsd(size_t unit_size) {
  // Cleared first, so that a mode that gathers nothing does not leave the data of an earlier
  // format behind.
  csd_.clear();
  if (!GathersCsd(csd_mode())) return kOk;
  const Result result = CatchOutOfMemory([&] {
    const auto append = [&](const auto& sets) {
      for (const auto& set : sets) {
        if (set) AppendCsd(csd_, set->raw);
      }
    };
    append(headers_.vps_array);
    append(headers_.sps_array);
    append(headers_.pps_array);
    if (csd_mode() != CsdMode::kWithUnit) return kOk;
    if (unit_size != 0) {
      csd_.insert(csd_.end(), bytestream().begin(), bytestream().begin() + static_cast<ptrdiff_t>(unit_size));
      return kOk;
    }
    // A configuration alone ends its sequence, so that a decoder takes the sets at once.
    std::array<uint8_t, 2> end_of_sequence{};
    // An HEVC NAL header fills two bytes: type 36, layer 0 and a temporal id plus one of 1 come
    // out as 0x48 0x01. The last field may not be 0.
    BitstreamContext context = WriteContext(end_of_sequence);
    hevc_nalu header{.nal_unit_type = HEVC_NALU_END_OF_SEQUENCE, .nuh_temporal_id_plus1 = 1};
    if (const Result written = nalu_OP_WRITE(context, &header)) return written;
    AppendCsd(csd_, end_of_sequence);
    return kOk;
  });
  if (result != kOk) HEVC_READER_LOG("CollectCsd", "append(m_csd_buffer, m_bytestream.data(), au_size) failed\n");
  return result;
}

void HevcStreamReader::OnConfiguration(bool parsed) {
  TakeActiveSets();
  // A size of 0 announces the format with no picture. The ids were taken just before, because
  // Deliver finds its SPS through them.
  if (parsed) Deliver(0);
}

Result HevcStreamReader::SetParamI32(uint32_t id, uint32_t value) {
  switch (id) {
    case SR_PARAM_FORMAT_CHANGE_TRIGGERS:
      return Keep(format_triggers_, value);
    case SR_PARAM_HEVC_RESERVED_0100:
      return Keep(reserved_0100_, value);
    default:
      return NalStreamReader::SetParamI32(id, value);
  }
}

Result HevcStreamReader::GetParamI32(uint32_t id, uint32_t& value) {
  const hevc_sps* sps = active_sps();
  switch (id) {
    case SR_PARAM_FORMAT_CHANGE_TRIGGERS:
      return Answer(value, format_triggers_);
    case SR_PARAM_HEVC_RESERVED_0100:
      return Answer(value, reserved_0100_);
    case SR_PARAM_HRD_CBR:
      return Answer(value, sps ? sps->cbr : 0);
    case SR_PARAM_DPB_DEPTH:
      // Without an SPS the depth is not available, whereas the CBR flag above is answered as 0.
      // The stored value is one less than the depth, so 4 gives 5; the remainder keeps the index
      // inside the sub-layer array.
      if (!sps) return kNotAvailable;
      return Answer(value, sps->sps_max_dec_pic_buffering_minus1[headers_.active.HighestTid % kHevcMaxSubLayers] + 1);
    default:
      return NalStreamReader::GetParamI32(id, value);
  }
}

Result HevcStreamReader::GetParamI64(uint32_t id, uint64_t& value) {
  if (id == SR_PARAM_STREAM_BITRATE) return Answer(value, active_sps() ? active_sps()->bit_rate : 0);
  return NalStreamReader::GetParamI64(id, value);
}

Result HevcStreamReader::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  const auto raw = [&](const auto* set) { return set ? AnswerBytes(first, second, set->raw) : kNotAvailable; };
  switch (id) {
    case SR_PARAM_HEADERS:
    case SR_PARAM_HEVC_HEADERS:
      return AnswerObject(first, second, &headers_);
    case SR_PARAM_ACTIVE_VPS:
    case SR_PARAM_HEVC_ACTIVE_VPS:
      return AnswerObject(first, second, active_vps());
    case SR_PARAM_ACTIVE_SPS:
    case SR_PARAM_HEVC_ACTIVE_SPS:
      return AnswerObject(first, second, active_sps());
    case SR_PARAM_ACTIVE_PPS:
    case SR_PARAM_HEVC_ACTIVE_PPS:
      return AnswerObject(first, second, active_pps());
    case SR_PARAM_HEVC_NAL_UNITS:
      first = ToParam(records().data());
      return Answer(second, records().size());
    case SR_PARAM_HEVC_VPS_BYTES:
      return raw(active_vps());
    case SR_PARAM_HEVC_SPS_BYTES:
      return raw(active_sps());
    case SR_PARAM_HEVC_PPS_BYTES:
      return raw(active_pps());
    case SR_PARAM_CSD:
    case SR_PARAM_CSD_SPS:
      // The bytes date from the last format change that reached CollectCsd; they are not gathered
      // again for this call.
      return AnswerBytes(first, second, csd_);
    default:
      return NalStreamReader::GetParamPair(id, first, second);
  }
}

}  // namespace bitstream
