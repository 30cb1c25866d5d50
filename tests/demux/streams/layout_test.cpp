// What the container streams remember of their input, and pass on to the library's own parsers.
#include "demux/push/processors.h"
#include "demux/support/media.h"
#include "demux/support/tables_ignored.h"
#include "spl/ts/pid_stream.h"

namespace test {
namespace {

using namespace DMX;

// Runs a whole clip through a stream processor in one call and checks what the processor's stream
// object has kept: its first and last PCR, its PIDs and its elementary parsers. The dispatcher
// answers each request for a stream with itself and drops the units, so only that state is left to
// compare. Detect sets the dispatcher before it processes the input, because streams may be asked
// for while the data goes through.
struct Dispatcher final : TablesIgnored, IDataDispatcherCallback {
  IDataDispatcherCallback* CreateOutputStream(const wchar_t*, const StreamIdentifier&, const SPL::BaseStreamDescriptor*,
                                              const DispatcherInfo&) override {
    return this;
  }
  IDataDispatcherCallback* AddStream(const StreamIdentifier&, IDemuxerPinOutput*, const DispatcherInfo&) override {
    return this;
  }
  void OnData(const StreamIdentifier&, const Unit&) override {}
  void OnUntimedData(const StreamIdentifier&, const Unit&) override {}
} dispatcher;

auto& Detect(auto& processor, const std::string& path) {
  const Bytes input = ReadFile(path);
  processor.GetStream().SetDispatcher(&dispatcher, true);
  processor.Process(0, input.data(), static_cast<uint32_t>(input.size()), true);
  processor.GetStream().CreateDetectedStreams();
  return processor.GetStream();
}

TEST(TransportLayout, HasTheOutermostPcrsAndCopiesItsPids) {
  TransportProcessor processor;
  auto& stream = Detect(processor, PlainClip("mpegts"));
  const auto pcrs = Tshark(PlainClip("mpegts"), "mp2t.af.pcr", {"frame.number", "mp2t.af.pcr"});
  const auto& [first, last] = stream.GetPCRExtent();
  // Frame numbers count from 1 and a packet has 188 bytes, so a PCR in frame 3 is at byte 376.
  EXPECT_EQ(first.position, (pcrs.front().Number("frame.number") - 1) * 188);
  // Ticks of 27 MHz become units of 100 ns by way of 90 kHz: 27,000,000 / 300 = 90,000, and 90,000
  // * 1000 / 9 = 10,000,000, which is one second.
  EXPECT_EQ(last.time, pcrs.back().Number("mp2t.af.pcr") / 300 * 1000 / 9);

  SPL_TS::TSTransportStream copy;
  stream.CopyPidStreams(copy, nullptr);
  ASSERT_EQ(copy.GetPIDStreams().size(), 2u);
  EXPECT_EQ(copy.GetPIDStreams()[1]->GetPID(), 257);
  EXPECT_EQ(copy.GetPIDStreams()[1]->GetRequestedType(), SPL::ESType::kMpegAudio);
}

TEST(SystemLayout, GivesParsersForItsVideoAndAudio) {
  SystemProcessor processor;
  SPL_SS::SSSystemStream copy;
  Detect(processor, PlainClip("vcd")).CreateElementaryParsers(&copy);
  ASSERT_EQ(copy.GetStreams().size(), 2u);
  for (const auto& [id, stream] : copy.GetStreams()) EXPECT_NE(stream->GetElementaryStream(), nullptr);
}

}  // namespace
}  // namespace test
