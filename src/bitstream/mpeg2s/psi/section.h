// The base of all sections (ISO/IEC 13818-1, 2.4.4), and the section that keeps any table as raw bytes.
#pragma once

#include "bitstream/common/pass.h"
#include "bitstream/mpeg2s/descriptors/tags.h"
#include "bitstream/mpeg2s/psi/table_id.h"
#include "standards/mpeg2_ts.h"

namespace bitstream {

/// table_id and the two bytes that end in section_length.
inline constexpr size_t kSectionHeaderSize = 3;
inline constexpr uint16_t kMaxSectionLength = 4093;
/// The limit for the tables of ISO/IEC 13818-1 and for most of DVB's.
inline constexpr uint16_t kMaxPsiSectionLength = 1021;
using standards::mpeg2_ts::kNullPid;

/// The section_length of the section that `data` starts with; 0 if there are fewer than three bytes.
uint16_t GetSectionLength(std::span<const uint8_t> data);
inline uint16_t GetSectionLength(const BitstreamContext& context) { return GetSectionLength(RemainingBytes(context)); }

/// The same with the header counted; 0 if there are fewer than three bytes.
size_t GetSectionSize(std::span<const uint8_t> data);
inline size_t GetSectionSize(const BitstreamContext& context) { return GetSectionSize(RemainingBytes(context)); }

/// Frames a class's `Syntax`, which runs from the bit after section_syntax_indicator up to CRC_32 and carries
/// section_length with `Bits`. The frame confines Read to the section, sets the length in Measure, and checks or
/// computes the CRC. Read consumes nothing of a section that is not all there, and all of any other.
struct Section : TaggedObject {
  static constexpr TagSpace kSpace = TagSpace::kSection;

  uint8_t table_id{};
  uint8_t section_syntax_indicator{};
  uint16_t section_length{};
  uint8_t version_number{};
  uint8_t current_next_indicator{};
  uint8_t section_number{};
  uint8_t last_section_number{};
  uint32_t CRC_32{};  ///< Write stores it.

  // Not on the wire, and not compared.
  uint16_t PID = kNullPid;
  uint32_t repetition_rate{};  ///< Milliseconds.

  const char* GetName() const { return SectionTableName(table_id); }
  void Walk(Pass& s) final;
  /// The header and CRC only; `SectionEqual` compares whole sections.
  bool operator==(const Section& other) const;

 protected:
  Section(uint8_t id, uint8_t syntax_indicator, uint16_t length = 0, uint8_t version = 0, uint8_t current = 0,
          uint8_t number = 0, uint8_t last_number = 0, uint32_t crc = 0);

  virtual bool HasCrc() const { return section_syntax_indicator != 0; }

  /// Requires section_syntax_indicator 1, then carries the '0' bit, two reserved bits and section_length.
  void PsiLength(Pass& s);
  /// version_number to last_section_number, without the reserved bits before them.
  void Numbering(Pass& s);
  /// The same, and section_number may not pass last_section_number.
  void CheckedNumbering(Pass& s);

 private:
  void Header(Pass& s);
  void ReadFrame(Pass& s);
};

/// The direct base of a section class; `kTableId` is the first of the ids that it serves.
template <class Derived, uint8_t kTableId, uint8_t kSyntaxIndicator = 1>
struct SectionOf : Concrete<Derived, Section> {
  static constexpr uint8_t kTag = kTableId;

  explicit SectionOf(uint16_t length = 0, uint8_t version = 0, uint8_t current = 0, uint8_t number = 0,
                     uint8_t last_number = 0, uint32_t crc = 0)
      : Concrete<Derived, Section>(kTableId, kSyntaxIndicator, length, version, current, number, last_number, crc) {}
  bool operator==(const SectionOf&) const = default;
};

inline bool SectionEqual(const Section& a, const Section& b) { return a.Equals(b); }

/// Any table that has no class of its own.
struct PrivateSection : Concrete<PrivateSection, Section> {
  uint8_t private_indicator{};
  uint16_t table_id_extension{};  ///< Long form only.
  std::vector<uint8_t> private_data_byte;

  PrivateSection();
  void Syntax(Pass& s) override;
  bool operator==(const PrivateSection& other) const;
};

}  // namespace bitstream
