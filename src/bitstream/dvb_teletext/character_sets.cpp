/*
 * Turns teletext character codes into UTF-8 and chooses the character set to read them with. The
 * tables for the codes 0x20 to 0x7F are built at compile time, several of them from another table
 * with some codes replaced. MapCharsetDesignation and CharsetOfLanguage give a pair of set and
 * national subset, which a caller can pass on to ConvertTeletextText or LookupTeletextChar. A
 * lookup tries the subset first and then the table of the set. Unknown groups, options, languages
 * and sets fall back to Latin instead of failing.
 */
#include "bitstream/dvb_teletext/character_sets.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/text.h"

namespace bitstream {
namespace {

constexpr uint8_t kFirstCode = 0x20;
// 0x20 to 0x7F inclusive, 96 codes.
constexpr size_t kCodes = 0x60;
constexpr char16_t kBlock = 0x25A0;  // 0x7F, shown as a filled block.

/// The code points of the codes 0x20 to 0x7F.
using CodeTable = std::array<char16_t, kCodes>;

// One exception to a table that is otherwise copied.
struct Replacement {
  uint8_t code;
  char16_t code_point;
};

constexpr CodeTable Replaced(CodeTable table, std::initializer_list<Replacement> replacements) {
  // The index is the code less 0x20, so 0x24 changes entry 4. The tables are constant expressions,
  // so a code outside 0x20 to 0x7F does not compile. Of two replacements for one code the later
  // wins.
  for (const Replacement& r : replacements) table[r.code - kFirstCode] = r.code_point;
  return table;
}

/// `code_points` from `first` on.
constexpr CodeTable Run(CodeTable table, uint8_t first, std::u16string_view code_points) {
  // A run from 0x40 starts at entry 0x20. One that goes past 0x7F does not compile in a constant
  // table.
  for (size_t i = 0; i < code_points.size(); ++i) table[first - kFirstCode + i] = code_points[i];
  return table;
}

constexpr CodeTable Ascii() {
  CodeTable table{};
  // In this range a code is its own code point, except for 0x7F, which is set below.
  for (size_t i = 0; i < kCodes; ++i) table[i] = static_cast<char16_t>(kFirstCode + i);
  table[0x7F - kFirstCode] = kBlock;
  return table;
}

// Differs from Ascii in one code: 0x24 gives the currency sign, not the dollar. A national subset
// may replace it again at lookup.
constexpr CodeTable kLatinG0Table = Replaced(Ascii(), {{0x24, 0x00A4}});

// The runs at 0x20 and 0x40 hold 32 characters each and the one at 0x60 holds 31, which ends at
// 0x7E. Positions without a character hold a space, so that the characters behind them keep their
// codes.
constexpr CodeTable kLatinG2Table = Run(
    Run(Run(Run(Ascii(), 0x20,
                u"\u00A0\u00A1\u00A2\u00A3\u0024\u00A5\u0023\u00A7\u00A4\u2018\u201C\u00AB\u2190\u2191\u2192\u2193"
                u"\u00B0\u00B1\u00B2\u00B3\u00D7\u00B5\u00B6\u00B7\u00F7\u2019\u201D\u00BB\u00BC\u00BD\u00BE\u00BF"),
            0x40,
            u"\u0020\u02CB\u02CA\u02C6\u02DC\u02C9\u02D8\u02D9\u00A8\u002E\u02DA\u02CF\u02CD\u02DD\u02DB\u02C7"
            u"\u2014\u00B9\u00AE\u00A9\u2122\u266A\u20A0\u2030\u0251\u0020\u0020\u0020\u215B\u215C\u215D\u215E"),
        0x60,
        u"\u2126\u00C6\u00D0\u00AA\u0126\u0020\u0132\u013F\u0141\u00D8\u0152\u00BA\u00DE\u0166\u014A\u0149"
        u"\u0138\u00E6\u0111\u00F0\u0127\u0131\u0133\u0140\u0142\u00F8\u0153\u00DF\u00FE\u0167\u014B"),
    0x7F, u"\u25A0");

// The run covers 0x40 to 0x7E, so digits and punctuation below it, and the block at 0x7F, come
// from the Latin table. For example, 0x41 gives U+0410.
constexpr CodeTable kCyrillicG0Option1Table =
    Run(kLatinG0Table, 0x40,
        u"\u0427\u0410\u0411\u0426\u0414\u0415\u0424\u0413\u0425\u0418\u0408\u041A\u041B\u041C\u041D\u041E"
        u"\u041F\u040C\u0420\u0421\u0422\u0423\u0412\u0403\u0409\u040A\u0417\u040B\u0416\u0402\u0428\u040F"
        u"\u0447\u0430\u0431\u0446\u0434\u0435\u0444\u0433\u0445\u0438\u0458\u043A\u043B\u043C\u043D\u043E"
        u"\u043F\u045C\u0440\u0441\u0442\u0443\u0432\u0453\u0459\u045A\u0437\u045B\u0436\u0452\u0448");

// The small letters sit 0x20 above their capitals. The capital U+042B is at 0x5F, but 0x7F holds
// the block, so its small form U+044B is placed at 0x26, outside the run.
constexpr CodeTable kCyrillicG0Option2Table =
    Run(Replaced(kLatinG0Table, {{0x26, 0x044B}}), 0x40,
        u"\u042E\u0410\u0411\u0426\u0414\u0415\u0424\u0413\u0425\u0418\u0419\u041A\u041B\u041C\u041D\u041E"
        u"\u041F\u042F\u0420\u0421\u0422\u0423\u0416\u0412\u042C\u042A\u0417\u0428\u042D\u0429\u0427\u042B"
        u"\u044E\u0430\u0431\u0446\u0434\u0435\u0444\u0433\u0445\u0438\u0439\u043A\u043B\u043C\u043D\u043E"
        u"\u043F\u044F\u0440\u0441\u0442\u0443\u0436\u0432\u044C\u044A\u0437\u0448\u044D\u0449\u0447");

// Three letters differ from option 2, in both cases: the capitals at 0x59, 0x5C and 0x5F, their
// small forms at 0x79, 0x7C and 0x26. A change to the option 2 table carries over to the other
// codes here.
constexpr CodeTable kCyrillicG0Option3Table =
    Replaced(kCyrillicG0Option2Table,
             {{0x26, 0x00EF}, {0x59, 0x0406}, {0x5C, 0x0404}, {0x5F, 0x0407}, {0x79, 0x0456}, {0x7C, 0x0454}});

// These 32 letters reach 0x7F, so this set ends in a small z where the Latin table has the block.
constexpr CodeTable kCyrillicG2Table =
    Run(Replaced(kLatinG2Table, {{0x24, 0x0020}, {0x28, 0x0020}, {0x59, 0x0141}, {0x5A, 0x0142}, {0x5B, 0x00DF}}), 0x60,
        u"DEFGIJKLNQRSUVWZdefgijklnqrsuvwz");

constexpr CodeTable GreekG0() {
  CodeTable table = Replaced(kLatinG0Table, {{0x3C, 0x00AB}, {0x3E, 0x00BB}});
  // Follows the order of the Unicode Greek block: 0x41 gives U+0391 and 0x7E gives U+03CE. The
  // loop stops short of 0x7F to keep the block character.
  for (uint8_t code = 0x40; code < 0x7F; ++code) table[code - kFirstCode] = static_cast<char16_t>(0x0390 + code - 0x40);
  // The loop gives 0x52 the value U+03A2, which Unicode leaves unassigned, so this line has to
  // come after it.
  table[0x52 - kFirstCode] = 0x0374;
  return table;
}
constexpr CodeTable kGreekG0Table = GreekG0();

// The runs hold 16 and 15 characters, so together they fill 0x60 to 0x7E, and 0x7F stays the block
// of the Latin table. Codes not named here keep their Latin G2 characters.
constexpr CodeTable kGreekG2Table = Run(Run(Replaced(kLatinG2Table, {{0x21, 0x0061},
                                                                     {0x22, 0x0062},
                                                                     {0x24, 0x0065},
                                                                     {0x25, 0x0068},
                                                                     {0x26, 0x0069},
                                                                     {0x28, 0x003A},
                                                                     {0x2B, 0x006B},
                                                                     {0x34, 0x0078},
                                                                     {0x35, 0x006D},
                                                                     {0x36, 0x006E},
                                                                     {0x37, 0x0070},
                                                                     {0x3B, 0x0074},
                                                                     {0x3F, 0x0078},
                                                                     {0x50, 0x003F},
                                                                     {0x59, 0x038A},
                                                                     {0x5A, 0x038E},
                                                                     {0x5B, 0x038F}}),
                                            0x60, u"CDFGJLQRSUVWYZ\u0386\u0389"),
                                        0x70, u"cdfgjlqrsuvwyz\u0388");

/// The Arabic letter forms lie in the private use area, at 0xE5E0 past their codes.
constexpr CodeTable ArabicG0() {
  // The round brackets and the angle signs are exchanged: 0x28 gives a closing bracket, 0x29 an
  // opening one. The entries for 0x26 and 0x27 follow the same offset as the loop below, 0xE5E0 +
  // 0x26 = 0xE606.
  CodeTable table = Replaced(Ascii(), {{0x23, 0x00A3},
                                       {0x26, 0xE606},
                                       {0x27, 0xE607},
                                       {0x28, 0x0029},
                                       {0x29, 0x0028},
                                       {0x2C, 0x060C},
                                       {0x3B, 0x061B},
                                       {0x3C, 0x003E},
                                       {0x3E, 0x003C},
                                       {0x3F, 0x061F}});
  for (uint8_t code = 0x40; code < 0x7F; ++code) table[code - kFirstCode] = static_cast<char16_t>(0xE5E0 + code);
  // Overwrites the private-use value that the loop has just stored for 0x5F, so it must stay
  // behind the loop.
  table[0x5F - kFirstCode] = 0x0023;
  return table;
}
constexpr CodeTable kArabicG0Table = ArabicG0();

constexpr CodeTable ArabicG2() {
  // Unlike in the Arabic G0 table, 0x7F is a space here and not the block. Letters and other codes
  // from 0x40 on that are not listed stay ASCII.
  CodeTable table = Replaced(Ascii(), {{0x40, 0x00E0},
                                       {0x5B, 0x00EB},
                                       {0x5C, 0x00EA},
                                       {0x5D, 0x00F9},
                                       {0x5E, 0x00EE},
                                       {0x5F, 0xE75F},
                                       {0x60, 0x00E9},
                                       {0x7B, 0x00E2},
                                       {0x7C, 0x00F4},
                                       {0x7D, 0x00FB},
                                       {0x7E, 0x00E7},
                                       {0x7F, 0x0020}});
  // The lower 32 codes are private-use characters with an offset of their own: 0x20 gives 0xE660
  // and 0x3F gives 0xE67F. This includes 0x20, so the set has no plain space at that code.
  for (uint8_t code = 0x20; code < 0x40; ++code) table[code - kFirstCode] = static_cast<char16_t>(0xE640 + code);
  return table;
}
constexpr CodeTable kArabicG2Table = ArabicG2();

constexpr CodeTable HebrewG0() {
  CodeTable table = Replaced(Ascii(), {{0x5B, 0x2190},
                                       {0x5C, 0x00BD},
                                       {0x5D, 0x2192},
                                       {0x5E, 0x2191},
                                       {0x5F, 0x0023},
                                       {0x7B, 0x20AA},
                                       {0x7C, 0x2016},
                                       {0x7D, 0x00BE},
                                       {0x7E, 0x00F7}});
  // 27 codes map to the consecutive letters U+05D0 to U+05EA; 0x7A is 0x1A past the first.
  // Capitals and digits below stay ASCII.
  for (uint8_t code = 0x60; code <= 0x7A; ++code)
    table[code - kFirstCode] = static_cast<char16_t>(0x05D0 + code - 0x60);
  return table;
}
constexpr CodeTable kHebrewG0Table = HebrewG0();

/// Indexed by `TeletextCharacterSet` less 1.
constexpr const CodeTable* kSets[] = {
    &kLatinG0Table,           &kLatinG2Table,    &kCyrillicG0Option1Table, &kCyrillicG0Option2Table,
    &kCyrillicG0Option3Table, &kCyrillicG2Table, &kGreekG0Table,           &kGreekG2Table,
    &kArabicG0Table,          &kArabicG2Table,   &kHebrewG0Table,
};

// The thirteen codes that a national option subset replaces (EN 300 706, table 36).
constexpr uint8_t kNationalCodes[] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
using NationalTable = std::array<char16_t, std::size(kNationalCodes)>;

/// Indexed by `TeletextNationalSubset` less 1.
constexpr NationalTable kSubsets[] = {
    {0x0023, 0x016F, 0x010D, 0x0165, 0x017E, 0x00FD, 0x00ED, 0x0159, 0x00E9, 0x00E1, 0x011B, 0x00FA, 0x0161},
    {0x00A3, 0x0024, 0x0040, 0x2190, 0x00BD, 0x2192, 0x2191, 0x0023, 0x2014, 0x00BC, 0x2016, 0x00BE, 0x00F7},
    {0x0023, 0x00F5, 0x0160, 0x00C4, 0x00D6, 0x017D, 0x00DC, 0x00D5, 0x0161, 0x00E4, 0x00F6, 0x017E, 0x00FC},
    {0x00E9, 0x00EF, 0x00E0, 0x00EB, 0x00EA, 0x00F9, 0x00EE, 0x0023, 0x00E8, 0x00E2, 0x00F4, 0x00FB, 0x00E7},
    {0x0023, 0x0024, 0x00A7, 0x00C4, 0x00D6, 0x00DC, 0x005E, 0x005F, 0x00B0, 0x00E4, 0x00F6, 0x00FC, 0x00DF},
    {0x00A3, 0x0024, 0x00E9, 0x00B0, 0x00E7, 0x2192, 0x2191, 0x0023, 0x00F9, 0x00E0, 0x00F2, 0x00E8, 0x00EC},
    {0x0023, 0x0024, 0x0160, 0x0117, 0x0119, 0x017D, 0x010D, 0x016B, 0x0161, 0x0105, 0x0173, 0x017E, 0x012F},
    {0x0023, 0x0144, 0x0105, 0x01B5, 0x015A, 0x0141, 0x0107, 0x00F3, 0x0119, 0x017C, 0x015B, 0x0142, 0x017A},
    {0x00E7, 0x0024, 0x00A1, 0x00E1, 0x00E9, 0x00ED, 0x00F3, 0x00FA, 0x00BF, 0x00FC, 0x00F1, 0x00E8, 0x00E0},
    {0x0023, 0x00A4, 0x0162, 0x00C2, 0x015E, 0x0102, 0x00CE, 0x0131, 0x0163, 0x00E2, 0x015F, 0x0103, 0x00EE},
    {0x0023, 0x00CB, 0x010C, 0x0106, 0x017D, 0x0110, 0x0160, 0x00EB, 0x010D, 0x0107, 0x017E, 0x0111, 0x0161},
    {0x0023, 0x00A4, 0x00C9, 0x00C4, 0x00D6, 0x00C5, 0x00DC, 0x005F, 0x00E9, 0x00E4, 0x00F6, 0x00E5, 0x00FC},
    {0xE800, 0x011F, 0x0130, 0x015E, 0x00D6, 0x00C7, 0x00DC, 0x011E, 0x0131, 0x015F, 0x00F6, 0x00E7, 0x00FC},
};

// Shortens the entries below, where Latin designations differ in nothing but their national
// subset.
constexpr TeletextCharset L(uint32_t subset) { return {kLatinG0, subset}; }
// Fills the table positions without a designation of their own, and is the answer to unknown input
// in both mapping functions.
constexpr TeletextCharset kLatin = L(kNoSubset);

/// EN 300 706, table 33, by group and national option. The groups from 11 on select the Latin set alone.
constexpr TeletextCharset kDesignations[][8] = {
    {L(kEnglish), L(kGerman), L(kSwedishFinnishHungarian), L(kItalian), L(kFrench), L(kPortugueseSpanish),
     L(kCzechSlovak), kLatin},
    {L(kPolish), L(kGerman), L(kSwedishFinnishHungarian), L(kItalian), L(kFrench), kLatin, L(kCzechSlovak), kLatin},
    {L(kEnglish), L(kGerman), L(kSwedishFinnishHungarian), L(kItalian), L(kFrench), L(kPortugueseSpanish), L(kTurkish),
     kLatin},
    {kLatin, kLatin, kLatin, kLatin, kLatin, L(kSerbianCroatianSlovenian), kLatin, L(kRumanian)},
    {{kCyrillicG0SerbianCroatian},
     L(kGerman),
     L(kEstonian),
     L(kLettishLithuanian),
     {kCyrillicG0RussianBulgarian},
     {kCyrillicG0Ukrainian},
     L(kCzechSlovak),
     kLatin},
    {kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin},
    {kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, L(kTurkish), {kGreekG0}},
    {kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin},
    {L(kEnglish), kLatin, kLatin, kLatin, L(kFrench), kLatin, kLatin, {kArabicG0}},
    {kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin, kLatin},
    {kLatin, kLatin, kLatin, kLatin, kLatin, {kHebrewG0}, kLatin, {kArabicG0}},
};

// Packs three letters with the first in the highest byte, so "eng" is 0x656E67. The array size of
// 4 counts the terminating zero, so a literal of another length does not compile.
constexpr uint32_t Language(const char (&code)[4]) {
  return static_cast<uint32_t>(code[0]) << 16 | static_cast<uint32_t>(code[1]) << 8 | static_cast<uint32_t>(code[2]);
}

struct LanguageCharset {
  uint32_t language;
  TeletextCharset charset;
};

/// The languages of teletext descriptors that name a set other than the plain Latin one.
constexpr LanguageCharset kLanguages[] = {
    {Language("bul"), {kCyrillicG0RussianBulgarian}},
    {Language("rus"), {kCyrillicG0RussianBulgarian}},
    {Language("ces"), L(kCzechSlovak)},
    {Language("cze"), L(kCzechSlovak)},
    {Language("slk"), L(kCzechSlovak)},
    {Language("slo"), L(kCzechSlovak)},
    {Language("deu"), L(kGerman)},
    {Language("ger"), L(kGerman)},
    {Language("eng"), L(kEnglish)},
    {Language("est"), L(kEstonian)},
    {Language("fin"), L(kSwedishFinnishHungarian)},
    {Language("swe"), L(kSwedishFinnishHungarian)},
    {Language("fra"), L(kFrench)},
    {Language("fre"), L(kFrench)},
    {Language("hrv"), L(kSerbianCroatianSlovenian)},
    {Language("ita"), L(kItalian)},
    {Language("lav"), L(kLettishLithuanian)},
    {Language("lit"), L(kLettishLithuanian)},
    {Language("nor"), kLatin},
    {Language("pol"), L(kPolish)},
    {Language("por"), L(kPortugueseSpanish)},
    {Language("spa"), L(kPortugueseSpanish)},
    {Language("tur"), L(kTurkish)},
    {Language("ukr"), {kCyrillicG0Ukrainian}},
};

/// Lower-case letters of all three bytes of an upper-case code; any other code stays as it is.
constexpr uint32_t ToLowerCase(uint32_t code) {
  for (unsigned shift = 0; shift < 24; shift += 8) {
    const uint32_t letter = code >> shift & 0xFF;
    // One byte that is not a capital leaves the whole code unchanged, so a mixed spelling such as
    // "Eng" is not folded and matches no entry of kLanguages.
    if (letter < 'A' || letter > 'Z') return code;
  }
  // ASCII capitals and small letters differ in bit 0x20 alone, so one OR converts all three:
  // 0x454E47 becomes 0x656E67.
  return code | 0x202020;
}

}  // namespace

void LookupTeletextChar(uint32_t set, uint32_t subset, uint8_t code, std::string& out) {
  // Subsets are numbered from 1. 0 or a number past the table skips this step, and the code is
  // taken from the set.
  if (subset >= 1 && subset <= std::size(kSubsets)) {
    // The position in kNationalCodes is the column in kSubsets: 0x5B is at position 3, which in
    // subset 2 gives U+2190.
    const auto* national = std::ranges::find(kNationalCodes, code);
    if (national != std::end(kNationalCodes)) {
      return platform::AppendUtf8(out, kSubsets[subset - 1][national - std::begin(kNationalCodes)]);
    }
  }
  // Set numbers also start at 1. The Latin G0 set and any number out of range share the Latin
  // table, so the index into kSets stays in bounds.
  const CodeTable& table = set >= kLatinG2 && set <= kHebrewG0 ? *kSets[set - 1] : kLatinG0Table;
  // The top bit is dropped, so 0xC1 reads as 0x41. What is then below 0x20 takes the first entry,
  // which keeps the index from wrapping but need not be a plain space: in the Latin G2 table it is
  // U+00A0.
  platform::AppendUtf8(out, table[(code & 0x7F) < kFirstCode ? 0 : (code & 0x7F) - kFirstCode]);
}

// Converts a row of codes to UTF-8 text without spaces at either end; empty input gives an empty
// string.
std::string ConvertTeletextText(std::span<const uint8_t> codes, uint32_t set, uint32_t subset) {
  std::string text;
  for (const uint8_t code : codes) {
    if (code < kFirstCode) {
      // Control codes are handled here and not by the lookup, whose first entry differs between
      // sets. A plain space keeps words apart and can be trimmed at the ends.
      text += ' ';
    } else {
      LookupTeletextChar(set, subset, code, text);
    }
  }
  return TrimSpaces(text);
}

// Edits the string in place and returns the same object, so that calls can be chained. Just U+0020
// is removed; a no-break space stays.
std::string& TrimSpaces(std::string& text) {
  // If the text is all spaces, the search gives npos, and adding 1 wraps it to 0, so everything is
  // erased. The next line then works on an empty string, which erase accepts.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

TeletextCharset MapCharsetDesignation(uint8_t group, uint8_t option) {
  // The table has rows for the groups 0 to 10. Group 6 with option 7 gives the Greek set, while
  // group 11 or option 8 gives plain Latin.
  return group < std::size(kDesignations) && option < 8 ? kDesignations[group][option] : kLatin;
}

TeletextCharset CharsetOfLanguage(uint32_t language_code) {
  // The top byte is ignored, so a code may carry other data there. Descriptors with capitals match
  // as well: 0x525553 becomes 0x727573, the entry for "rus".
  const uint32_t lower = ToLowerCase(language_code & 0xFFFFFF);
  // Compares the `language` member of the entries; the list is searched from the front and needs
  // no order.
  const auto* found = std::ranges::find(kLanguages, lower, &LanguageCharset::language);
  return found == std::end(kLanguages) ? kLatin : found->charset;
}

}  // namespace bitstream
