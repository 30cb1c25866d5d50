// The teletext character sets of EN 300 706 (clause 15), their national option subsets, and the ways a page
// chooses them: the language of its descriptor and the designations of packets X/28 and M/29.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bitstream {

/// 2 to 11 select their own set; every other value selects the Latin G0 set.
enum TeletextCharacterSet : uint32_t {
  kLatinG0 = 1,
  kLatinG2,
  kCyrillicG0SerbianCroatian,
  kCyrillicG0RussianBulgarian,
  kCyrillicG0Ukrainian,
  kCyrillicG2,
  kGreekG0,
  kGreekG2,
  kArabicG0,
  kArabicG2,
  kHebrewG0,
};

/// The national option subsets of the Latin G0 set (EN 300 706, table 36); 0 is none.
enum TeletextNationalSubset : uint32_t {
  kNoSubset,
  kCzechSlovak,
  kEnglish,
  kEstonian,
  kFrench,
  kGerman,
  kItalian,
  kLettishLithuanian,
  kPolish,
  kPortugueseSpanish,
  kRumanian,
  kSerbianCroatianSlovenian,
  kSwedishFinnishHungarian,
  kTurkish,
};

struct TeletextCharset {
  uint32_t set = kLatinG0;
  uint32_t subset = kNoSubset;
  bool operator==(const TeletextCharset&) const = default;
};

/// Appends the UTF-8 of one code from 0x20 to 0x7F; a national subset takes precedence at its thirteen codes.
void LookupTeletextChar(uint32_t set, uint32_t subset, uint8_t code, std::string& out);

/// A row's characters as UTF-8 without leading and trailing spaces. The spacing attributes and other codes below
/// 0x20 show as spaces (EN 300 706, 12.2), so that a change of colour between two words keeps them apart.
std::string ConvertTeletextText(std::span<const uint8_t> codes, uint32_t set, uint32_t subset);

/// Removes the spaces at the end, then those at the start.
std::string& TrimSpaces(std::string& text);

/// The set of a character set designation (EN 300 706, table 33): a 4-bit group and a 3-bit national option.
TeletextCharset MapCharsetDesignation(uint8_t group, uint8_t option);

/// The set of an ISO 639-2 code, first letter in bits 16 to 23, in lower or upper case. Any other code gives the
/// Latin G0 set without a subset.
TeletextCharset CharsetOfLanguage(uint32_t language_code);

}  // namespace bitstream
