// Pushes a file through the demultiplexer core with every output connected, and prints the bytes of each.
//
//   demux_bench FILE [PUSH_SIZE]
//
// The file is read in blocks of 64 KiB and each block is pushed in pieces of PUSH_SIZE bytes (default: the whole
// block), so that the cost of small pushes shows against the same reading.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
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
int64_t PushFile(std::FILE* file, uint32_t push_size, DMX::IDemuxerPush& core) {
  std::vector<uint8_t> buffer;  // What the core left, and the block behind it.
  int64_t position = 0;
  size_t kept = 0;
  for (;;) {
    buffer.resize(std::max(buffer.size(), kept + kBlockSize));
    const size_t end = kept + std::fread(buffer.data() + kept, 1, kBlockSize, file);
    if (end == kept) break;
    size_t begin = 0;
    for (size_t offered = kept; offered < end;) {
      offered = std::min<size_t>(offered + push_size, end);
      auto consumed = static_cast<uint32_t>(offered - begin);
      core.ProcessData(position, buffer.data() + begin, &consumed);
      position += consumed;
      begin += consumed;
    }
    kept = end - begin;
    std::copy(buffer.begin() + static_cast<ptrdiff_t>(begin), buffer.begin() + static_cast<ptrdiff_t>(end),
              buffer.begin());
  }
  core.ProcessRemainingData(buffer.data(), static_cast<uint32_t>(kept));
  return position + static_cast<int64_t>(kept);
}

}  // namespace

int main(int argc, char** argv) {
  const long push_size = argc == 3 ? std::strtol(argv[2], nullptr, 10) : static_cast<long>(kBlockSize);
  if (argc < 2 || argc > 3 || push_size <= 0 || push_size > static_cast<long>(kBlockSize)) {
    std::fputs("usage: demux_bench FILE [PUSH_SIZE], with PUSH_SIZE from 1 to 65536\n", stderr);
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
  const int64_t size = PushFile(file, static_cast<uint32_t>(push_size), *core);
  std::fclose(file);

  for (const CountingPin& pin : host.pins) std::printf("%12" PRIu64 "  %s\n", pin.bytes, pin.name.c_str());
  std::printf("%12" PRId64 "  bytes read in %.3f s of CPU time\n", size,
              static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
  return 0;
}
