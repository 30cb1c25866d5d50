// The section that cues a splice or an advertising break (SCTE 35, 9.6).
// Twin of spl/ts/scte35.h: that one moves the splice times in place, this one the whole syntax to print and write.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/psi/section.h"
#include "bitstream/mpeg2s/scte35/splice_commands.h"

namespace bitstream {

/// Every pass gives `kNotImplemented` for an enciphered section and for a command type without a class.
struct SpliceInfoSection : SectionOf<SpliceInfoSection, TABLE_ID_splice_info_section, 0> {
  static constexpr uint8_t kUnspecifiedSapType = 3;

  uint8_t sap_type = kUnspecifiedSapType;
  uint8_t protocol_version{};  ///< Not compared.
  uint8_t encrypted_packet{};
  uint8_t encryption_algorithm{};
  uint64_t pts_adjustment{};  ///< 90 kHz.
  uint8_t cw_index{};
  uint16_t tier{};
  Shared<SpliceCommand> splice_command;  ///< A section without one cannot be written or printed.
  uint16_t descriptor_loop_length{};
  std::vector<Shared<SpliceDescriptor>> splice_descriptors;
  std::vector<uint8_t> alignment_stuffing;
  uint32_t E_CRC_32{};  ///< No pass carries it.

  SpliceInfoSection() = default;
  SpliceInfoSection(uint16_t length, uint8_t sap, uint8_t protocol, uint8_t encrypted, uint8_t algorithm,
                    uint64_t adjustment, uint8_t control_word, uint16_t authorization_tier,
                    Shared<SpliceCommand> command, uint16_t loop_length, std::vector<Shared<SpliceDescriptor>> loop,
                    std::vector<uint8_t> stuffing, uint32_t encrypted_crc, uint32_t crc);

  void Syntax(Pass& s) override;
  bool operator==(const SpliceInfoSection& other) const;

 private:
  bool HasCrc() const override { return true; }
  void Command(Pass& s);
  void Descriptors(Pass& s);
};

}  // namespace bitstream
