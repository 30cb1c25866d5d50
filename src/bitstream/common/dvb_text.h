// The character tables of DVB texts (EN 300 468, Annex A), and conversion to and from UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bitstream {

/// A table's id is its selector bytes, the first one lowest: 10 00 05 is 0x050010.
inline constexpr uint32_t kUndefinedCharacterTable = 0;
inline constexpr uint32_t kUtf8CharacterTable = 0x15;
inline constexpr uint32_t kDefaultCharacterTable = 0x20;

/// `kUndefinedCharacterTable` for an empty text or a selector that is cut short.
uint32_t GetCharacterTable(std::span<const uint8_t> text);
const char* GetCharacterTableName(uint32_t id);

/// The text in UTF-8; empty for a table that we cannot convert. Control codes pass like any character.
std::string DecodeDvbText(std::span<const uint8_t> text);

/// Selector and text. Characters that a single-byte table lacks are left out. Empty for a table that we cannot
/// convert, for malformed UTF-8 and for a character that needs more than two bytes.
std::vector<uint8_t> EncodeDvbTextBytes(std::string_view utf8, uint32_t id);

/// Replaces the bytes of a text field with `EncodeDvbTextBytes`.
void EncodeDvbText(std::vector<uint8_t>& field, std::string_view utf8, uint32_t id);

}  // namespace bitstream
