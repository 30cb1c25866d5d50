// Any bytes as MPEG-4 descriptors, which must read back once written, and as PES packets of the streams they describe.
#include <algorithm>
#include <cstdlib>

#include "spl/ts/pid_stream_sl.h"

namespace {

using namespace SPL_MPEG4;

std::vector<uint8_t> Written(const MPEG4DescriptorES& stream) {
  std::vector<uint8_t> bytes(1 << 15);
  SPL::BitstreamWriter output(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!stream.Write(output)) std::abort();
  bytes.resize(output.GetBytesWritten());
  return bytes;
}

class Checker : public MPEG4DescriptorParser {
 public:
  explicit Checker(std::span<const uint8_t> payload) : payload_(payload) {}

 private:
  void OnES(const MPEG4DescriptorES& stream) override {
    // Only the first four streams are checked, which bounds the work for an input full of
    // descriptors.
    if (++streams_ > 4) return;
    const std::vector<uint8_t> bytes = Written(stream);
    MPEG4DescriptorES again;
    size_t consumed = 0;
    // The copy must use up exactly the bytes written and keep its ES_ID; no other field is
    // compared.
    if (!again.Parse(bytes, consumed) || consumed != bytes.size() || again.ES_ID != stream.ES_ID) std::abort();

    SPL_TS::TSStreamPIDSL pid(0x100, 1, 0, stream);
    pid.SetIdentity(pid.GetIdentifier(), 0, {});
    pid.CreateDetectedStreams();
    // This PES header has stream_id 0xFA, a zero packet length and no optional fields, so the
    // payload starts at byte 9.
    std::vector<uint8_t> packet = {0, 0, 1, 0xFA, 0, 0, 0x80, 0, 0};
    packet.insert(packet.end(), payload_.begin(), payload_.end());
    pid.OnPESStart(0, packet.data(), static_cast<uint32_t>(packet.size()), false);
    pid.OnPESData(packet.size(), payload_.data(), static_cast<uint32_t>(payload_.size()), false);
  }

  std::span<const uint8_t> payload_;
  int streams_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span bytes(data, std::min<size_t>(size, 4096));
  // The second half does double duty: of 10 bytes, all 10 are parsed as descriptors and the last 5
  // also become the PES payload.
  Checker(bytes.last(bytes.size() / 2)).ParseDescriptors(bytes);
  return 0;
}
