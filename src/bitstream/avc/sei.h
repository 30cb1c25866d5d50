// The messages of an AVC SEI NAL unit (H.264 7.3.2.3).
// Twin of spl/h264/sei.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "bitstream/avc/sei_payloads.h"
#include "bitstream/common/nal_framing.h"

namespace bitstream {

/// The values of payloadType that are parsed.
enum AvcSeiType : uint32_t {
  kAvcSeiBufferingPeriod = 0,
  kAvcSeiPicTiming = 1,
  kAvcSeiUserDataRegistered = 4,
  kAvcSeiUserDataUnregistered = 5,
  kAvcSeiRecoveryPoint = 6,
  kAvcSeiMasteringDisplay = 137,
  kAvcSeiContentLightLevel = 144,
};

struct avc_sei_message {
  /// The payload of any other type.
  using Unparsed = std::vector<uint8_t>;

  uint32_t payloadType{};
  uint32_t payloadSize{};  ///< Without emulation prevention bytes; 0 after a failed payload. A measuring pass sets it.
  uint8_t valid{};         ///< 0 for a payload that failed or is cut off, which is not written.
  std::variant<Unparsed, avc_buffering_period, avc_pic_timing, avc_user_data_registered_itu_t_t35,
               avc_user_data_unregistered, avc_recovery_point, avc_mastering_display_colour_volume,
               avc_content_light_level_info>
      payload;
};

struct avc_sei_list {
  avc_nalu nalu{};
  std::vector<avc_sei_message> messages;
};

/// Appends the messages of the unit behind `nalu` to the list, and on success sums up their timing in `nalu`. A bad
/// payload only makes its own message invalid. `active_sps` may be null.
Result avc_sei_read(BitstreamContext& context, avc_nalu* nalu, const AvcSpsArray& sps_array, const avc_sps* active_sps,
                    avc_sei_list* list);

/// Empties the list, which may be null.
void avc_sei_free(avc_sei_list* list);

/// Replaces `output` with one NAL unit that holds the valid messages.
Result avc_sei_write(std::vector<uint8_t>& output, NalPrefix prefix, const AvcSpsArray& sps_array,
                     const avc_sps* active_sps, avc_sei_list* list);

const char* avc_sei_payload_type_name(uint32_t payloadType);

/// A write needs a measuring pass before it.
void sei_rbsp_OP(CodecPass& s, const AvcSpsArray& sps_array, const avc_sps* active_sps, avc_sei_list* list);
CODEC_OPERATIONS(sei_rbsp, kAvcSyntax);

/// Reads one message onto the end of the list.
Result sei_message_OP_READ(BitstreamContext& context, const AvcSpsArray& sps_array, const avc_sps* active_sps,
                           avc_sei_list* list);

/// A read expects the type and size in the message, and a context that ends with the payload. It records a bad payload
/// in `valid`, and fails only for wrong closing bits, with `kIncorrectState`.
void sei_payload_OP(CodecPass& s, const AvcSpsArray& sps_array, const avc_sps* active_sps, avc_sei_message* message);
CODEC_OPERATIONS(sei_payload, kAvcSyntax);

}  // namespace bitstream
