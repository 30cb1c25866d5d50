// The PES data field of EN 300 472 and its data units (EN 300 472, EN 301 775): teletext, VPS, WSS, closed
// captions, monochrome samples and stuffing, as the payload of a PES packet carries them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitstream/common/pass.h"

namespace bitstream {

inline constexpr uint8_t kDataUnitEbuTeletextNonSubtitle = 0x02;
inline constexpr uint8_t kDataUnitEbuTeletextSubtitle = 0x03;
inline constexpr uint8_t kDataUnitInvertedTeletext = 0xC0;
inline constexpr uint8_t kDataUnitVps = 0xC3;
inline constexpr uint8_t kDataUnitWss = 0xC4;
inline constexpr uint8_t kDataUnitClosedCaptioning = 0xC5;
inline constexpr uint8_t kDataUnitMonochrome = 0xC6;
inline constexpr uint8_t kDataUnitStuffing = 0xFF;

/// Under an EBU data_identifier every data unit has this length (EN 300 472, 4.4).
inline constexpr uint8_t kEbuDataUnitLength = 0x2C;

/// 0x10 to 0x1F: EBU data only (EN 300 472, table 2).
constexpr bool IsEbuDataIdentifier(uint8_t data_identifier) { return data_identifier >> 4 == 1; }
/// The EBU identifiers and 0x99 to 0x9B, which EN 301 775 adds for its other VBI data.
constexpr bool CarriesDataUnits(uint8_t data_identifier) {
  return IsEbuDataIdentifier(data_identifier) || (data_identifier >= 0x99 && data_identifier <= 0x9B);
}

/// "unknown_data_field" for an id that selects no class.
const char* GetDataUnitName(uint8_t data_unit_id);

struct TxtDataField;

/// The header of every data unit. A plain `DataUnit` stands for an id that selects no class, and equals no unit.
///
/// Read stays inside data_unit_length and goes on behind it. Measure sets data_unit_length from the fields, and to
/// 0x2C under an EBU data_identifier; Write pads with 0xFF up to it.
struct DataUnit : TaggedObject {
  uint8_t data_unit_id{};
  uint8_t data_unit_length{};

  DataUnit() = default;
  DataUnit(uint8_t id, uint8_t length) : data_unit_id(id), data_unit_length(length) {}

  /// Alone, without the data_identifier of a data field, no length rule of EN 300 472 applies.
  void Walk(Pass& s) final { Frame(s, nullptr); }
  /// `data_identifier` is that of the data field around the unit, or null.
  void Frame(Pass& s, const uint8_t* data_identifier);
  void Syntax(Pass&) override {}
  bool Equals(const TaggedObject&) const override { return false; }
  /// The unit as a teletext unit, or null: cheaper than a cast for each unit of a stream.
  virtual const TxtDataField* AsTeletext() const { return nullptr; }

  bool operator==(const DataUnit&) const = default;

 protected:
  /// The checks on data_unit_length that come before the payload.
  virtual void CheckLength(Pass&) const {}
};

/// EN 300 472, 4.4. The fields keep the bytes as they stand: each byte's bits come last first.
struct TxtDataField : Concrete<TxtDataField, DataUnit> {
  static constexpr uint8_t kFramingCode = 0xE4;

  uint8_t field_parity{};
  uint8_t line_offset{};
  uint8_t framing_code{};
  uint16_t magazine_and_packet_address{};
  std::array<uint8_t, 40> data_block{};

  TxtDataField() = default;
  TxtDataField(uint8_t id, uint8_t length, uint8_t parity, uint8_t offset, uint8_t framing, uint16_t address,
               const std::array<uint8_t, 40>& block)
      : Concrete(id, length),
        field_parity(parity),
        line_offset(offset),
        framing_code(framing),
        magazine_and_packet_address(address),
        data_block(block) {}

  void Syntax(Pass& s) override;
  const TxtDataField* AsTeletext() const override { return this; }
  bool operator==(const TxtDataField&) const = default;

 protected:
  void CheckLength(Pass& s) const override;
};

/// EN 301 775, 4.6: line 16 of the first field.
struct VpsDataField : Concrete<VpsDataField, DataUnit> {
  uint8_t field_parity{};
  uint8_t line_offset{};
  std::array<uint8_t, 13> vps_data_block{};

  VpsDataField() : Concrete(kDataUnitVps, 0) {}
  VpsDataField(uint8_t length, uint8_t parity, uint8_t offset, const std::array<uint8_t, 13>& block)
      : Concrete(kDataUnitVps, length), field_parity(parity), line_offset(offset), vps_data_block(block) {}

