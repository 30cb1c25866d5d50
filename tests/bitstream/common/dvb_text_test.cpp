/*
 * Checks the conversion between DVB text and UTF-8 against outside tools, iconv and ffprobe, and
 * against fixed cases. The leading bytes of a text select its character table, and
 * GetCharacterTable turns them into the value that the name lookup and the encoder take. The tests
 * mostly decode, encode the result with the same table and compare, then cover input that has no
 * conversion.
 */
#include "bitstream/common/dvb_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <tuple>

#include "bitstream/common/utf8.h"
#include "support/tools.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::Hex;

// With -c iconv drops what it cannot convert, but may still report that through its exit status;
// the `|| true` keeps such a run from counting as a failed command.
std::string Iconv(const std::string& from, const Bytes& bytes) {
  return test::Shell("iconv -c -f " + from + " -t UTF-8 " + test::Quote(test::Store("text.bin", bytes)) + " || true");
}

TEST(DvbText, TheIso8859TablesEqualIconvs) {
  Bytes all;
  for (int byte = 0x20; byte <= 0xFF; ++byte) all.push_back(static_cast<uint8_t>(byte));
  for (uint8_t part = 1; part <= 15; ++part) {
    // ISO 8859 has no part 12.
    if (part == 12) continue;
    const std::string name = std::to_string(part);
    SCOPED_TRACE(name);
    const std::string expected = Iconv("ISO-8859-" + name, all);
    const Bytes text = test::Join({{0x10, 0x00, part}, all});
    EXPECT_EQ(DecodeDvbText(text), expected);
    EXPECT_EQ(GetCharacterTableName(GetCharacterTable(text)), "ISO_IEC_8859_" + name + "_dynamic");
    // The round trip is compared as text and not as bytes, because a part may leave some byte
    // values unassigned. Those are missing from the text and cannot come back.
    EXPECT_EQ(DecodeDvbText(EncodeDvbTextBytes(expected, GetCharacterTable(text))), expected);
    if (part < 5) continue;
    // Parts 5 to 15 also have a one-byte selector, 1 to 11; parts 1 to 4 are reached only through
    // the three-byte form above.
    const auto selector = static_cast<uint8_t>(part - 4);
    EXPECT_EQ(DecodeDvbText(test::Join({{selector}, all})), expected);
    EXPECT_EQ(GetCharacterTableName(selector), "ISO_IEC_8859_" + name);
  }
}

TEST(DvbText, FfmpegsServiceNameDecodesAsFfprobeShowsIt) {
  const std::string path = test::Ffmpeg("named.ts", "-f lavfi -i sine=d=0.1 -metadata service_name=Télé-Первый");
  const std::string shown = test::Shell(
      "ffprobe -v error -show_entries program_tags=service_name -of default=nw=1:nk=1 " + test::Quote(path));
  // The SDT comes first; its one service has one descriptor, whose second text is the name.
  const Bytes stream = test::ReadFile(path);
  // The offset of the provider name's length byte: packet header and pointer field (5), section
  // header up to the service loop (11), service header (5), then descriptor tag, descriptor length
  // and service type (3). The service name's own length byte comes right after the provider name.
  constexpr size_t kProviderLength = 5 + 11 + 5 + 3;
  const size_t name_length = kProviderLength + 1 + stream[kProviderLength];
  const std::string name = DecodeDvbText(test::ByteSpan(stream).subspan(name_length + 1, stream[name_length]));
  EXPECT_EQ(name, "Télé-Первый");
  EXPECT_EQ(name + "\n", shown);
}

