#include <gtest/gtest.h>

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

}  // namespace
