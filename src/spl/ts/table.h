// The base of all PSI and SI tables: one section's header and bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "spl/frame/field_pass.h"
#include "spl/frame/header.h"
#include "spl/ts/section_assembler.h"

namespace SPL_TS {

/// Values of table_id (ISO/IEC 13818-1, table 2-31; EN 300 468, table 2).
namespace TableId {

inline constexpr uint8_t kPAT = 0x00;
inline constexpr uint8_t kPMT = 0x02;
inline constexpr uint8_t kObjectDescriptors = 0x05;
inline constexpr uint8_t kBAT = 0x4A;
inline constexpr uint8_t kTDT = 0x70;
inline constexpr uint8_t kStuffing = 0x72;
inline constexpr uint8_t kTOT = 0x73;

constexpr bool IsNIT(uint8_t id) { return id == 0x40 || id == 0x41; }
constexpr bool IsSDT(uint8_t id) { return id == 0x42 || id == 0x46; }
constexpr bool IsEIT(uint8_t id) { return id >= 0x4E && id <= 0x6F; }

}  // namespace TableId

class TSTable : public SPL::BaseHeaderSimple {
 public:
  static constexpr size_t kHeaderSize = 8;

  /// Appends as `AppendSection` does. True when that completed the section and `Parse` accepted it; a refused
  /// section is dropped, and its storage kept for the next.
  virtual bool AddData(std::span<const uint8_t> data, size_t& taken, bool first);
  /// Starts a section (`first`) or continues the pending one with as many bytes as it lacks. False when there is
  /// nothing to continue.
  virtual bool AppendSection(std::span<const uint8_t> data, size_t& taken, bool first);
  /// Here only the long-form header, unchecked: missing bytes read as 0. The tables check and read all.
  virtual bool Parse(std::span<const uint8_t> section);

  /// `AddData` for a whole section.
  bool SetSection(std::span<const uint8_t> section);
  /// The bytes gathered so far, from table_id on.
  std::span<const uint8_t> GetSection() const { return buffer_.GetBytes(); }
  void FreeSection() { buffer_ = {}; }
  static uint8_t GetPointerField(std::span<const uint8_t> payload) { return payload.empty() ? 0 : payload[0]; }

  uint8_t table_id = 0;
  bool section_syntax_indicator = false;
  bool private_indicator = false;
  uint16_t section_length = 0;
  uint16_t table_id_extension = 0;
  uint8_t version_number = 0;
  uint8_t current_next_indicator = 0;
  uint8_t section_number = 0;
  uint8_t last_section_number = 0;

 protected:
  /// Begins a table's parse: reads the header and leaves the table invalid. Gives a reader over the bytes between
  /// the header and the CRC_32, or nothing when the section is cut short or its CRC is wrong.
  std::optional<SPL::FieldReader> OpenSection(std::span<const uint8_t> section);
  /// Reads a length of 12 bits and that many bytes of descriptors.
  static void ReadDescriptorLoop(SPL::FieldReader& reader, std::vector<uint8_t>& loop);
  /// Appends entries read by `read_entry` while `header_size` bytes are left. False when one overruns the reader.
  template <class Entry>
  static bool ReadEntries(SPL::FieldReader& reader, size_t header_size, std::vector<Entry>& entries,
                          auto&& read_entry) {
    while (!reader.Failed() && reader.GetRest().size() >= header_size) {
      Entry entry;
      read_entry(entry);
      if (!reader.Failed()) entries.push_back(std::move(entry));
    }
    return !reader.Failed();
  }
  /// The same for entries that own storage, which `read_entry` reads anew in every field: they come from `spares`,
  /// where `Recycle` put those of the last parse, so that a table that parses one section after another takes no
  /// memory anew once it has held as many entries as long. Entry i is always the same, so each grows only to the
  /// longest that position has held.
  template <class Entry>
  static bool ReadEntries(SPL::FieldReader& reader, size_t header_size, std::vector<Entry>& entries,
                          std::vector<Entry>& spares, auto&& read_entry) {
    while (!reader.Failed() && reader.GetRest().size() >= header_size) {
      if (spares.empty()) spares.emplace_back();
      read_entry(spares.back());
      if (reader.Failed()) break;
      entries.push_back(std::move(spares.back()));
      spares.pop_back();
    }
    return !reader.Failed();
  }
  /// Empties `entries` into `spares`, the first last, so that the next parse takes them in the same order.
  template <class Entry>
  static void Recycle(std::vector<Entry>& entries, std::vector<Entry>& spares) {
    for (; !entries.empty(); entries.pop_back()) spares.push_back(std::move(entries.back()));
  }

 private:
  void ParseHeader(std::span<const uint8_t> section);

  SectionBuffer buffer_;
};

/// An entry of an SI table's loop.
struct TSTableEntry {
  std::vector<uint8_t> descriptors;

  void SetData(std::span<const uint8_t> loop) { descriptors.assign(loop.begin(), loop.end()); }
};

}  // namespace SPL_TS