TEST(DvbText, ConvertsBothWays) {
  const struct {
    const char* bytes;
    uint32_t table;
    const char* text;
  } kCases[] = {
      {"41 A4 8A", 0x20, "A€\u008A"},
      // ISO/IEC 6937 sends a mark before its letter; Unicode composes the two (normalisation form C).
      {"43 C2 65 C8 C2 75 21", 0x20, "C\u00E9\u01D8!"},
      {"CB C2 63 C2 41 CF 5A", 0x20, "\u1E09\u00C1\u017D"},
      {"C1 51", 0x20, "Q\u0300"},
      {"C2", 0x20, "\u0301"},
      {"05", 0x05, ""},
      {"11 0041 0410 20AC FFFD", 0x11, "AА€\uFFFD"},
      {"14 4E2D", 0x14, "中"},
      {"15 C3A9 FF", 0x15, "é\xFF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(GetCharacterTable(Hex(c.bytes)), c.table);
    EXPECT_EQ(DecodeDvbText(Hex(c.bytes)), c.text);
    // Table 0x20 is the default and is written without a selector, so its bytes start with the
    // text itself. Table 0x15 passes bytes through unchecked, which is why the stray FF survives
    // both ways.
    EXPECT_EQ(EncodeDvbTextBytes(c.text, c.table), Hex(c.bytes));
  }
  // A text cut behind a mark: the mark must not fall on the letter before it.
  for (const auto& [bytes, text, encoded] :
       {std::tuple{"47 C7", "G \u0307", "47 C7 20"}, {"41 C1 C8 A6", "A \u0300\u0308", "41 C1 C8 20"}}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(DecodeDvbText(Hex(bytes)), text);
    // Decoding puts a space in front of the stranded mark to carry it. Encoding sends the mark
    // before that space, so 47 C7 comes back as 47 C7 20 and not as the bytes it began with.
    EXPECT_EQ(EncodeDvbTextBytes(text, kDefaultCharacterTable), Hex(encoded));
  }
}

TEST(DvbText, LettersWithMarksDecodeAsIconvsIso6937AndEncodeFromEitherForm) {
  // Every mark byte before every ASCII letter, one pair a line; iconv leaves empty the lines of pairs it refuses.
  Bytes pairs;
  for (int mark = 0xC1; mark <= 0xCF; ++mark) {
    for (int letter = 'A'; letter <= 'z'; ++letter) {
      if (std::isalpha(letter))
        pairs.insert(pairs.end(), {static_cast<uint8_t>(mark), static_cast<uint8_t>(letter), '\n'});
    }
  }
  const std::string lines = Iconv("ISO_6937", pairs);
  size_t start = 0;
  size_t compared = 0;
  // pairs holds mark, letter and newline in threes, and iconv passes each newline on even where it
  // drops the pair. Line n of its output therefore belongs to pair n, so start has to advance
  // before an empty line is skipped.
  for (size_t i = 0; i + 2 < pairs.size(); i += 3) {
    const size_t end = lines.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string expected = lines.substr(start, end - start);
    start = end + 1;
    if (expected.empty()) continue;
    const Bytes bytes{pairs[i], pairs[i + 1]};
    SCOPED_TRACE(test::ToHex(bytes));
    EXPECT_EQ(DecodeDvbText(bytes), expected);
    EXPECT_EQ(EncodeDvbTextBytes(expected, kDefaultCharacterTable), bytes);
    // The letter with the mark behind it (normalisation form D) is composed before it is encoded.
    const std::string decomposed = static_cast<char>(pairs[i + 1]) + DecodeDvbText(Bytes{pairs[i]});
    EXPECT_EQ(EncodeDvbTextBytes(decomposed, kDefaultCharacterTable), bytes);
    ++compared;
  }
  // Guards against passing without comparing anything, as would happen if iconv refused every
  // pair.
  EXPECT_GT(compared, 150u);
  EXPECT_EQ(EncodeDvbTextBytes("Me\u0301teo", kDefaultCharacterTable), Hex("4D C2 65 74 65 6F"));
}

TEST(DvbText, WhatCannotBeConvertedIsLeftOut) {
  for (const auto& [bytes, name] : {std::pair{"", "Undefined"},
                                    {"10 00", "Undefined"},
                                    {"1F", "Undefined"},
                                    {"10 00 0C 41", "Unknown"},
                                    {"10 01 05 41", "Unknown"},
                                    {"13 41", "GB_2312_1980"},
                                    {"1F 06 41", "EncodingType_06_MYTV"}}) {
    EXPECT_STREQ(GetCharacterTableName(GetCharacterTable(Hex(bytes))), name);
    EXPECT_EQ(DecodeDvbText(Hex(bytes)), "");
    EXPECT_EQ(EncodeDvbTextBytes("A", GetCharacterTable(Hex(bytes))), Bytes{});
  }
  // The odd byte at the end is half a UTF-16 unit and is dropped; below, the unassigned A6 is
  // dropped and its neighbours stay.
  EXPECT_EQ(DecodeDvbText(Hex("11 0041 00")), "A");
  EXPECT_EQ(DecodeDvbText(Hex("41 A6 42")), "AB");
  // A letter with marks goes as its marks and its base letter; one with a mark that the table lacks (dot below) not.
  EXPECT_EQ(EncodeDvbTextBytes("a\u0101\u01D5\u1EA0b", kDefaultCharacterTable), Hex("61 C5 61 C8 C5 55 62"));
  // Unlike the single letter left out above, a character beyond 16 bits empties the whole result
  // for this table, the "a" included.
  EXPECT_EQ(EncodeDvbTextBytes("a\U0001F600", 0x11), Bytes{});
  // In turn: a sequence cut short, an overlong zero, a surrogate, a value above U+10FFFF and a
  // lone continuation byte.
  for (const char* malformed : {"a\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    EXPECT_EQ(EncodeDvbTextBytes(malformed, 0x05), Bytes{});
  }
}

TEST(DvbText, Utf16NeedsRoomForPairsAndTheClosingZero) {
  std::array<char16_t, 4> units{};
  // One unit for the "a", two for the surrogate pair and one for the closing zero fill the array
  // exactly; "abcd" would need five.
  EXPECT_TRUE(Utf8ToUtf16("a\U0001F600", units));
  EXPECT_EQ(std::u16string(units.data()), u"a\U0001F600");
  EXPECT_FALSE(Utf8ToUtf16("abcd", units));
}

}  // namespace
}  // namespace bitstream
