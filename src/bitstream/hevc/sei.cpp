/*
 * Reads, measures and writes SEI messages from one description of their payloads. A read goes from
 * ReadMessages to ReadMessage, which confines hevc_sei_payload_OP to a single payload and adds
 * picture timing to the unit. Writing runs hevc_sei_rbsp_OP twice: the measuring pass settles
 * payloadSize, which is coded ahead of the payload, and the write pass relies on it. The parsed
 * flag links the two directions, since a message without it is left out of the output.
 */
#include "bitstream/hevc/sei.h"

#include "bitstream/common/sei_framing.h"

namespace bitstream {
namespace {

// The type decides which kind of unit may carry it. A picture hash in a prefix unit, or picture
// timing in a suffix unit, skips the switch and is treated like an unknown type.
void PayloadFields(CodecPass& s, const hevc_nalu& nalu, const HevcSeiSets& sets, hevc_sei_message* message) {
  const uint8_t carrier = message->payloadType == kHevcSeiPictureHash ? HEVC_NALU_SUFFIX_SEI : HEVC_NALU_PREFIX_SEI;
  if (nalu.nal_unit_type == carrier) {
    switch (message->payloadType) {
      case kHevcSeiBufferingPeriod:
        return hevc_buffering_period_OP(s, sets.sps_array, PayloadOf<hevc_buffering_period>(s, message));
      case kHevcSeiPicTiming:
        return hevc_pic_timing_OP(s, sets.active_sps, PayloadOf<hevc_pic_timing>(s, message));
      case kHevcSeiUserDataUnregistered:
        return user_data_unregistered_OP(s, PayloadOf<hevc_user_data_unregistered>(s, message), message->payloadSize);
      case kHevcSeiActiveParameterSets:
        return active_parameter_sets_OP(s, sets.vps_array, PayloadOf<hevc_active_parameter_sets>(s, message));
      case kHevcSeiPictureHash:
        return pic_hash_OP(s, sets.active_sps, PayloadOf<hevc_decoded_picture_hash>(s, message));
      case kHevcSeiMasteringDisplay:
        return mastering_display_colour_volume_OP(s, PayloadOf<hevc_mastering_display_colour_volume>(s, message));
      case kHevcSeiContentLightLevel:
        return content_light_level_info_OP(s, PayloadOf<hevc_content_light_level_info>(s, message));
      case kHevcSeiAlternativeTransfer: {
        auto* p = PayloadOf<hevc_alternative_transfer_characteristics>(s, message);
        return s.Bits(8, FIELD(p->preferred_transfer_characteristics));
      }
    }
  }
  if (s.reading()) s.Fail(kNotImplemented);
}

/// The whole bytes that the pass is through, less those of emulation prevention.
uint64_t BytesPassed(const CodecPass& s) {
  const BitstreamContext& context = s.context();
  // A measuring pass counts in size, the others move the cursor. With the cursor 10 bytes from
  // begin and one emulation prevention byte among them, the result is 9, which compares directly
  // with payloadSize.
  const bool counting = s.measuring();
  return (counting ? context.size : static_cast<uint64_t>(context.cursor - context.begin)) - context.ep_count;
}

void CopyTiming(const hevc_pic_timing& timing, hevc_nalu* nalu) {
  if (timing.pic_struct_present) {
    nalu->pic_struct_present = 1;
    nalu->pic_struct = timing.pic_struct;
    nalu->source_scan_type = timing.source_scan_type;
  }
  if (timing.cpb_dpb_delays_present) {
    nalu->pic_output_delay_present = 1;
    nalu->pic_dpb_output_delay = timing.pic_dpb_output_delay;
  }
}

void ReadMessage(CodecPass& s, hevc_nalu* nalu, const HevcSeiSets& sets, hevc_sei_list* list) {
  const std::optional<BitstreamContext> behind = OpenSeiMessage(s, list->messages);
  if (!behind) return;
  hevc_sei_message* message = &list->messages.back();
  const Result result = s.Try([&] { hevc_sei_payload_OP(s, *nalu, sets, message); });
  // Resumes behind the message wherever the payload stopped, so that one that fails halfway does
  // not put the next out of step.
  s.context() = *behind;
  if (!IsWarning(result)) s.Fail(result);
  const auto* timing = std::get_if<hevc_pic_timing>(&message->payload);
  if (timing && s.ok()) CopyTiming(*timing, nalu);
}

void ReadMessages(CodecPass& s, hevc_nalu* nalu, const HevcSeiSets& sets, hevc_sei_list* list) {
  BitstreamContext& context = s.context();
  // Drops zero bytes behind the trailing bits, so that the unit ends in the byte with its stop
  // bit. A unit that ends in 80 00 00 loses two bytes.
  for (; context.end > context.cursor && context.end[-1] == 0; --context.end) --context.size;
  do {
    ReadMessage(s, nalu, sets, list);
  } while (s.MoreRbspData());
  // Taken after the messages, so that the copy includes their picture timing.
  if (s.ok()) list->nalu = *nalu;
  s.TrailingBits();
}

/// Sets `payloadSize` to what the payload will take. Its old value decides whether a whole closing byte is added.
Result MeasurePayload(const hevc_nalu& nalu, const HevcSeiSets& sets, hevc_sei_message* message) {
  BitstreamContext payload;
  const Result result = hevc_sei_payload_raw_OP_SIZE(payload, nalu, sets, message);
  if (result == kOk) message->payloadSize = static_cast<uint32_t>(payload.size);
  return result;
}

}  // namespace

void hevc_sei_payload_OP(CodecPass& s, const hevc_nalu& nalu, const HevcSeiSets& sets, hevc_sei_message* message) {
  const uint64_t start = BytesPassed(s);
  PayloadFields(s, nalu, sets, message);
  if (s.reading()) {
    // Set before the closing bits are looked at, so a payload that is merely closed wrongly still
    // counts as parsed.
    message->parsed = s.ok();
    if (!message->parsed) message->payloadSize = 0;
  }
  // A payload of 4 whole bytes with payloadSize 4 ends here. With payloadSize 5 it goes on to the
  // closing bits, which fill the fifth byte. With 0, as in a new message, measuring also gives 5,
  // and the write pass then agrees.
  if (!s.ok() || (s.context().bit_pos == 0 && BytesPassed(s) - start == message->payloadSize)) return;
  uint64_t extension_bits = 0;
  if (s.reading() && payload_extension_present(s.context(), &extension_bits))
    rbsp_skip_bits(s.context(), extension_bits);
  SeiClosingBits(s);
}

void hevc_sei_rbsp_OP(CodecPass& s, const HevcSeiSets& sets, hevc_sei_list* list) {
  for (hevc_sei_message& message : list->messages) {
    // Left out in both passes, so that the measured size matches what is written.
    if (!message.parsed) {
      message.payloadSize = 0;
      continue;
    }
    // The size is coded before the payload and its own length depends on its value: 300 takes two
    // bytes, 255 and 45.
    if (s.measuring()) s.Fail(MeasurePayload(list->nalu, sets, &message));
    SeiNumber(s, message.payloadType);
    SeiNumber(s, message.payloadSize);
    hevc_sei_payload_OP(s, list->nalu, sets, &message);
  }
  s.TrailingBits();
}

Result hevc_sei_read(BitstreamContext& context, hevc_nalu* nalu, const HevcSeiSets& sets, hevc_sei_list* list) {
  return CodecOperation(ReadMessages, CodecPass::Mode::kRead, kHevcSeiSyntax)(context, nalu, sets, list);
}

Result hevc_sei_message_OP_READ(BitstreamContext& context, hevc_nalu* nalu, const HevcSeiSets& sets,
                                hevc_sei_list* list) {
  return CodecOperation(ReadMessage, CodecPass::Mode::kRead, kHevcSeiSyntax)(context, nalu, sets, list);
}

void hevc_sei_free(hevc_sei_list* list) {
  if (list) list->messages.clear();
}

Result hevc_sei_list_copy(const hevc_sei_list* source, hevc_sei_list* destination) {
  if (!source || source->messages.empty()) return kOk;
  destination->messages.clear();  // So that a copy that runs out of memory leaves none.
  return CatchOutOfMemory([&] {
    destination->messages = std::vector(source->messages);
    return kOk;
  });
}

Result hevc_sei_write(std::vector<uint8_t>& output, NalPrefix prefix, const HevcSeiSets& sets, hevc_sei_list* list) {
  return WriteNalUnit(output, prefix, kHevcSeiSyntax, [&](CodecPass& s) {
    s.Raw([&] { nalu_OP(s, &list->nalu); });
    hevc_sei_rbsp_OP(s, sets, list);
  });
}

Result hevc_sei_payload_raw_serialize(std::vector<uint8_t>& output, const HevcSeiSets& sets, hevc_sei_message* message,
                                      bool prefix) {
  // PayloadFields looks at nothing but the type of this unit, so `prefix` has to be false for a
  // picture hash and true for the other payloads.
  const hevc_nalu nalu{.nal_unit_type = prefix ? HEVC_NALU_PREFIX_SEI : HEVC_NALU_SUFFIX_SEI};
  if (const Result result = MeasurePayload(nalu, sets, message)) return result;
  return CatchOutOfMemory([&] {
    output.assign(message->payloadSize, 0);
    BitstreamContext context = WriteContext(output);
    return hevc_sei_payload_raw_OP_WRITE(context, nalu, sets, message);
  });
}

}  // namespace bitstream
