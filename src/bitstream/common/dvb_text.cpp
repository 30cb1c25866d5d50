/*
 * Converts text fields between their coded bytes and UTF-8. The leading selector bytes are packed
 * into an id, FindTable maps the id to a row of kTables, and the row's Coding picks the conversion
 * in both directions. UTF-8 is copied through, two-byte text is repacked unit by unit, and
 * single-byte text goes through an UpperHalf. Single-byte conversion must also reorder combining
 * marks, so decoding and encoding share Compose and rely on the order of kCompositions. Nothing
 * here keeps state between calls.
 */
#include "bitstream/common/dvb_text.h"

#include <algorithm>

#include "bitstream/common/character_sets.h"
#include "bitstream/common/compositions.h"
#include "bitstream/common/utf8.h"
#include "platform/big_endian.h"
#include "platform/text.h"

namespace bitstream {
namespace {

// A kNone table is known by name only: decoding and encoding both return empty for it.
enum class Coding { kNone, kSingleByte, kTwoByte, kUtf8 };

// `upper` is dereferenced without a check when `coding` is kSingleByte, so a row with that coding
// must set it.
struct CharacterTable {
  uint32_t id;
  const char* name;
  Coding coding = Coding::kNone;
  const UpperHalf* upper = nullptr;
};

// These two first bytes announce a longer selector: three bytes after 0x10, two after 0x1F.
constexpr uint8_t kIso8859Selector = 0x10;
constexpr uint8_t kEncodingTypeSelector = 0x1F;

constexpr CharacterTable kUnknownTable = {0, "Unknown"};
// Ids hold the first selector byte lowest, so the row 0x021F matches the bytes 1F 02. A selector
// without a row, such as 0x08, gets kUnknownTable.
constexpr CharacterTable kTables[] = {
    {kUndefinedCharacterTable, "Undefined"},
    {0x01, "ISO_IEC_8859_5", Coding::kSingleByte, &kIso8859_5},
    {0x02, "ISO_IEC_8859_6", Coding::kSingleByte, &kIso8859_6},
    {0x03, "ISO_IEC_8859_7", Coding::kSingleByte, &kIso8859_7},
    {0x04, "ISO_IEC_8859_8", Coding::kSingleByte, &kIso8859_8},
    {0x05, "ISO_IEC_8859_9", Coding::kSingleByte, &kIso8859_9},
    {0x06, "ISO_IEC_8859_10", Coding::kSingleByte, &kIso8859_10},
    {0x07, "ISO_IEC_8859_11", Coding::kSingleByte, &kIso8859_11},
    {0x09, "ISO_IEC_8859_13", Coding::kSingleByte, &kIso8859_13},
    {0x0A, "ISO_IEC_8859_14", Coding::kSingleByte, &kIso8859_14},
    {0x0B, "ISO_IEC_8859_15", Coding::kSingleByte, &kIso8859_15},
    {0x11, "ISO_IEC_10646", Coding::kTwoByte},
    {0x12, "KS_X_1001_2014"},
    {0x13, "GB_2312_1980"},
    {0x14, "ISO_IEC_10646_Big5", Coding::kTwoByte},
    {kUtf8CharacterTable, "ISO_IEC_10646_UTF8", Coding::kUtf8},
    {kDefaultCharacterTable, "ISO_IEC_6937_DVB", Coding::kSingleByte, &kIso6937},
    {0x010010, "ISO_IEC_8859_1_dynamic", Coding::kSingleByte, &kIso8859_1},
    {0x020010, "ISO_IEC_8859_2_dynamic", Coding::kSingleByte, &kIso8859_2},
    {0x030010, "ISO_IEC_8859_3_dynamic", Coding::kSingleByte, &kIso8859_3},
    {0x040010, "ISO_IEC_8859_4_dynamic", Coding::kSingleByte, &kIso8859_4},
    {0x050010, "ISO_IEC_8859_5_dynamic", Coding::kSingleByte, &kIso8859_5},
    {0x060010, "ISO_IEC_8859_6_dynamic", Coding::kSingleByte, &kIso8859_6},
    {0x070010, "ISO_IEC_8859_7_dynamic", Coding::kSingleByte, &kIso8859_7},
    {0x080010, "ISO_IEC_8859_8_dynamic", Coding::kSingleByte, &kIso8859_8},
    {0x090010, "ISO_IEC_8859_9_dynamic", Coding::kSingleByte, &kIso8859_9},
    {0x0A0010, "ISO_IEC_8859_10_dynamic", Coding::kSingleByte, &kIso8859_10},
    {0x0B0010, "ISO_IEC_8859_11_dynamic", Coding::kSingleByte, &kIso8859_11},
    {0x0D0010, "ISO_IEC_8859_13_dynamic", Coding::kSingleByte, &kIso8859_13},
    {0x0E0010, "ISO_IEC_8859_14_dynamic", Coding::kSingleByte, &kIso8859_14},
    {0x0F0010, "ISO_IEC_8859_15_dynamic", Coding::kSingleByte, &kIso8859_15},
    {0x011F, "EncodingType_01_BBC"},
    {0x021F, "EncodingType_02_BBC"},
    {0x031F, "EncodingType_03_BBC"},
    {0x041F, "EncodingType_04_BBC"},
    {0x051F, "EncodingType_05_MYTV"},
    {0x061F, "EncodingType_06_MYTV"},
};

// Never fails: an id without a row gives kUnknownTable, whose kNone coding makes the conversions
// return empty. The reference is to static data.
const CharacterTable& FindTable(uint32_t id) {
  const auto* table = std::ranges::find(kTables, id, &CharacterTable::id);
  return table == std::end(kTables) ? kUnknownTable : *table;
}

// Bytes from 0x20 up are already text, so the size is 0. Encoding passes the low byte of an id
// here, which is the same first byte: 0x050010 gives 0x10 and so 3.
size_t SelectorSize(uint8_t first_byte) {
  if (first_byte >= kDefaultCharacterTable) return 0;
  return first_byte == kIso8859Selector ? 3 : first_byte == kEncodingTypeSelector ? 2 : 1;
}

/// ISO/IEC 6937 puts these before their letter, Unicode after it.
bool IsCombiningMark(char32_t character) { return character >= 0x300 && character < 0x370; }

/// The one character that Unicode has for `letter` with `mark`, or 0.
char32_t Compose(char32_t letter, char32_t mark) {
  // The binary search needs kCompositions sorted by letter and then by mark. The 0 in the key is a
  // filler that the comparison ignores.
  const Composition key{letter, mark, 0};
  const auto less = [](const Composition& a, const Composition& b) {
    return a.letter != b.letter ? a.letter < b.letter : a.mark < b.mark;
  };
  const auto* found = std::lower_bound(std::begin(kCompositions), std::end(kCompositions), key, less);
  return found != std::end(kCompositions) && found->letter == letter && found->mark == mark ? found->composed : 0;
}

/// The letter and mark that `character` is composed of, or null.
const Composition* Decompose(char32_t character) {
  // A linear search, because the table is ordered by letter and mark, not by the composed
  // character.
  const auto* found = std::ranges::find(kCompositions, character, &Composition::composed);
  return found == std::end(kCompositions) ? nullptr : found;
}

/// A mark comes behind its letter, composed with it where Unicode has one character for both (form C).
std::string DecodeSingleBytes(std::span<const uint8_t> bytes, const UpperHalf& upper) {
  std::string text;
  std::u32string marks;
  for (const uint8_t byte : bytes) {
    // A 0 in the upper half means that the byte has no character. Such a byte is dropped below,
    // and marks already waiting stay for the next letter; a real 0 byte still passes.
    const char32_t character = byte < kUpperHalfStart ? byte : upper[byte - kUpperHalfStart];
    if (IsCombiningMark(character)) {
      marks += character;
    } else if (character != 0 || byte == 0) {
      // Waiting marks are folded in one by one, in the order received, until a pair has no
      // composition. With U+0301 waiting, the letter e becomes U+00E9; marks from the first
      // failure on are written after the letter.
      char32_t letter = character;
      size_t used = 0;
      for (char32_t composed = 0; used < marks.size() && (composed = Compose(letter, marks[used])); ++used) {
        letter = composed;
      }
      platform::AppendUtf8(text, letter);
      for (size_t i = used; i < marks.size(); ++i) platform::AppendUtf8(text, marks[i]);
      marks.clear();
    }
  }
  // Marks that no letter follows would fall on the last character in Unicode: they go on a space, as
  // ISO/IEC 6937 sends a mark that stands alone.
  if (!marks.empty() && !text.empty()) text += ' ';
  for (const char32_t mark : marks) platform::AppendUtf8(text, mark);
  return text;
}

/// Each unit on its own: the tables cover the Basic Multilingual Plane only, so surrogates are not paired.
std::string DecodeTwoBytes(std::span<const uint8_t> bytes) {
  std::string text;
  // An odd byte at the end is ignored.
  for (; bytes.size() >= 2; bytes = bytes.subspan(2)) {
    const uint32_t unit = platform::LoadBe16(bytes.data());
    // Spreads the low 12 bits over two UTF-8 continuation bytes; the prefixes below complete the
    // packed sequence. For 0x20AC this is 0x022C, and with 0xE08080 and 2 << 16 it gives E2 82 AC.
    const uint32_t low_bits = (unit & 0x0FC0) << 2 | (unit & 0x3F);
    AppendPackedUtf8(text, unit < 0x80    ? unit
                           : unit < 0x800 ? 0xC080 | low_bits
                                          : 0xE08080 | (unit >> 12) << 16 | low_bits);
  }
  return text;
}

/// The byte of `character` in the table, or -1.
int FindByte(const UpperHalf& upper, char32_t character) {
  // The lower half maps to itself. This also answers 0 here, so that it cannot match an empty slot
  // of the upper half.
  if (character < kUpperHalfStart) return static_cast<int>(character);
  const auto position = std::ranges::find(upper, character);
  return position == upper.end() ? -1 : static_cast<int>(kUpperHalfStart + (position - upper.begin()));
}

/// Each letter composed with the marks behind it, as `DecodeSingleBytes` composes them: while Unicode has one
/// character for the two.
std::string Composed(std::string_view utf8) {
  std::string text;
  char32_t letter = 0;
  // Tells whether `letter` is still waiting to be written; testing `letter` itself would lose a
  // U+0000.
  bool composing = false;
  const auto flush = [&] {
    if (composing) platform::AppendUtf8(text, letter);
  };
  while (!utf8.empty()) {
    const char32_t character = platform::TakeCodePoint(utf8);
    if (composing && IsCombiningMark(character)) {
      if (const char32_t composed = Compose(letter, character)) {
        letter = composed;
        continue;
      }
      flush();
      // The letter is out, so later marks are copied in order and can no longer compose with it.
      composing = false;
      platform::AppendUtf8(text, character);
    } else if (IsCombiningMark(character)) {
      platform::AppendUtf8(text, character);
    } else {
      flush();
      letter = character;
      composing = true;
    }
  }
  flush();
  return text;
}

/// A letter that the table lacks is sent as its base letter behind its marks, where the table has them all. Text
/// is composed first; a mark that is still behind a letter then goes before it, unless the first composes with it
/// (after a mark that did not).
void EncodeSingleBytes(std::string_view decomposed, const UpperHalf& upper, std::vector<uint8_t>& bytes) {
  const std::string composed = Composed(decomposed);
  std::string_view utf8 = composed;
  bool after_letter = false;
  char32_t previous = 0;
  enum class Place { kUndecided, kBefore, kBehind } place = Place::kUndecided;  // Of the marks behind the last letter.
  std::vector<uint8_t> marks;
  while (!utf8.empty()) {
    const char32_t character = platform::TakeCodePoint(utf8);
    const bool mark = IsCombiningMark(character);
    char32_t letter = character;
    marks.clear();
    // Splits the letter until the table has what is left. Each split takes off the outermost mark,
    // so inner marks go in front: U+1EA5 becomes circumflex, acute, a, which DecodeSingleBytes
    // composes again in that order. If the table lacks a mark, the loop stops and the whole
    // character is left out.
    for (const Composition* parts = nullptr; FindByte(upper, letter) < 0 && (parts = Decompose(letter));) {
      if (FindByte(upper, parts->mark) < 0) break;
      marks.insert(marks.begin(), static_cast<uint8_t>(FindByte(upper, parts->mark)));
      letter = parts->letter;
    }
    const int byte = FindByte(upper, letter);
    // Decided at the first mark after a letter and kept for the marks that follow it.
    if (mark && place == Place::kUndecided) {
      place = after_letter && !Compose(previous, character) ? Place::kBefore : Place::kBehind;
    }
    if (byte >= 0) {
      bytes.insert(bytes.end(), marks.begin(), marks.end());
      // With kBefore the last byte written is the letter, so the mark goes in just ahead of it. A
      // second mark lands between the first and the letter, which keeps their order.
      bytes.insert(bytes.end() - (mark && place == Place::kBefore), static_cast<uint8_t>(byte));
    }
    if (!mark) {
      // When a letter was left out, its marks must not move ahead of the byte of an earlier
      // letter.
      after_letter = byte >= 0;
      previous = character;
      place = Place::kUndecided;
    }
  }
}

bool EncodeTwoBytes(std::string_view utf8, size_t count, std::vector<uint8_t>& bytes) {
  // One unit for each code point and a last one that is removed before the units are sent.
  std::u16string units(count + 1, 0);  // No room for a surrogate pair.
  if (!Utf8ToUtf16(utf8, units)) return false;
  units.pop_back();
  for (const char16_t unit : units) {
    // High byte first, as DecodeTwoBytes loads it.
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
    bytes.push_back(static_cast<uint8_t>(unit));
  }
  return true;
}

}  // namespace

uint32_t GetCharacterTable(std::span<const uint8_t> text) {
  // The size check comes first, because the loop below reads the whole selector.
  if (text.empty() || text.size() < SelectorSize(text[0])) return kUndefinedCharacterTable;
  if (text[0] >= kDefaultCharacterTable) return kDefaultCharacterTable;
  uint32_t id = 0;
  for (size_t i = 0; i < SelectorSize(text[0]); ++i) id |= uint32_t{text[i]} << 8 * i;
  return id;
}

const char* GetCharacterTableName(uint32_t id) { return FindTable(id).name; }

std::string DecodeDvbText(std::span<const uint8_t> text) {
  const CharacterTable& table = FindTable(GetCharacterTable(text));
  // Must come before text[0] is read: an empty text has the undefined table, which is kNone, and
  // returns here.
  if (table.coding == Coding::kNone) return {};
  text = text.subspan(SelectorSize(text[0]));
  if (table.coding == Coding::kUtf8) return {text.begin(), text.end()};
  return table.coding == Coding::kTwoByte ? DecodeTwoBytes(text) : DecodeSingleBytes(text, *table.upper);
}

std::vector<uint8_t> EncodeDvbTextBytes(std::string_view utf8, uint32_t id) {
  const CharacterTable& table = FindTable(id);
  if (table.coding == Coding::kNone) return {};
  std::vector<uint8_t> bytes;
  // Writes the id back lowest byte first. The default table has no selector, so its text starts at
  // once.
  for (size_t i = 0; i < SelectorSize(static_cast<uint8_t>(id)); ++i)
    bytes.push_back(static_cast<uint8_t>(id >> 8 * i));
  if (table.coding == Coding::kUtf8) {
    bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    return bytes;
  }
  size_t count = 0;
  // Both remaining codings need well-formed input; the count itself only sizes the two-byte
  // buffer. A failure also discards the selector written above.
  if (!Utf8CountCodePoints(utf8, count)) return {};
  if (table.coding == Coding::kSingleByte) {
    EncodeSingleBytes(utf8, *table.upper, bytes);
  } else if (!EncodeTwoBytes(utf8, count, bytes)) {
    return {};
  }
  return bytes;
}

void EncodeDvbText(std::vector<uint8_t>& field, std::string_view utf8, uint32_t id) {
  // A failed conversion leaves the field empty rather than with its old bytes.
  field = EncodeDvbTextBytes(utf8, id);
}

}  // namespace bitstream
