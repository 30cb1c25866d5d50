// Pushes a file through the demultiplexer core with every output connected, and prints the bytes of each.
//
//   demux_bench [--hash] FILE [PUSH_SIZE]
//   demux_bench --floor FILE
//
// The file is read in blocks of 64 KiB and each block is pushed in pieces of PUSH_SIZE bytes (default: the whole
// block), so that the cost of small pushes shows against the same reading.
//
// With --hash it also prints a digest of each output's units, bytes and times alike, and one of all that the host
// is told besides, so that two builds of the core can be shown to give the same result. Without it, no digest is
// computed.
//
// With --floor it only reads the file in the same blocks and finds every start code in it: the least that any
// demultiplexer of the file must do, against which the core's time is set.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "demux/demuxer.h"
#include "digest.h"
#include "platform/start_code.h"
#include "platform/text.h"

namespace {

constexpr size_t kBlockSize = 64 * 1024;

using bench::Digest;

struct CountingPin final : DMX::IDemuxerPinOutput {
  HRESULT OnData(const uint8_t* data, uint32_t size, const DMX::UnitInfo& unit) override {
    bytes += size;
    if (hashing) [[unlikely]] {
      digest.AddValue(size);
      digest.Add(data, size);
      for (const int64_t value : {unit.position, unit.pts, unit.raw_pts, unit.dts}) digest.AddValue(value);
      digest.AddValue(static_cast<uint8_t>(unit.discontinuity << 1 | unit.sync_point));
    }
    return S_OK;
  }
  bool IsConnected() override { return true; }
  bool Describes(const SPL::BaseStreamDescriptor*) override { return false; }

  std::string name;
  uint64_t bytes = 0;
  bool hashing = false;
  Digest digest;
};

struct Host final : DMX::IDemuxerPushCallback {
  DMX::IDemuxerPinOutput* CreateOutputPin(const wchar_t* name, const std::optional<DMX::LanguageCode>& language,
                                          const StreamIdentifier& id, const SPL::BaseStreamDescriptor*,
                                          uint32_t data_offset) override {
    CountingPin& pin = pins.emplace_back();
    pin.name = platform::ToUtf8(DMX::OutputNameWith(name, language));
    pin.hashing = hashing;
    AddText(pin.name.c_str());
    AddId(id);
    AddValue(data_offset);
    return &pin;
  }
  void OnInitDone(uint32_t code) override { AddValue(code); }
  void OnPsiText(const char* json) override { AddText(json); }
  void OnStreamTime(const StreamIdentifier& id, int64_t adjusted, int64_t received) override {
    AddId(id);
    AddValue(adjusted);
    AddValue(received);
  }
  void OnEncoderValues(std::vector<int64_t> splice_times, uint32_t program_number) override {
    if (hashing) digest.Add(splice_times.data(), splice_times.size() * sizeof(int64_t));
    AddValue(program_number);
  }
  void OnEvent(uint32_t id, const char* json) override {
    AddValue(id);
    AddText(json);
  }

  template <class T>
  void AddValue(T value) {
    if (hashing) digest.AddValue(value);
  }
  void AddText(const char* text) {
    if (hashing) digest.Add(text, std::strlen(text) + 1);
  }
  void AddId(const StreamIdentifier& id) {
    if (!hashing) return;
    digest.AddValue(id.program_number);
    digest.AddValue(id.stream_id);
    digest.AddValue(id.sub_stream_id);
    digest.AddValue(id.pid);
    digest.AddValue(id.is_ts);
  }

  bool hashing = false;
  std::deque<CountingPin> pins;
  Digest digest;  // of all but the units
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

/// Returns the number of start codes.
int64_t FindStartCodes(std::FILE* file) {
  std::vector<uint8_t> block(kBlockSize);
  int64_t found = 0;
  // A start code across two blocks counts too: the last two bytes of one go ahead of the next.
  size_t kept = 0;
  for (size_t read; (read = std::fread(block.data() + kept, 1, kBlockSize - kept, file)) > 0;) {
    const uint8_t* const end = block.data() + kept + read;
    for (const uint8_t* at = block.data(); (at = platform::FindStartCode(at, end)) != end; ++at) ++found;
    kept = std::min<size_t>(2, kept + read);
    std::copy(end - kept, end, block.data());
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
    std::FILE* const file = std::fopen(argv[2], "rb");
    if (!file) {
      std::perror(argv[2]);
      return 1;
    }
    const int64_t found = FindStartCodes(file);
    std::fclose(file);
    std::printf("%12" PRId64 "  start codes found in %.3f s of CPU time\n", found,
                static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
    return 0;
  }
  const bool hashing = argc > 1 && std::strcmp(argv[1], "--hash") == 0;
  argc -= hashing;
  argv += hashing;
  const long push_size = argc == 3 ? std::strtol(argv[2], nullptr, 10) : static_cast<long>(kBlockSize);
  if (argc < 2 || argc > 3 || push_size <= 0 || push_size > static_cast<long>(kBlockSize)) {
    std::fputs(
        "usage: demux_bench [--hash] FILE [PUSH_SIZE], with PUSH_SIZE from 1 to 65536, or demux_bench --floor FILE\n",
        stderr);
    return 2;
  }
  std::FILE* const file = std::fopen(argv[1], "rb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }

  QConfigExt settings;
  Host host;
  host.hashing = hashing;
  const DMX::DemuxerPtr core = DMX::PUSH::CreateDemuxer(&settings, &host);
  core->Start();
  const int64_t size = PushFile(file, static_cast<uint32_t>(push_size), *core);
  std::fclose(file);

  for (const CountingPin& pin : host.pins) {
    std::printf("%12" PRIu64 "  %s", pin.bytes, pin.name.c_str());
    if (hashing) std::printf("  %016" PRIx64, pin.digest.Value());
    std::printf("\n");
  }
  if (hashing) std::printf("%12s  host  %016" PRIx64 "\n", "", host.digest.Value());
  std::printf("%12" PRId64 "  bytes read in %.3f s of CPU time\n", size,
              static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
  return 0;
}