  void Syntax(Pass& s) override;
  bool operator==(const VpsDataField&) const = default;

 protected:
  void CheckLength(Pass& s) const override;
};

/// EN 301 775, 4.7: line 23 of the first field.
struct WssDataField : Concrete<WssDataField, DataUnit> {
  uint8_t field_parity{};
  uint8_t line_offset{};
  uint16_t wss_data_block{};  ///< 14 bits.

  WssDataField() : Concrete(kDataUnitWss, 0) {}
  WssDataField(uint8_t length, uint8_t parity, uint8_t offset, uint16_t block)
      : Concrete(kDataUnitWss, length), field_parity(parity), line_offset(offset), wss_data_block(block) {}

  void Syntax(Pass& s) override;
  bool operator==(const WssDataField&) const = default;

 protected:
  void CheckLength(Pass& s) const override;
};

/// EN 301 775, 4.8: line 21 of either field.
struct CcDataField : Concrete<CcDataField, DataUnit> {
  uint8_t field_parity{};
  uint8_t line_offset{};
  uint16_t closed_captioning_data_block{};

  CcDataField() : Concrete(kDataUnitClosedCaptioning, 0) {}
  CcDataField(uint8_t length, uint8_t parity, uint8_t offset, uint16_t block)
      : Concrete(kDataUnitClosedCaptioning, length),
        field_parity(parity),
        line_offset(offset),
        closed_captioning_data_block(block) {}

  void Syntax(Pass& s) override;
  bool operator==(const CcDataField&) const = default;

 protected:
  void CheckLength(Pass& s) const override;
};

/// EN 301 775, 4.9: a segment of luminance samples of one line.
struct MonochromeDataField : Concrete<MonochromeDataField, DataUnit> {
  uint8_t first_segment_flag{};
  uint8_t last_segment_flag{};
  uint8_t field_parity{};
  uint8_t line_offset{};
  uint16_t first_pixel_position{};
  uint8_t n_pixels{};  ///< Measure sets it from `Y_value`.
  std::vector<uint8_t> Y_value;

  MonochromeDataField() : Concrete(kDataUnitMonochrome, 0) {}
  MonochromeDataField(uint8_t length, uint8_t first, uint8_t last, uint8_t parity, uint8_t offset, uint16_t position,
                      uint8_t pixels, std::vector<uint8_t> values)
      : Concrete(kDataUnitMonochrome, length),
        first_segment_flag(first),
        last_segment_flag(last),
        field_parity(parity),
        line_offset(offset),
        first_pixel_position(position),
        n_pixels(pixels),
        Y_value(std::move(values)) {}

  void Syntax(Pass& s) override;
  bool operator==(const MonochromeDataField&) const = default;
};

/// data_unit_length bytes of 0xFF.
struct DataUnitStuffing : Concrete<DataUnitStuffing, DataUnit> {
  DataUnitStuffing() : Concrete(kDataUnitStuffing, 0) {}
  explicit DataUnitStuffing(uint8_t length) : Concrete(kDataUnitStuffing, length) {}

  void Syntax(Pass& s) override;
  bool operator==(const DataUnitStuffing&) const = default;
};

/// Null for an id that selects no class.
std::shared_ptr<DataUnit> CreateDataUnit(uint8_t data_unit_id);

/// The next data unit, or null if it has no class or fails; either way the cursor goes on behind it, by at least a
/// byte. Each unit of a known kind is reported under `ReportCategory::kDataUnit` with the result of its Read, any
/// other under `ReportCategory::kDescriptor` with `kUnknownTag`. In JSON read the unit is created at its defaults,
/// for its Visit to fill. `data_identifier` is that of the enclosing data field, or null.
std::shared_ptr<DataUnit> ReadDataUnit(BitstreamContext& context, const uint8_t* data_identifier = nullptr);

/// EN 300 472, 4.3: the payload of a PES packet of private_stream_1 that carries VBI data.
///
/// Read appends the units to those already held, and reads none under a data_identifier that carries others. A unit
/// that fails is left out, and reading goes on at the next.
struct PES_data_field : SyntaxObject {
  uint8_t data_identifier{};
  std::vector<Shared<DataUnit>> data_units;

  PES_data_field() = default;
  PES_data_field(uint8_t identifier, std::vector<Shared<DataUnit>> units)
      : data_identifier(identifier), data_units(std::move(units)) {}

  void Syntax(Pass& s) override;
  bool operator==(const PES_data_field&) const = default;
};

}  // namespace bitstream
