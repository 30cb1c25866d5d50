// The soak's stream as ffprobe reads it: were its clocks wrong at the wrap, the soak would prove nothing there.
#include <gtest/gtest.h>

#include <tuple>

#include "filter/soak/soak_stream.h"
#include "support/tools.h"

namespace test {
namespace {

TEST(SoakStream, LapsAcrossTheWrapReadAsOneStreamToFfprobe) {
  constexpr int kLaps = 4;
  SoakStream stream(SoakStream::kWrapTicks - kLaps / 2 * SoakStream::kLapTicks);
  Bytes bytes;
  for (int lap = 0; lap < kLaps; ++lap) Append(bytes, stream.NextLap());
  const std::string path = Store("soak.ts", bytes);

  constexpr int64_t kLapTicks = SoakStream::kLapTicks;
  for (const auto& [selection, period] :
       {std::tuple{"v", SoakStream::kVideoFrameTicks}, std::tuple{"a", SoakStream::kAudioFrameTicks}}) {
    SCOPED_TRACE(selection);
    const auto packets = Ffprobe(path, std::string("-show_packets -select_streams ") + selection);
    ASSERT_EQ(std::ssize(packets), kLaps * kLapTicks / period);
    for (size_t i = 1; i < packets.size(); ++i) {
      const int64_t step = packets[i].Number("pts") - packets[i - 1].Number("pts");
      EXPECT_EQ((step + SoakStream::kWrapTicks) % SoakStream::kWrapTicks, period) << "packet " << i;
    }
  }
}

}  // namespace
}  // namespace test
