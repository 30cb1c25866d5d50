/*
 * Runs a recorded transport stream through the reader, collects the teletext subtitles as UTF-8
 * and compares their texts, in order, with those of a SubRip file. Cue times are not compared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bitstream/readers/ts/ts_reader_api.h"
#include "bitstream/support/reader_client.h"
#include "support/tools.h"

namespace test {
namespace {

using namespace bitstream;

/// The texts of a SubRip file, in order: the lines of each cue joined by line feeds.
std::vector<std::string> SubRipTexts(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> texts;
  std::string line, text;
  int line_of_cue = 0;
  while (std::getline(file, line)) {
    // Without this, the blank line between cues would not be empty in a file with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (!text.empty()) texts.push_back(text);
      text.clear();
      // The count restarts with each cue, so that its first two lines, the number and the times,
      // are skipped.
      line_of_cue = 0;
    } else if (++line_of_cue > 2) {
      text += (text.empty() ? "" : "\n") + line;
    }
  }
  // The last cue may end with the file instead of a blank line.
  if (!text.empty()) texts.push_back(text);
  return texts;
}

TEST(TeletextCorpus, SubtitlesThroughTheTransportStreamReaderEqualTheCaptionFile) {
  SKIP_WITHOUT_CORPUS();
  constexpr uint16_t kTeletextPid = 0x42C;
  ReaderClient client(FORMAT_M2TS);
  client.on_event = [&](uint32_t event) {
    // While a parser raises or is attached, the reader's parameters are the parser's.
    if (event == SR_EVENT_STREAM_ATTACHED && client.I32(SR_PARAM_PID) == kTeletextPid) {
      EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_FORMAT, FORMAT_UTF8), kOk);
    }
    // Only the teletext stream is attached; other events get 0.
    const bool teletext = event == SR_EVENT_TS_PMT_STREAM && client.I32(SR_PARAM_TS_CURRENT_PID) == kTeletextPid;
    return teletext ? SR_RESULT_ATTACH_STREAM : 0;
  };
  client.PutAll(ReadFile(CorpusPath("streams/h264-teletext.ts")), 65536);

  std::vector<std::string> texts;
  for (const ReaderClient::Unit& unit : client.units) {
    const std::string text(unit.bytes.begin(), unit.bytes.end());
    // Empty units are dropped, and a text equal to the last one kept is not added again.
    if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
  }
  EXPECT_EQ(texts, SubRipTexts(CorpusPath("expected/h264-teletext.srt")));
}

}  // namespace
}  // namespace test
