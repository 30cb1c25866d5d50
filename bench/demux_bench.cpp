// Pushes a file through the demultiplexer core with every output connected, and prints the bytes of each.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "demux/demuxer.h"
#include "platform/text.h"

namespace {

constexpr size_t kBlockSize = 64 * 1024;

struct CountingPin final : DMX::IDemuxerPinOutput {
  HRESULT OnData(const uint8_t*, uint32_t size, const DMX::UnitInfo&) override {
    bytes += size;
    return S_OK;
  }
  bool IsConnected() override { return true; }

  std::string name;
  uint64_t bytes = 0;
};

struct Host final : DMX::IDemuxerPushCallback {
  DMX::IDemuxerPinOutput* CreateOutputPin(const wchar_t* name, const StreamIdentifier&,
                                          const SPL::BaseStreamDescriptor*, uint32_t) override {
    pins.emplace_back().name = platform::ToUtf8(name);
    return &pins.back();
  }
  void OnInitDone(uint32_t) override {}
  void OnPsiText(const char*) override {}
  void OnStreamTime(const StreamIdentifier&, int64_t, int64_t) override {}
  void OnEncoderValues(std::vector<int64_t>, uint32_t) override {}
  void OnEvent(uint32_t, const char*) override {}

  std::deque<CountingPin> pins;
};

/// Returns the size of the file.
int64_t PushFile(std::FILE* file, DMX::IDemuxerPush& core) {
  std::vector<uint8_t> buffer;
  int64_t position = 0;
  uint32_t kept = 0;
  for (;;) {
    buffer.resize(std::max(buffer.size(), kept + kBlockSize));
    const auto read = static_cast<uint32_t>(std::fread(buffer.data() + kept, 1, kBlockSize, file));
    if (read == 0) break;
    const uint32_t offered = kept + read;
    uint32_t consumed = offered;
    core.ProcessData(position, buffer.data(), &consumed);
    position += consumed;
    kept = offered - consumed;
    std::shift_left(buffer.begin(), buffer.begin() + offered, consumed);
  }
  core.ProcessRemainingData(buffer.data(), kept);
  return position + kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: demux_bench FILE\n", stderr);
    return 2;
  }
  std::FILE* const file = std::fopen(argv[1], "rb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }

  QConfigExt settings;
  Host host;
  const DMX::DemuxerPtr core = DMX::PUSH::CreateDemuxer(&settings, &host);
  core->Start();
  const int64_t size = PushFile(file, *core);
  std::fclose(file);

  for (const CountingPin& pin : host.pins) std::printf("%12" PRIu64 "  %s\n", pin.bytes, pin.name.c_str());
  std::printf("%12" PRId64 "  bytes read in %.3f s of CPU time\n", size,
              static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
  return 0;
}
