// The header of a PES packet (ISO/IEC 13818-1, 2.4.3.6). The payload is not part of the object.
#pragma once

#include <optional>

#include "bitstream/common/pass.h"

namespace bitstream {

struct PesPacket final : SyntaxObject {
  uint8_t stream_id{};
  uint16_t PES_packet_length{};  ///< 0 for an unbounded packet.
  uint8_t PES_scrambling_control{};
  uint8_t PES_priority{};
  uint8_t data_alignment_indicator{};
  uint8_t copyright{};
  uint8_t original_or_copy{};
  uint8_t PTS_DTS_flags{};
  uint8_t ESCR_flag{};
  uint8_t ES_rate_flag{};
  uint8_t DSM_trick_mode_flag{};
  uint8_t additional_copy_info_flag{};
  uint8_t PES_CRC_flag{};
  uint8_t PES_extension_flag{};  ///< Written as 0 while `PES_extension_data` is empty.
  uint8_t PES_header_data_length{};
  uint64_t PTS{};   ///< 90 kHz.
  uint64_t DTS{};   ///< 90 kHz.
  uint64_t ESCR{};  ///< 27 MHz.
  uint32_t ES_rate{};
  uint8_t trick_mode_control{};
  uint8_t field_id{};
  uint8_t intra_slice_refresh{};
  uint8_t frequency_truncation{};
  uint8_t rep_cntrl{};
  uint8_t additional_copy_info{};
  uint16_t previous_PES_packet_CRC{};
  /// The extension, undecoded, with any stuffing behind it. Of the renderings only JSON has it.
  std::vector<uint8_t> PES_extension_data;

  // Read and JSON read take these from the two lengths, and Measure builds the lengths from them.
  std::optional<uint32_t> payload_length;  ///< Absent if the packet is unbounded, empty or padding.
  uint8_t stuffing_length{};
  bool unbounded{};  ///< Without a `payload_length`, PES_packet_length stays 0.

  /// Whether `stream_id` is one that has the fields from PES_scrambling_control on.
  bool HasOptionalHeader() const;
  bool HasPts() const { return PTS_DTS_flags & 2; }
  bool HasDts() const { return (PTS_DTS_flags & 3) == 3; }

  void Syntax(Pass& s) override;
  bool operator==(const PesPacket&) const = default;

 private:
  /// The bytes that the flags call for, the extension included.
  size_t FieldsSize() const;
  void FlagsSyntax(Pass& s);
  void FieldsSyntax(Pass& s);
  void TrickModeSyntax(Pass& s);
  void TailSyntax(Pass& s);
  void SetLengths(Pass& s);
  void UpdatePayloadLength();
};

}  // namespace bitstream
