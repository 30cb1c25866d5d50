#include <gtest/gtest.h>

#include "bitstream/dvb_teletext/data_units.h"
#include "bitstream/support/reader_client.h"
#include "support/tools.h"
#include "support/transport.h"
#include "teletext_units.h"

namespace test {
namespace {

using namespace bitstream;

constexpr uint16_t kPmtPid = 0x100;
constexpr uint16_t kTeletextPid = 0x101;
constexpr uint8_t kMagazine = 1;
constexpr uint8_t kPage = 0x23;  // 123

/// Names page 123 as the subtitle page, in a language that says nothing of the character set.
Bytes PageDescriptor() { return Descriptor(0x56, Hex("756E64 11 23")); }

/// One page as EN 300 706 sends it: the header, the designation of its character set, the rows; and the header of
/// another page, which completes it.
std::vector<Bytes> PageFields(uint8_t group, uint8_t option, const std::vector<std::string>& rows) {
  const TeletextUnits units(kMagazine, 0x02);
  std::vector<Bytes> page = {units.Header(kPage, {.erase = true, .option = option}),
                             units.CharsetDesignation(group, option)};
  for (size_t i = 0; i < rows.size(); ++i) page.push_back(units.Row(static_cast<uint8_t>(2 + 2 * i), rows[i]));
  return {DataField(page), DataField({units.Header(kPage + 1, {.option = option})})};
}

Bytes Stuffing() {
  Bytes unit(46, 0xFF);
  unit[1] = 0x2C;
  return unit;
}

/// The page's rows as ffmpeg's teletext decoder gives them in text form: trimmed, without empty ones.
std::string FfmpegText(const std::vector<Bytes>& fields) {
  Multiplex mux;
  mux.AddSection(0, Pat({{1, kPmtPid}}));
  mux.AddSection(kPmtPid, Pmt(1, kTeletextPid, {{0x06, kTeletextPid, PageDescriptor()}}));
  uint64_t pts = 90000;
  for (Bytes field : fields) {
    // With its 45-byte header a PES packet fills whole transport packets (EN 300 472, 4.2); ffmpeg insists.
    while ((field.size() + 45) % 184 != 0) Append(field, Stuffing());
    pts += 3600;
    mux.AddPes(kTeletextPid, Pes(0xBD, field, pts), pts * 300);
  }
  const std::string path = Store("teletext.ts", mux.bytes());
  const std::string log = Shell("ffmpeg -hide_banner -nostdin -loglevel debug -txt_format text -txt_page 123 -i " +
                                Quote(path) + " -map 0:s:0 -c:s subrip -f null - 2>&1");
  const std::string mark = "subtext:";
  const size_t start = log.find(mark);
  if (start == std::string::npos) return "(no page) " + log;
  std::string ass = log.substr(start + mark.size(), log.find(":txetbus", start) - start - mark.size());
  for (int comma = 0; comma < 8; ++comma) ass.erase(0, ass.find(',') + 1);  // The fields before the text.
  std::string text;
  for (std::string row : Split(ass + "\\N", '\\')) {
    if (row.starts_with('N')) row.erase(0, 1);
    row.erase(row.find_last_not_of(' ') + 1);
    row.erase(0, row.find_first_not_of(' '));
    if (!row.empty()) text += (text.empty() ? "" : "\n") + row;
  }
  return text;
}

/// The last text that the teletext reader hands out for the same fields.
std::string OurText(const std::vector<Bytes>& fields) {
  ReaderClient client(FORMAT_DVB_TTX);
  const Bytes descriptor = PageDescriptor();
  client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, ToParam(descriptor.data()), descriptor.size());
  client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8);
  int64_t time = 0;
  for (const Bytes& field : fields) client.Put(field, time++);
  client.End();
  std::string last;
  for (const auto& unit : client.units) {
    if (!unit.bytes.empty()) last.assign(unit.bytes.begin(), unit.bytes.end());
  }
  return last;
}

/// Replaces each of `from` in `text` by `to`.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(TeletextAgainstFfmpeg, EachNationalSubsetAndG0SetGivesTheSameText) {
  // Where we differ, and why. ffmpeg draws some national letters by their look in EN 300 706, table 36, where we give
  // the letter of the language; and it has "$" where our Cyrillic and Greek sets keep the Latin set's currency sign.
  using Changes = std::vector<std::pair<std::string, std::string>>;
  const Changes currency = {{"$", "¤"}};
  const Changes cyrillic = {{"$", "¤"}, {"Ѝ", "Й"}, {"ѝ", "й"}};  // Й and й in Russian, Bulgarian and Ukrainian.
  const struct {
    const char* name;
    uint8_t group, option;
    Changes ours;
  } sets[] = {
      {"Czech/Slovak", 0, 6, {}},
      {"English", 0, 0, {}},
      {"Estonian", 4, 2, {}},
      {"French", 0, 4, {}},
      {"German", 0, 1, {}},
      {"Italian", 0, 3, {}},
      {"Lettish/Lithuanian", 4, 3, {{"ȩ", "ę"}}},  // Lithuanian ę, no e with cedilla
      {"Polish", 1, 0, {}},
      {"Portuguese/Spanish", 0, 5, {}},
      {"Rumanian", 3, 7, {{"Ǎ", "Ă"}, {"Í", "Î"}, {"ǎ", "ă"}}},  // breves and circumflexes, no carons
      {"Serbian/Croatian", 3, 5, {{"Ð", "Đ"}, {"ð", "đ"}}},      // D with stroke, not eth
      {"Swedish/Finnish/Hungarian", 0, 2, {}},
      {"Turkish", 2, 6, {}},
      {"Cyrillic 1", 4, 0, currency},
      {"Cyrillic 2", 4, 4, cyrillic},
      {"Cyrillic 3", 4, 5, cyrillic},
      {"Greek", 6, 7, currency},
      {"Hebrew", 10, 5, {}},
  };
  // Every code that a subset or set replaces, and words that a colour change keeps apart.
  const std::vector<std::string> rows = {"#$@[\\]^_`{|}~", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz",
                                         "!\"%&'()*+,-./0123456789:;<=>?", "Red\x01Green\x02 Yellow\x1D"};
  for (const auto& set : sets) {
    const std::vector<Bytes> fields = PageFields(set.group, set.option, rows);
    std::string theirs = FfmpegText(fields);
    for (const auto& [from, to] : set.ours) theirs = Replace(theirs, from, to);
    EXPECT_EQ(OurText(fields), theirs) << set.name;
  }
}

}  // namespace
}  // namespace test
