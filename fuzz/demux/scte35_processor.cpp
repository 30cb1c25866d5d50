// Moves the splice times of any section, made to pass its CRC, by any offset and video time in each mode. What the
// core delivers must still be a section that reads, with the same command, and no splice time told may be negative.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "demux/push/scte35_processor.h"
#include "fuzz/spl/transport.h"
#include "logging/log.h"
#include "spl/ts/scte35.h"

namespace {

using namespace DMX;

struct Host final : IDemuxerPushCallback {
  IDemuxerPinOutput* CreateOutputPin(const wchar_t*, const std::optional<LanguageCode>&, const StreamIdentifier&,
                                     const SPL::BaseStreamDescriptor*, uint32_t) override {
    return nullptr;
  }
  void OnInitDone(uint32_t) override {}
  void OnPsiText(const char*) override {}
  void OnStreamTime(const StreamIdentifier&, int64_t, int64_t) override {}
  void OnEncoderValues(std::vector<int64_t> times, uint32_t) override {
    for (const int64_t time : times) {
      if (time < 0) std::abort();
    }
  }
  void OnEvent(uint32_t, const char*) override {}
};

/// The value in the next bytes, or kNoTime when the first of them is odd.
int64_t TakeTime(std::span<const uint8_t>& input) {
  int64_t value = 0;
  std::memcpy(&value, input.data(), sizeof value);
  input = input.subspan(sizeof value);
  return value & 1 ? SPL::kNoTime : value / 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Mode = PUSH::Scte35Processor::Mode;
  g_qlog = nullptr;
  std::span<const uint8_t> input(data, size);
  if (input.size() < 17) return 0;
  const int64_t offset = TakeTime(input);
  const int64_t video = TakeTime(input);
  const uint32_t program = input[0] & 1 ? StreamIdentifier::kUndefinedProgram : input[0];
  input = input.subspan(1);

  const std::vector<uint8_t> sealed = fuzz::Sealed(input);
  SPL_TS::TSTableSCTE35 before;
  const bool valid = before.Parse(sealed);
  Host host;
  PUSH::Scte35Processor processor(0);
  processor.SetCallback(&host);
  for (const Mode mode : {Mode::kNone, Mode::kPtsAdjustmentOnly, Mode::kRewriteAll}) {
    std::vector<uint8_t> section = sealed;
    if (!processor.AdjustTimestamps(mode, section, offset, video, program) || !valid) continue;
    SPL_TS::TSTableSCTE35 after;
    if (!after.Parse(section) || after.splice_command_type != before.splice_command_type) std::abort();
  }
  return 0;
}
