// Sections with good CRCs, and raw payloads, on the PIDs of a program that has MPEG-4 streams, with budgets low
// enough that a few tables reach each.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/spl/transport.h"
#include "spl/ts/si_descriptors.h"

namespace {

using namespace SPL_TS;

constexpr uint8_t kPat[] = {0x00, 0xB0, 0, 0, 1, 0xC1, 0, 0, 0, 1, 0xE0, 0x20};
constexpr uint8_t kPmt[] = {
    0x02, 0xB0, 0,    0,    1, 0xC1, 0,  0, 0xE0, 0x22, 0xF0, 33,                          // header
    29,   31,   0,    0,    2, 27,   0,  0, 0,    0,    0,    0,  0,                       // IOD
    3,    18,   0,    1,    0, 4,    13, 1, 4,    0,    0,    0,  0, 0, 0, 0, 0, 0, 0, 0,  // object descriptor stream
    0x13, 0xE0, 0x21, 0xF0, 4, 0x1E, 2,  0, 1,                                             // its PID
    0x12, 0xE0, 0x22, 0xF0, 4, 0x1E, 2,  0, 2,  // a PID that an update describes
};

/// Each PID with the table_id that it expects.
constexpr std::pair<uint16_t, uint8_t> kTargets[] = {{0x00, 0x00}, {0x10, 0x40}, {0x11, 0x42}, {0x12, 0x4E},
                                                     {0x14, 0x73}, {0x20, 0x02}, {0x21, 0x05}, {0x22, 0x00}};

constexpr TableBudgets kBudgets{.pmt_bytes = 2048, .object_descriptor_bytes = 1024, .assembler_bytes = 1024};

class DigestingStream : public TSTransportStream {
 public:
  DigestingStream() : TSTransportStream(kBudgets) {}

 private:
  void OnNIT(const TSTableNIT& nit) override { TSTableNIT_Descriptors().Parse(nit.network_descriptors); }
  void OnSDT(const TSTableSDT& sdt) override {
    for (const auto& service : sdt.entries) TSTableSDT_Descriptors().Parse(service.descriptors);
  }
  void OnEIT(const TSTableEIT& eit) override {
    for (const auto& event : eit.entries) {
      TSTableEIT_Descriptors().Parse(event.descriptors);
      TSTableEIT::MjdUtcToFileTime(event.start_time);
      TSTableEIT::MjdUtcToText(event.start_time);
    }
  }
};

/// What is held stays within the budgets, but for the one table or section just taken, and a PID finds the PMT that
/// a walk over all of them would.
void Check(const TSTransportStream& stream) {
  if (stream.GetPMTBytes() > kBudgets.pmt_bytes && stream.GetPMTs().size() > 1) std::abort();
  const auto& updates = stream.GetObjectDescriptorUpdates();
  if (updates.GetHeldBytes() > kBudgets.object_descriptor_bytes && updates.GetObjectDescriptors().size() > 1) {
    std::abort();
  }
  // The PID fed last may hold one section alone, of up to 4,098 bytes in a buffer that may have grown to twice that.
  const size_t one_pid = sizeof(SectionAssembler) + 2 * 4098;
  if (stream.GetAssemblerBytes() > std::max(kBudgets.assembler_bytes, one_pid)) std::abort();
  for (const auto& [pid, table_id] : kTargets) {
    const TSTablePMT* walked = nullptr;
    for (const auto& [program_number, pmt] : stream.GetPMTs()) {
      if (!walked && pmt.FindEntry(pid)) walked = &pmt;
    }
    if (stream.FindPMTOfPID(pid) != walked) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TransportInput<DigestingStream> input;
  input.PushSection(0x00, kPat);
  input.PushSection(0x20, kPmt);
  if (!input.stream().GetSectionPIDs().contains(0x21)) std::abort();

  FuzzedDataProvider provider(data, size);
  for (int step = 0; step < 64 && provider.remaining_bytes() > 0; ++step) {
    const auto [pid, table_id] = provider.PickValueInArray(kTargets);
    const int action = provider.ConsumeIntegralInRange(0, 4);
    auto bytes = provider.ConsumeBytes<uint8_t>(provider.ConsumeIntegralInRange(1, 600));
    if (action < 2) {
      input.PushUnit(pid, action == 0, bytes);
    } else if (action == 2) {
      input.PushSection(0x20, kPmt);
      if (input.stream().IsDetectionComplete(false)) input.stream().CreateDetectedStreams();
    } else if (!bytes.empty()) {
      bytes[0] = table_id;
      input.PushSection(pid, bytes);
    }
    Check(input.stream());
  }
  return 0;
}
