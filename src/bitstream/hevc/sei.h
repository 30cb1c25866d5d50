// The messages of an HEVC prefix or suffix SEI NAL unit (H.265 7.3.2.4, 7.3.5, D.2.1).
// Twin of spl/hevc/sei.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "bitstream/hevc/sei_payloads.h"

namespace bitstream {

/// The values of payloadType that are parsed: the picture hash in a suffix unit, the others in a prefix unit.
enum HevcSeiType : uint32_t {
  kHevcSeiBufferingPeriod = 0,
  kHevcSeiPicTiming = 1,
  kHevcSeiUserDataUnregistered = 5,
  kHevcSeiActiveParameterSets = 129,
  kHevcSeiPictureHash = 132,
  kHevcSeiMasteringDisplay = 137,
  kHevcSeiContentLightLevel = 144,
  kHevcSeiAlternativeTransfer = 147,
};

struct hevc_sei_message {
  uint32_t payloadType{};
  uint32_t payloadSize{};  ///< Without emulation prevention bytes; 0 after a failed payload. A measuring pass sets it.
  uint8_t parsed{};        ///< 0 for a payload that is not supported or failed, which is not written.
  std::variant<std::monostate, hevc_buffering_period, hevc_pic_timing, hevc_user_data_unregistered,
               hevc_active_parameter_sets, hevc_mastering_display_colour_volume, hevc_content_light_level_info,
               hevc_alternative_transfer_characteristics, hevc_decoded_picture_hash>
      payload;
};

struct hevc_sei_list {
  hevc_nalu nalu{};  ///< Of the last unit that was read to its end.
  std::vector<hevc_sei_message> messages;

  uint64_t count() const { return messages.size(); }
};

/// The parameter sets that payloads depend on; a store's `SeiSets()` gives them.
struct HevcSeiSets {
  const HevcVpsArray& vps_array;
  const HevcSpsArray& sps_array;
  const hevc_sps* active_sps;  ///< May be null.
};

/// Appends the messages of the unit behind `nalu` to the list, and copies their picture timing into `nalu`. It goes
/// on after a payload that is not supported or wrongly closed; any other failure ends it.
Result hevc_sei_read(BitstreamContext& context, hevc_nalu* nalu, const HevcSeiSets& sets, hevc_sei_list* list);

/// The same for one message.
Result hevc_sei_message_OP_READ(BitstreamContext& context, hevc_nalu* nalu, const HevcSeiSets& sets,
                                hevc_sei_list* list);

/// Empties the list, which may be null.
void hevc_sei_free(hevc_sei_list* list);

/// Copies the messages only. A null or empty source changes nothing; a failed copy leaves the destination empty.
Result hevc_sei_list_copy(const hevc_sei_list* source, hevc_sei_list* destination);

/// Replaces `output` with one NAL unit that holds the parsed messages.
Result hevc_sei_write(std::vector<uint8_t>& output, NalPrefix prefix, const HevcSeiSets& sets, hevc_sei_list* list);

/// Replaces `output` with the payload alone, without emulation prevention, and sets `payloadSize` to its length.
Result hevc_sei_payload_raw_serialize(std::vector<uint8_t>& output, const HevcSeiSets& sets, hevc_sei_message* message,
                                      bool prefix);

/// Measures or writes the parsed messages and the trailing bits. A write needs a measuring pass before it.
void hevc_sei_rbsp_OP(CodecPass& s, const HevcSeiSets& sets, hevc_sei_list* list);
inline constexpr CodecOperation hevc_sei_rbsp_OP_SIZE(hevc_sei_rbsp_OP, CodecPass::Mode::kMeasure, kHevcSeiSyntax);
inline constexpr CodecOperation hevc_sei_rbsp_OP_WRITE(hevc_sei_rbsp_OP, CodecPass::Mode::kWrite, kHevcSeiSyntax);

/// The payload and, unless it fills exactly `payloadSize` bytes, its closing bits. A read expects the type and size in
/// the message and a context that ends with the payload. A type that is not supported gives `kNotImplemented` there,
/// and no bits in the other passes.
void hevc_sei_payload_OP(CodecPass& s, const hevc_nalu& nalu, const HevcSeiSets& sets, hevc_sei_message* message);
HEVC_SEI_OPERATIONS(hevc_sei_payload);

}  // namespace bitstream
