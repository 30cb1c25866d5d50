/*
 * Maps the data_unit_id of a VBI unit to a class and lets one field description per class serve
 * reading, measuring, writing and visiting. On a binary read, PES_data_field::Syntax calls
 * ReadDataUnit until no bits are left; that moves the shared cursor past the unit first and parses
 * through a copy of the context, so a bad unit cannot shift the next one. In the other passes the
 * units of the list go through Frame directly. Frame handles the two header bytes and calls the
 * class's CheckLength and Syntax.
 */
#include "bitstream/dvb_teletext/data_units.h"
#include "bitstream/common/log_sources.h"

#include <algorithm>

namespace bitstream {
namespace {

constexpr size_t kUnitHeaderSize = 2;

struct UnitClass {
  uint8_t id;
  const char* name;
  std::shared_ptr<DataUnit> (*create)(uint8_t id);
};

// Sets the id after construction because three ids share TxtDataField, whose default constructor
// leaves it at 0.
template <class T>
std::shared_ptr<DataUnit> Create(uint8_t id) {
  auto unit = std::make_shared<T>();
  unit->data_unit_id = id;
  return unit;
}

constexpr UnitClass kClasses[] = {
    {kDataUnitEbuTeletextNonSubtitle, "ttx_data_field", Create<TxtDataField>},
    {kDataUnitEbuTeletextSubtitle, "ttx_data_field", Create<TxtDataField>},
    {kDataUnitInvertedTeletext, "ttx_data_field", Create<TxtDataField>},
    {kDataUnitVps, "vps_data_field", Create<VpsDataField>},
    {kDataUnitWss, "wss_data_field", Create<WssDataField>},
    {kDataUnitClosedCaptioning, "closed_captioning_data_field", Create<CcDataField>},
    {kDataUnitMonochrome, "monochrome_data_field", Create<MonochromeDataField>},
    {kDataUnitStuffing, "stuffing", Create<DataUnitStuffing>},
};

const UnitClass* ClassOf(uint8_t id) {
  const auto* found = std::ranges::find(kClasses, id, &UnitClass::id);
  return found == std::end(kClasses) ? nullptr : found;
}

/// From the unit's first byte past its length, or to the end of what is left.
void SkipUnit(BitstreamContext& context) {
  // The length byte is read once two bytes are known to be left, and the step is capped at the end
  // of the data. A length of 0x2C moves the cursor by 46 bytes, or by 20 if 20 are left. Even a
  // length of 0 moves it by 2, which keeps the loop in PES_data_field::Syntax finite.
  const size_t left = static_cast<size_t>(context.end - context.cursor);
  context.cursor =
      left < kUnitHeaderSize ? context.end : context.cursor + std::min(kUnitHeaderSize + context.cursor[1], left);
  context.bit_pos = 0;
}

/// The leading bits of the line-based units (EN 301 775, 4.5).
void LineSyntax(Pass& s, uint8_t& field_parity, uint8_t& line_offset) {
  // 2 + 1 + 5 bits make one whole byte, so the payload behind them starts on a byte boundary.
  s.Reserved(2);
  s.Bits(1, FIELD(field_parity));
  s.Bits(5, FIELD(line_offset));
}

/// A unit that only line `line` of the first field carries.
void FirstFieldLine(Pass& s, uint8_t& field_parity, uint8_t& line_offset, const char* line_name, uint8_t line) {
  s.Reserved(2);
  s.Bits(1, FIELD(field_parity));
  s.RequireEq(FIELD(field_parity), "1", 1);
  s.Bits(5, FIELD(line_offset));
  s.RequireEq(FIELD(line_offset), line_name, line);
}

}  // namespace

const char* GetDataUnitName(uint8_t data_unit_id) {
  const UnitClass* known = ClassOf(data_unit_id);
  return known ? known->name : "unknown_data_field";
}

std::shared_ptr<DataUnit> CreateDataUnit(uint8_t data_unit_id) {
  const UnitClass* known = ClassOf(data_unit_id);
  return known ? known->create(data_unit_id) : nullptr;
}

// A read takes the length first, since it bounds the payload. The other passes run the payload
// first and work out the length or the padding from the bits it took.
void DataUnit::Frame(Pass& s, const uint8_t* data_identifier) {
  s.LogAs(log_sources::kTeletextHeaders);
  const ScopeGuard scope = s.Scope(s.visiting() ? GetDataUnitName(data_unit_id) : nullptr);
  s.Bits(8, FIELD(data_unit_id));
  s.Bits(8, FIELD(data_unit_length));
  const bool ebu = data_identifier && IsEbuDataIdentifier(*data_identifier);
  if (ebu) s.RequireEq(FIELD(data_unit_length), "0x2c", kEbuDataUnitLength);
  CheckLength(s);
  if (s.reading()) {
    // `payload` has to live until Syntax returns: it keeps the read inside data_unit_length, and a
    // payload that needs more fails with kBadData.
    const Pass::Region payload = s.Within(8, FIELD(data_unit_length));
    s.OnOverrun(kBadData);
    return Syntax(s);
  }

  const uint64_t start = s.BitPosition();
  Syntax(s);
  if (s.visiting() || !s.ok()) return;
  // Rounded up to whole bytes: the 24 bits of a WSS unit give 3. Under an EBU data_identifier
  // Measure then sets the length to 44, and the stuffing at the end accounts for the other 41.
  const uint64_t used = (s.BitPosition() - start + 7) / 8;
  if (s.measuring()) {
    const uint64_t length = ebu ? kEbuDataUnitLength : used;
    // The length has to fit its 8-bit field, and the fields of an EBU unit have to fit in 44
    // bytes.
    if (used > length || length > UINT8_MAX) return s.Fail(kBadData);
    data_unit_length = static_cast<uint8_t>(length);
  }
  if (data_unit_length > used) s.Stuffing(data_unit_length - used);
}

// Applies without an EBU data_identifier too: 1 byte for the line, 1 for the framing code, 2 for
// the address and 40 of data make 44.
void TxtDataField::CheckLength(Pass& s) const { s.RequireEq(FIELD(data_unit_length), "0x2C", kEbuDataUnitLength); }

void TxtDataField::Syntax(Pass& s) {
  LineSyntax(s, field_parity, line_offset);
  s.Bits(8, FIELD(framing_code));
  s.Bits(16, FIELD(magazine_and_packet_address));
  s.Values(8, FIELD(data_block));
}

void VpsDataField::CheckLength(Pass& s) const {
  // A minimum of 14 bytes, 1 for the line and 13 for the block; a longer unit passes.
  s.RequireGe(FIELD(data_unit_length), "(2+1+5+104)/8", (2 + 1 + 5 + 104) / 8);
}

void VpsDataField::Syntax(Pass& s) {
  FirstFieldLine(s, field_parity, line_offset, "16", 16);
  s.Values(8, FIELD(vps_data_block));
}

void WssDataField::CheckLength(Pass& s) const {
  s.RequireGe(FIELD(data_unit_length), "(2+1+5+14+2) / 8", (2 + 1 + 5 + 14 + 2) / 8);
}

void WssDataField::Syntax(Pass& s) {
  FirstFieldLine(s, field_parity, line_offset, "23", 23);
  s.Bits(14, FIELD(wss_data_block));
  s.Reserved(2);
}

void CcDataField::CheckLength(Pass& s) const {
  s.RequireGe(FIELD(data_unit_length), "(2+1+5+16) / 8", (2 + 1 + 5 + 16) / 8);
}

void CcDataField::Syntax(Pass& s) {
  LineSyntax(s, field_parity, line_offset);
  s.RequireEq(FIELD(line_offset), "21", 21);
  s.Bits(16, FIELD(closed_captioning_data_block));
}

void MonochromeDataField::Syntax(Pass& s) {
  s.Bits(1, FIELD(first_segment_flag));
  s.Bits(1, FIELD(last_segment_flag));
  s.Bits(1, FIELD(field_parity));
  s.Bits(5, FIELD(line_offset));
  s.RequireRange(FIELD(line_offset), "7", 7, "23", 23);
  s.Bits(16, FIELD(first_pixel_position));
  s.RequireRange(FIELD(first_pixel_position), "0", 0, "719", 719);
  // At the limit of 251 samples the payload takes 1 + 2 + 1 + 251 = 255 bytes, the most that
  // data_unit_length can state.
  const Extent pixels = s.Count(8, FIELD(n_pixels), Y_value);
  s.RequireRange(FIELD(n_pixels), "1", 1, "251", 251);
  s.Bytes(FIELD(Y_value), pixels);
}

// The size comes from data_unit_length itself, so Measure arrives at the same value again unless
// an EBU data_identifier raises it to 44.
void DataUnitStuffing::Syntax(Pass& s) { s.Stuffing(data_unit_length); }

std::shared_ptr<DataUnit> ReadDataUnit(BitstreamContext& context, const uint8_t* data_identifier) {
  const bool json = context.mode == VisitMode::kJsonRead;
  // Peeking leaves the id in place for Frame to read again. An id that cannot be read becomes 0,
  // which has no class.
  const uint8_t kind = static_cast<uint8_t>(PeekTag(context, "data_unit_id", 0, 8).value_or(0));
  // Copied before SkipUnit moves the cursor, because the copy marks where the unit starts.
  BitstreamContext unit_context = context;
  if (!json) SkipUnit(context);

  std::shared_ptr<DataUnit> unit = CreateDataUnit(kind);
  if (!unit) {
    // A kind without a class is reported as an unknown descriptor is.
    Report(context, ReportCategory::kDescriptor, kind, kUnknownTag);
    return nullptr;
  }
  if (json) return unit;
  Pass pass(Pass::kRead, unit_context);
  unit->Frame(pass, data_identifier);
  Report(context, ReportCategory::kDataUnit, kind, pass.result());
  return pass.ok() ? unit : nullptr;
}

void PES_data_field::Syntax(Pass& s) {
  s.LogAs(log_sources::kTeletextHeaders);
  const ScopeGuard scope = s.Scope("PES_data_field");
  s.Bits(8, FIELD(data_identifier));
  if (s.reading()) {
    if (!s.ok() || !CarriesDataUnits(data_identifier)) return;
    BitstreamContext& context = s.context();
    while (BitsLeft(context) > 0) {
      if (auto unit = ReadDataUnit(context, &data_identifier)) data_units.emplace_back(std::move(unit));
    }
    return;
  }
  const ScopeGuard units = s.Scope("data_units");
  s.List(FIELD(data_units), kToEnd, [&](Shared<DataUnit>& unit) {
    if (s.reading_json()) unit = ReadDataUnit(s.context(), &data_identifier);
    if (unit) unit->Frame(s, &data_identifier);
  });
  // Kinds without a class leave null entries in a JSON read. They go once the list has been
  // walked, as erasing during the walk would shift the entries still to come.
  if (s.reading_json()) std::erase(data_units, nullptr);
}

}  // namespace bitstream
