// Pushes whole streams through the core in blocks of varying size, with the settings, flushes, mappings and queries
// that the input's size picks, so that any media file is a seed as it stands.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "demux/demuxer.h"

namespace {

using namespace DMX;
using Random = std::minstd_rand;

/// Is every output, and reads every byte that it is given.
struct Host final : IDemuxerPushCallback, IDemuxerPinOutput {
  // Copying the unit reads every byte of it, so a size that reaches beyond the core's memory is
  // noticed.
  HRESULT OnData(const uint8_t* data, uint32_t size, const UnitInfo&) override {
    if (size == 0) std::abort();
    last_unit.assign(data, data + size);
    return S_OK;
  }
  bool IsConnected() override { return true; }
  // Either way, now and then.
  bool Describes(const SPL::BaseStreamDescriptor*) override { return ++questions % 3 != 0; }
  // Every seventh request is refused with null, so the core also has to run without an output it
  // asked for. The count goes on through all rounds.
  IDemuxerPinOutput* CreateOutputPin(const wchar_t*, const std::optional<LanguageCode>&, const StreamIdentifier&,
                                     const SPL::BaseStreamDescriptor*, uint32_t) override {
    return ++outputs % 7 == 0 ? nullptr : this;
  }
  void OnInitDone(uint32_t) override {}
  void OnPsiText(const char*) override {}
  void OnStreamTime(const StreamIdentifier&, int64_t, int64_t) override {}
  void OnEncoderValues(std::vector<int64_t>, uint32_t) override {}
  void OnEvent(uint32_t, const char*) override {}

  std::vector<uint8_t> last_unit;
  int outputs = 0;
  int questions = 0;
};

// Takes one number from the sequence. The list must not be empty, as its size is the divisor.
template <class T>
T Pick(Random& random, std::initializer_list<T> choices) {
  return choices.begin()[random() % choices.size()];
}

/// Asks for all that the host's pages show, as they do while the stream runs.
void Ask(IDemuxerPush& core, Random& random) {
  for (uint32_t id = 0; id <= static_cast<uint32_t>(ValueId::kOverwriteTeletextPts); ++id) {
    core.GetValue(static_cast<ValueId>(id));
  }
  core.GetPidValue(ValueId::kPidCounter, Pick(random, {0, 0x11, 0x100, 0x1FFF, 0xFFFF}));
  std::map<uint64_t, std::wstring> names;
  core.GetServiceNames(names);
  SectionMap sections;
  core.GetSdtEntries(sections);
  core.GetEitEntries(sections);
  core.GetNitEntries(sections);
  std::vector<uint8_t> section;
  core.GetTOT(section);
  core.GetTDT(section);
  core.GetTime();
}

// Does one of eleven things at random. Mapping a PID and mapping a stream id have two chances
// each, the latter through 6 and 7, which reach the default; the others have one.
void Meddle(IDemuxerPush& core, Host& host, Random& random) {
  const auto offset = Pick(random, {0, 1, 4, 300});
  MappingHandle mapping = 0;
  switch (random() % 11) {
    case 8:
      return Ask(core, random);
    case 9:
      core.SetValue(Pick(random, {ValueId::kLatency, ValueId::kGapHandling, ValueId::kPtsJumpThreshold,
                                  ValueId::kIgnoreTeletextPts, ValueId::kPtsDtsProcessing,
                                  ValueId::kOverwriteTeletextPts, ValueId::kDeclaredTransport}),
                    Pick<int64_t>(random, {-1, 0, 1, 2, 100, INT64_MAX}));
      return;
    case 10:
      core.SetStreamTypeMapping(Pick<uint16_t>(random, {0x02, 0x06, 0x1B, 0x86, 0xFF}),
                                Pick<uint16_t>(random, {0, 1, 0x1B, 0xFFFF}));
      return;
    case 0:
      return core.Flush();
    case 1:
      return core.Reset();
    case 2:
      core.ResetParser();
      return;
    case 3:
      core.UnmapPID(&host, random() % 4, 0);
      return;
    case 4:
    case 5:
      core.MapPID(&host, Pick(random, {0, 0x11, 0x100, 0x101, 0x1000}), 1, static_cast<PidContent>(random() % 5),
                  static_cast<StreamCategory>(random() % 3),
                  Pick(random, {OutputType::kH264, OutputType::kSpliceInfo, OutputType::kTeletext}), &mapping, offset);
      return;
    default:
      core.MapStreamId(&host, Pick(random, {1, 2, 0xBD, 0xC0, 0xE0}), static_cast<StreamIdContent>(5 + random() % 10),
                       0x80, offset, StreamCategory::kOther, &mapping);
  }
}

void Push(IDemuxerPush& core, Host& host, std::span<const uint8_t> input, Random& random, bool meddle) {
  const size_t largest_block = Pick<size_t>(random, {40, 400, 4000, 70'000});
  size_t consumed = 0;
  for (size_t end = 0; end < input.size();) {
    // The end moves on by 1 to largest_block bytes, but the block starts at the first byte not yet
    // consumed. What the core leaves is thus offered again with more behind it.
    end = std::min(input.size(), end + 1 + random() % largest_block);
    const std::vector<uint8_t> block(input.begin() + consumed, input.begin() + end);
    auto size = static_cast<uint32_t>(block.size());
    // The size goes in as the bytes offered and comes back as the bytes used. More than was
    // offered would move the start of the next block past its end, hence the abort.
    core.ProcessData(static_cast<int64_t>(consumed), block.data(), &size);
    if (size > block.size()) std::abort();
    consumed += size;
    // Gives about four calls per round whatever the length: 80,000 bytes in blocks of up to 400
    // make some 400 blocks, each with a chance of 800 in 80,000. When twice the largest block
    // reaches the input's size, every block is followed by one.
    if (meddle && random() % input.size() < 2 * largest_block) Meddle(core, host, random);
  }
  // What the core never consumed is handed over at the end; for an empty input, that is zero
  // bytes.
  const std::vector<uint8_t> rest(input.begin() + consumed, input.end());
  core.ProcessRemainingData(rest.data(), static_cast<uint32_t>(rest.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only the size seeds the choices, so inputs of equal length get the same settings, blocks and
  // calls. All draws share one sequence: adding or moving one changes the later choices, and so
  // what a saved input reaches.
  Random random(std::mt19937(static_cast<uint32_t>(size))());
  QConfigExt settings;
  settings.m_dwInitBufferSize = 1000;
  settings.m_bSimpleTSDetect = random() % 2 != 0;
  settings.m_bAutoDetectPrivate = random() % 2 != 0;
  settings.m_llForwardedPid = Pick(random, {0, 0x100});
  settings.m_scte35_pts_adjustment_mode = static_cast<PUSH::QConfig::SCTE35PtsAdjustmentMode>(random() % 3);
  // Declared before the core, which is given its address, so that it is destroyed after it.
  Host host;
  // The clock stands at zero, so a run does not depend on real time.
  const DemuxerPtr core = PUSH::CreateDemuxer(&settings, &host, [] { return std::chrono::nanoseconds(); });
  core->Start();

  // A short input is detected only at its end, so it is the second round that reaches the outputs.
  for (const bool meddle : {false, false, true}) Push(*core, host, {data, size}, random, meddle);
  // Asks once more after the last input, whether or not a round happened to ask.
  Ask(*core, random);
  return 0;
}
