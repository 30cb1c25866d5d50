#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "bitstream/common/render.h"
#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/readers/ts/ts_reader_api.h"
#include "demux/push/psi_si_reader.h"
#include "demux/support/recording_host.h"
#include "support/tools.h"
#include "support/transport.h"

namespace {

using namespace test;
using testing::IsNotSubstring;
using testing::IsSubstring;

Bytes Program(const std::string& number) {
  return ReadFile(Ffmpeg("program.ts", "-f lavfi -i sine=d=2 -c:a mp2 -mpegts_service_id " + number));
}

TEST(PsiText, DescribesOnlyTheInputSinceTheLastReset) {
  RecordingHost host;
  host.Push(ByteSpan(Program("71")).first(5 * 188));
  host.core().Reset();
  host.Push(Program("72"));
  host.Finish();
  ASSERT_EQ(host.psi_texts.size(), 1u);
  EXPECT_PRED_FORMAT2(IsSubstring, R"("PMT":[{)", host.psi_texts[0]);
  EXPECT_PRED_FORMAT2(IsSubstring, R"("program_number":72)", host.psi_texts[0]);
  EXPECT_PRED_FORMAT2(IsNotSubstring, R"("program_number":71)", host.psi_texts[0]);
  EXPECT_PRED_FORMAT2(IsNotSubstring, "SDT", host.psi_texts[0]);
}

TEST(PsiText, IsRenderedAgainAfterAChange) {
  DMX::PUSH::PsiSiReader reader;
  EXPECT_STREQ(reader.GetPsiJson(), "{}");
  Multiplex mux;
  for (int i = 0; i < 4; ++i) mux.AddSection(0, Pat({{9, 0x20}}));
  reader.PutData(mux.bytes().data(), static_cast<uint32_t>(mux.bytes().size()));
  reader.Flush();
  EXPECT_PRED_FORMAT2(IsSubstring, R"("program_number":9)", reader.GetPsiJson());
}

/// The PAT and PMTs as a transport-stream reader renders them that reads every section of the input.
std::string TablesOfEverySection(ByteSpan bytes) {
  const bitstream::StreamReaderApi& api = *bitstream::GetTsStreamReaderApi();
  const std::unique_ptr<bitstream::StreamReader, void (*)(bitstream::StreamReader*)> reader(
      api.Create(nullptr, nullptr, INT64_MAX), api.Destroy);
  const bitstream::StreamReaderChunk chunk{bytes.data(), static_cast<uint32_t>(bytes.size()), INT64_MAX};
  api.PutData(reader.get(), &chunk);
  api.PutData(reader.get(), nullptr);
  uint64_t address = 0;
  uint64_t count = 0;
  api.GetParamPair(reader.get(), bitstream::SR_PARAM_TS_PSI, &address, &count);
  bitstream::ProgramSpecificInformation tables =
      *bitstream::FromParam<const bitstream::ProgramSpecificInformation>(address);
  tables.table_mask = bitstream::kTablePat | bitstream::kTablePmt;
  return bitstream::to_string(&tables, bitstream::VisitMode::kJsonWrite);
}

// The reader leaves the sections of the tables that it does not render, and the repetitions of those it does, unread:
// what it renders is what reading every section gives, service names from the SDT included.
TEST(PsiText, IsThatOfEverySectionOfTheCaptures) {
  SKIP_WITHOUT_CORPUS();
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusPath("streams"))) paths.push_back(entry.path());
  std::ranges::sort(paths);
  for (const auto& path : paths) {
    const Bytes bytes = ReadFile(path.string());
    DMX::PUSH::PsiSiReader reader;
    // In pushes of the sizes that an upstream filter sends, which split packets.
    for (size_t offset = 0; offset < bytes.size(); offset += 65'000) {
      const size_t size = std::min<size_t>(65'000, bytes.size() - offset);
      reader.PutData(bytes.data() + offset, static_cast<uint32_t>(size));
    }
    reader.Flush();
    EXPECT_EQ(reader.GetPsiJson(), TablesOfEverySection(bytes)) << path.filename();
  }
}

}  // namespace
