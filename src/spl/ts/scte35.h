// Reads an SCTE 35 splice_info_section, shifts its times and rewrites it in place.
// Twin of bitstream/mpeg2s/scte35/splice_info_section.h: that one has the whole syntax to print and write, this one
// what the demultiplexer needs to move the splice times in place.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "spl/ts/splice_commands.h"
#include "spl/ts/splice_descriptors.h"

namespace SPL_TS {

/// Times count 90 kHz modulo 2^33.
///
/// Of an encrypted section only the clear header is read: it has no command and no descriptors here, and its
/// splice_command_type, which is encrypted too, reads as a private command.
class TSTableSCTE35 {
 public:
  using SpliceCommand = SCTE35::SpliceCommand;
  using SpliceDescriptor = SCTE35::SpliceDescriptor;

  virtual ~TSTableSCTE35() = default;

  /// `data` starts with the section, or with a pointer_field of 0 in front of it.
  bool Parse(std::span<const uint8_t> data);
  /// Rewrites the bytes that were parsed, with a new CRC_32. Reserved bits, stuffing and encrypted bytes stay.
  bool Write(std::span<uint8_t> data);
  bool IsValid() const { return valid_; }

  /// False for splice_null and bandwidth_reservation, which mean the same at any time.
  bool IsTimed() const;
  /// Appends every pts_time.
  void CollectSpliceTimes(std::vector<uint64_t>& times) const;
  /// Lowers every pts_time. In an encrypted section, where they are out of reach, it lowers pts_adjustment.
  void SubtractFromSpliceTimes(uint64_t offset);
  void SubtractFromPtsAdjustment(uint64_t offset);

  /// Moves the section in `data` earlier by `offset`. False when it is unreadable or not timed.
  bool ProcessSCTE35Message(std::span<uint8_t> data, uint64_t offset, bool rewrite_times);

  uint8_t table_id = 0;
  bool section_syntax_indicator = false;
  bool private_indicator = false;
  uint16_t section_length = 0;
  uint8_t protocol_version = 0;
  bool encrypted_packet = false;
  uint8_t encryption_algorithm = 0;
  uint64_t pts_adjustment = 0;
  uint8_t cw_index = 0;
  uint16_t tier = 0;
  uint16_t splice_command_length = 0;
  uint8_t splice_command_type = 0;
  std::unique_ptr<SpliceCommand> command;
  uint16_t descriptor_loop_length = 0;
  std::vector<std::unique_ptr<SpliceDescriptor>> descriptors;
  uint32_t E_CRC_32 = 0;  ///< Still encrypted.
  uint32_t CRC_32 = 0;

 protected:
  /// Called as each is read. The results are not used.
  virtual bool OnCommand(SpliceCommand& /*command*/) { return true; }
  virtual bool OnDescriptor(SpliceDescriptor& /*descriptor*/) { return true; }

 private:
  void HeaderSyntax(auto& s);
  bool ParseClearBody(SPL::FieldReader& reader);
  bool ParseEncryptedBody(std::span<const uint8_t> body);
  void WriteClearBody(SPL::FieldWriter& writer);
  std::vector<uint64_t*> GetPtsTimes() const;

  bool valid_ = false;
  bool pointer_field_present_ = false;
  size_t section_size_ = 0;
};

}  // namespace SPL_TS
