#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "bitstream/dvb_teletext/character_sets.h"

namespace test {
namespace {

using namespace bitstream;

/// The three letters of an ISO 639-2 code, the first highest.
uint32_t Language(std::string_view code) {
  return static_cast<uint32_t>(code[0]) << 16 | static_cast<uint32_t>(code[1]) << 8 | static_cast<uint32_t>(code[2]);
}

TEST(TeletextLanguages, GiveTheLettersOfTheirLanguage) {
  // Words spelt with the codes that a broadcaster in that language sends (EN 300 706).
  const struct {
    const char* language;
    const char* codes;
    const char* text;
  } cases[] = {
      {"slk", "\\ena @aj", "žena čaj"},  // Slovak takes the Czech/Slovak letters
      {"slo", "\\ena @aj", "žena čaj"},
      {"SLK", "\\ena @aj", "žena čaj"},
      {"Slk", "\\ena @aj", "\\ena @aj"},  // mixed case is no language
      {"ces", "_eka", "řeka"},
      {"hrv", "|ena ku{a }ak", "žena kuća đak"},  // Croatian in Latin letters, not Cyrillic ones
      {"HRV", "|ena ku{a }ak", "žena kuća đak"},
      {"rus", "moJ moj", "моЙ мой"},
      {"bul", "moj", "мой"},
      {"ukr", "myj", "мій"},
      {"eng", "#5", "£5"},
      {"nor", "#5", "#5"},
      {"xyz", "#5", "#5"},
  };
  for (const auto& c : cases) {
    const TeletextCharset charset = CharsetOfLanguage(Language(c.language));
    const std::string_view codes = c.codes;
    const std::vector<uint8_t> bytes(codes.begin(), codes.end());
    EXPECT_EQ(ConvertTeletextText(bytes, charset.set, charset.subset), c.text) << c.language;
  }
}

}  // namespace
}  // namespace test
