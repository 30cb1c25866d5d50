/*
 * Reads, measures and writes SEI units as a list of messages, each with a type, a size and a
 * payload. ReadMessage and EmitMessage handle the framing, and both go through sei_payload_OP to
 * PayloadFields, which picks the syntax by payload type. A payload that cannot be read costs only
 * its own message, which is marked invalid and left out of a later write. While reading, Summarise
 * copies timing and buffering data into the list's nalu, from where avc_sei_read hands them to the
 * caller.
 */
#include "bitstream/avc/sei.h"

#include "bitstream/common/sei_framing.h"

namespace bitstream {
namespace {

void PayloadFields(CodecPass& s, const AvcSpsArray& sps_array, const avc_sps* active_sps, avc_sei_message* message) {
  const uint32_t size = message->payloadSize;
  switch (message->payloadType) {
    case kAvcSeiBufferingPeriod:
      return buffering_period_OP(s, sps_array, PayloadOf<avc_buffering_period>(s, message));
    // This message names no parameter set, so it depends on the active one, while a buffering
    // period looks up its own.
    case kAvcSeiPicTiming:
      return pic_timing_OP(s, active_sps, PayloadOf<avc_pic_timing>(s, message));
    case kAvcSeiUserDataRegistered:
      return user_data_registered_itu_t_t35_OP(s, PayloadOf<avc_user_data_registered_itu_t_t35>(s, message), size);
    case kAvcSeiUserDataUnregistered:
      return user_data_unregistered_OP(s, PayloadOf<avc_user_data_unregistered>(s, message), size);
    case kAvcSeiRecoveryPoint:
      return recovery_point_OP(s, PayloadOf<avc_recovery_point>(s, message));
    case kAvcSeiMasteringDisplay:
      return mastering_display_colour_volume_OP(s, PayloadOf<avc_mastering_display_colour_volume>(s, message));
    case kAvcSeiContentLightLevel:
      return content_light_level_info_OP(s, PayloadOf<avc_content_light_level_info>(s, message));
    default:
      return s.Bytes(size, *PayloadOf<avc_sei_message::Unparsed>(s, message));
  }
}

void Summarise(const avc_sei_message& message, avc_nalu& nalu) {
  if (const auto* timing = std::get_if<avc_pic_timing>(&message.payload)) {
    nalu.pic_timing_present = 1;
    if (timing->pic_struct_present_flag) {
      nalu.pic_struct_present = 1;
      nalu.pic_struct = timing->pic_struct;
    }
    if (timing->CpbDpbDelaysPresentFlag) {
      nalu.cpb_dpb_delays_present = 1;
      nalu.cpb_removal_delay = timing->cpb_removal_delay;
      nalu.dpb_output_delay = timing->dpb_output_delay;
    }
  } else if (const auto* period = std::get_if<avc_buffering_period>(&message.payload)) {
    nalu.buffering_period_present = 1;
    nalu.initial_cpb_removal_delay = period->initial_cpb_removal_delay;
    nalu.initial_cpb_removal_delay_offset = period->initial_cpb_removal_delay_offset;
  }
}

void ReadMessage(CodecPass& s, const AvcSpsArray& sps_array, const avc_sps* active_sps, avc_sei_list* list) {
  const std::optional<BitstreamContext> behind = OpenSeiMessage(s, list->messages);
  if (!behind) return;
  avc_sei_message& message = list->messages.back();
  s.Try([&] { sei_payload_OP(s, sps_array, active_sps, &message); });  // Wrong closing bits are only logged.
  // The next message starts where the framing says, however much of this payload was consumed.
  s.context() = *behind;
  Summarise(message, list->nalu);
}

void EmitMessage(CodecPass& s, const AvcSpsArray& sps_array, const avc_sps* active_sps, avc_sei_message& message) {
  // The size stands before the payload, so the measuring pass works it out in a scratch context
  // and leaves it in the message. Emulation prevention bytes do not count: 20 stored bytes with
  // one of them give a payloadSize of 19.
  if (s.measuring()) {
    BitstreamContext payload;
    if (message.valid) s.Fail(sei_payload_OP_SIZE(payload, sps_array, active_sps, &message));
    message.payloadSize = static_cast<uint32_t>(payload.size - payload.ep_count);
  }
  if (!message.valid) return;
  SeiNumber(s, message.payloadType);
  SeiNumber(s, message.payloadSize);
  sei_payload_OP(s, sps_array, active_sps, &message);
}

}  // namespace

void sei_payload_OP(CodecPass& s, const AvcSpsArray& sps_array, const avc_sps* active_sps, avc_sei_message* message) {
  if (s.reading()) {
    // Cleared so that an overflow found below belongs to this payload.
    s.context().overflow = false;
    const Result result = s.Try([&] { PayloadFields(s, sps_array, active_sps, message); });
    message->valid = result == kOk && !s.context().overflow;
    if (!message->valid) {
      // An invalid message counts as empty, and its remaining bits are skipped.
      message->payloadSize = 0;
      SkipBits(s.context(), BitsLeft(s.context()));
    }
  } else {
    PayloadFields(s, sps_array, active_sps, message);
  }

  // Only a payload that ends inside a byte has closing bits: 19 bits of fields take 5 more.
  if (s.context().bit_pos != 0) SeiClosingBits(s);
}

void sei_rbsp_OP(CodecPass& s, const AvcSpsArray& sps_array, const avc_sps* active_sps, avc_sei_list* list) {
  if (s.reading()) {
    // The body runs before the test because the syntax demands at least one message.
    do {
      ReadMessage(s, sps_array, active_sps, list);
    } while (s.MoreRbspData());
  } else {
    for (avc_sei_message& message : list->messages) EmitMessage(s, sps_array, active_sps, message);
  }
  s.TrailingBits();
}

// Reads a single message and leaves the unit's trailing bits alone.
Result sei_message_OP_READ(BitstreamContext& context, const AvcSpsArray& sps_array, const avc_sps* active_sps,
                           avc_sei_list* list) {
  return CodecOperation(ReadMessage, CodecPass::Mode::kRead, kAvcSyntax)(context, sps_array, active_sps, list);
}

Result avc_sei_read(BitstreamContext& context, avc_nalu* nalu, const AvcSpsArray& sps_array, const avc_sps* active_sps,
                    avc_sei_list* list) {
  // The read works on a copy of the header, so a failure leaves the caller's unchanged.
  list->nalu = *nalu;
  const Result result = sei_rbsp_OP_READ(context, sps_array, active_sps, list);
  if (result == kOk) *nalu = list->nalu;
  return result;
}

void avc_sei_free(avc_sei_list* list) {
  if (list) list->messages.clear();
}

Result avc_sei_write(std::vector<uint8_t>& output, NalPrefix prefix, const AvcSpsArray& sps_array,
                     const avc_sps* active_sps, avc_sei_list* list) {
  return WriteNalUnit(output, prefix, kAvcSyntax, [&](CodecPass& s) {
    // The header is written raw, since emulation prevention applies only to what follows it.
    s.Raw([&] { nal_unit_OP(s, &list->nalu); });
    sei_rbsp_OP(s, sps_array, active_sps, list);
  });
}

}  // namespace bitstream
