// The items of an adaptation field's transport private data (ETSI TS 101 154, annex D; CableLabs OC-SP-EBP).
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

inline constexpr uint8_t kAnnouncementSwitchingTag = 0x01;
inline constexpr uint8_t kAuInformationTag = 0x02;
inline constexpr uint8_t kRegisteredPrivateDataTag = 0xDF;
inline constexpr uint32_t kEbpFormatIdentifier = 0x45425030;  // "EBP0"

/// Frames a class's `Syntax` with the tag and length. A field that passes data_field_length gives `kBadData`.
struct PrivateData : TaggedObject {
  uint8_t data_field_tag{};
  uint8_t data_field_length{};

  void Walk(Pass& s) final;
  bool operator==(const PrivateData&) const = default;

 protected:
  explicit PrivateData(uint8_t tag) : data_field_tag(tag) {}

  /// Whether Read takes an item that has fewer bytes than it declares.
  virtual bool MayBeCutShort() const { return false; }
};

struct AnnouncementSwitching : Concrete<AnnouncementSwitching, PrivateData> {
  uint16_t announcement_switching_flag_field{};

  AnnouncementSwitching() : Concrete(kAnnouncementSwitchingTag) {}
  void Syntax(Pass& s) override;
  bool operator==(const AnnouncementSwitching&) const = default;
};

struct AuInformation : Concrete<AuInformation, PrivateData> {
  uint8_t AU_coding_format{};
  uint8_t AU_coding_type_information{};
  uint8_t AU_ref_pic_idc{};
  uint8_t AU_pic_struct{};
  uint8_t AU_PTS_present_flag{};
  uint8_t AU_profile_info_present_flag{};
  uint8_t AU_stream_info_present_flag{};
  uint8_t AU_trick_mode_info_present_flag{};
  uint32_t AU_PTS_32{};
  uint8_t AU_frame_rate_code{};
  uint8_t AU_profile{};
  uint8_t AU_constraint_set0_flag{};
  uint8_t AU_constraint_set1_flag{};
  uint8_t AU_constraint_set2_flag{};
  uint8_t AU_AVC_compatible_flags{};
  uint8_t AU_level{};
  uint16_t AU_max_I_picture_size{};
  uint8_t AU_nominal_I_period{};
  uint8_t AU_max_I_period{};

  // Present if data_field_length reaches beyond the fields above.
  uint8_t AU_Pulldown_info_present_flag{};
  uint8_t AU_flags_extension_1{};
  uint8_t AU_Pulldown_info{};
  uint8_t AU_reserved{};
  std::vector<uint8_t> AU_reserved_byte;

  AuInformation() : Concrete(kAuInformationTag) {}
  void Syntax(Pass& s) override;
  bool operator==(const AuInformation&) const = default;

 private:
  unsigned FixedSize() const;
  void PulldownSyntax(Pass& s);
};

/// The base of the items that a format_identifier tells apart.
struct PrivateDataRegistered : PrivateData {
  uint32_t format_identifier{};

  void Syntax(Pass& s) override;
  bool operator==(const PrivateDataRegistered&) const = default;

 protected:
  explicit PrivateDataRegistered(uint32_t format) : PrivateData(kRegisteredPrivateDataTag), format_identifier(format) {}
};

/// An encoder boundary point.
struct EBP_info : Concrete<EBP_info, PrivateDataRegistered> {
  struct Group {
    uint8_t EBP_grouping_ext_flag{};  ///< Another group follows; Measure sets it.
    uint8_t EBP_grouping_id{};
    bool operator==(const Group&) const = default;
  };

  uint8_t EBP_fragment_flag{};
  uint8_t EBP_segment_flag{};
  uint8_t EBP_SAP_flag{};
  uint8_t EBP_grouping_flag{};
  uint8_t EBP_time_flag{};
  uint8_t EBP_concealment_flag{};
  uint8_t EBP_extension_flag{};
  uint8_t EBP_ext_partition_flag{};
  uint8_t EBP_SAP_type{};
  std::vector<Group> groups;
  uint64_t EBP_acquisition_time{};
  uint8_t EBP_ext_partitions{};
  std::vector<uint8_t> EBP_reserved_byte;

  EBP_info() : Concrete(kEbpFormatIdentifier) {}
  void Syntax(Pass& s) override;
  bool operator==(const EBP_info&) const = default;

 private:
  void GroupsSyntax(Pass& s);
};

/// Any other item, as raw bytes. Private data need not follow the tag and length scheme at all, so this item may
/// hold fewer bytes than it declares; Measure only ever raises its length, and such data is rewritten as it came.
struct PrivateDataUnknown : Concrete<PrivateDataUnknown, PrivateData> {
  std::vector<uint8_t> data;

  PrivateDataUnknown() : Concrete(0) {}
  void Syntax(Pass& s) override;
  bool operator==(const PrivateDataUnknown&) const = default;

 private:
  bool MayBeCutShort() const override { return true; }
};

const char* GetPrivateDataName(const PrivateData& item);

/// Reads the item at the cursor inside its declared length, reports the outcome, and leaves the cursor behind it
/// whatever happens. Gives null for an item that fails. In JSON read it gives the object at its defaults.
std::shared_ptr<PrivateData> private_data_read(BitstreamContext& context);

}  // namespace bitstream
