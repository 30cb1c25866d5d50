/*
 * Gathers a section piece by piece in `buffer_` and hands it to the virtual `Parse` once it is
 * whole. The header fields are read again after each piece, so until then they may hold zeros for
 * bytes still to come. Table parsers start from `OpenSection`, which checks length and CRC before
 * it gives out a reader.
 */
#include "spl/ts/table.h"

#include <algorithm>
#include <array>

#include "spl/ts/crc.h"

namespace SPL_TS {

bool TSTable::AddData(std::span<const uint8_t> data, size_t& taken, bool first) {
  if (!AppendSection(data, taken, first) || !buffer_.IsComplete()) return false;
  if (Parse(GetSection())) return true;
  // `taken` keeps its count, so the caller can still step over the refused bytes.
  buffer_.Clear();
  return false;
}

bool TSTable::AppendSection(std::span<const uint8_t> data, size_t& taken, bool first) {
  taken = 0;
  if (!first && !buffer_.IsPending()) return false;
  // A new start discards a section left unfinished.
  if (first) buffer_.Clear();
  taken = buffer_.Append(data);
  ParseHeader(GetSection());
  return true;
}

bool TSTable::SetSection(std::span<const uint8_t> section) {
  size_t taken = 0;
  return AddData(section, taken, true);
}

bool TSTable::Parse(std::span<const uint8_t> section) {
  ParseHeader(section);
  return SetValid();
}

void TSTable::ParseHeader(std::span<const uint8_t> section) {
  std::array<uint8_t, kHeaderSize> header{};
  std::copy_n(section.begin(), std::min(section.size(), kHeaderSize), header.begin());
  SPL::FieldReader reader(header);
  reader.Bits(8, table_id);
  reader.Bits(1, section_syntax_indicator);
  reader.Bits(1, private_indicator);
  reader.Reserved(2);
  reader.Bits(12, section_length);
  reader.Bits(16, table_id_extension);
  reader.Reserved(2);
  reader.Bits(5, version_number);
  reader.Bits(1, current_next_indicator);
  reader.Bits(8, section_number);
  reader.Bits(8, last_section_number);
}

std::optional<SPL::FieldReader> TSTable::OpenSection(std::span<const uint8_t> section) {
  SetValid(false);
  ParseHeader(section);
  const size_t size = kSectionPrefixSize + section_length;
  // A section_length of 13 makes 16 bytes: 8 of header, 4 for the reader, 4 of CRC_32. Below 9,
  // header and CRC do not fit. `first(size)` relies on this check.
  if (size < kHeaderSize + SPL::kCrc32Size || size > section.size()) return std::nullopt;
  if (!SPL::Crc32Mpeg2Check(section.first(size))) return std::nullopt;
  return SPL::FieldReader(section.first(size - SPL::kCrc32Size).subspan(kHeaderSize));
}

void TSTable::ReadDescriptorLoop(SPL::FieldReader& reader, std::vector<uint8_t>& loop) {
  size_t length = 0;
  reader.Bits(12, length);
  const auto bytes = reader.Take(length);
  // Copied, so the loop outlives the section's bytes.
  loop.assign(bytes.begin(), bytes.end());
}

}  // namespace SPL_TS
