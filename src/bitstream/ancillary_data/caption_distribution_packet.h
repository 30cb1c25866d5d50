// The caption distribution packet of CEA-708: caption data with an optional time code and service information,
// in a buffer that holds exactly one packet.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/common/stream.h"

namespace bitstream {

struct cdp_header : SyntaxObject {
  static constexpr uint16_t kIdentifier = 0x9669;

  uint16_t cdp_identifier{kIdentifier};
  uint8_t cdp_length{};  ///< Of the whole packet; Read does not check it.
  uint8_t cdp_frame_rate{};
  uint8_t time_code_present{};
  uint8_t ccdata_present{};
  uint8_t svcinfo_present{};
  uint8_t svc_info_start{};
  uint8_t svc_info_change{};
  uint8_t svc_info_complete{};
  uint8_t caption_service_active{};
  uint16_t cdp_hdr_sequence_cntr{};

  void Syntax(Pass& s) override;
  bool operator==(const cdp_header&) const = default;
};

struct time_code_section : SyntaxObject {
  static constexpr uint8_t kId = 0x71;

  uint8_t time_code_section_id{kId};
  uint8_t tc_10hrs{};
  uint8_t tc_1hrs{};
  uint8_t tc_10min{};
  uint8_t tc_1min{};
  uint8_t tc_field_flag{};
  uint8_t tc_10sec{};
  uint8_t tc_1sec{};
  uint8_t drop_frame_flag{};
  uint8_t tc_10fr{};
  uint8_t tc_1fr{};

  void Syntax(Pass& s) override;
  bool operator==(const time_code_section&) const = default;
};

struct ccdata_section : SyntaxObject {
  static constexpr uint8_t kId = 0x72;

  struct Entry {
    uint8_t cc_valid{};
    uint8_t cc_type{};
    uint8_t cc_data_1{};
    uint8_t cc_data_2{};
    bool operator==(const Entry&) const = default;
  };

  uint8_t ccdata_id{kId};
  uint8_t cc_count{};  ///< 5 bits.
  std::vector<Entry> entries;

  void Syntax(Pass& s) override;
  bool operator==(const ccdata_section&) const = default;
};

struct ccsvcinfo_section : SyntaxObject {
  static constexpr uint8_t kId = 0x73;

  struct Entry {
    uint8_t csn_size{};
    uint8_t caption_service_number{};  ///< 5 bits when `csn_size` is 1, else 6.
    uint8_t svc_data_byte_1{};
    uint8_t svc_data_byte_2{};
    uint8_t svc_data_byte_3{};
    uint8_t svc_data_byte_4{};
    uint8_t svc_data_byte_5{};
    uint8_t svc_data_byte_6{};
    bool operator==(const Entry&) const = default;
  };

  uint8_t ccsvcinfo_id{kId};
  uint8_t svc_info_start{};
  uint8_t svc_info_change{};
  uint8_t svc_info_complete{};
  uint8_t svc_count{};  ///< 4 bits.
  std::vector<Entry> entries;

  void Syntax(Pass& s) override;
  bool operator==(const ccsvcinfo_section&) const = default;
};

/// Read checks the checksum over the context's whole buffer, which must therefore hold this one packet; Write
/// stores the checksum of what it has written before it.
struct cdp_footer : SyntaxObject {
  static constexpr uint8_t kId = 0x74;

  uint8_t cdp_footer_id{kId};
  uint16_t cdp_ftr_sequence_cntr{};
  uint8_t packet_checksum{};

  void Syntax(Pass& s) override { Syntax(s, 0); }
  /// For a packet that starts `start` bytes into the context's buffer.
  void Syntax(Pass& s, uint64_t start);
  bool operator==(const cdp_footer&) const = default;
};

/// Sections whose id is in 0x75 to 0xEF are stepped over by Read and not kept, so Write leaves them out.
/// Measure sets `cdp_length` and the counts.
struct cdp : SyntaxObject {
  cdp_header header;
  time_code_section time_code;
  ccdata_section ccdata;
  ccsvcinfo_section ccsvcinfo;
  cdp_footer footer;

  void Syntax(Pass& s) override;
  bool operator==(const cdp&) const = default;
};

/// Steps over the future sections at the cursor, up to the footer or the end of the data.
Result FutureSection_OP_READ(BitstreamContext& context);

/// The value that makes the sum of a packet's bytes 0 modulo 256, for a packet whose last byte is the checksum.
uint8_t CdpChecksum(std::span<const uint8_t> packet);

}  // namespace bitstream
