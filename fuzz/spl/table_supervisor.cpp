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

/// A PMT of the programme with one stream on the PID, which is its PCR_PID too, and whose ES_info is `info`.
std::vector<uint8_t> ProgramMap(uint16_t program, uint16_t pid, std::span<const uint8_t> info) {
  info = info.first(std::min<size_t>(info.size(), 1000));
  const auto pid_high = static_cast<uint8_t>(0xE0 | pid >> 8);
  const auto pid_low = static_cast<uint8_t>(pid);
  std::vector<uint8_t> section = {0x02,
                                  0xB0,
                                  0,
                                  static_cast<uint8_t>(program >> 8),
                                  static_cast<uint8_t>(program),
                                  0xC1,
                                  0,
                                  0,
                                  pid_high,
                                  pid_low,
                                  0xF0,
                                  0,  // PCR_PID, no program_info
                                  0x06,
                                  pid_high,
                                  pid_low,
                                  static_cast<uint8_t>(0xF0 | info.size() >> 8),
                                  static_cast<uint8_t>(info.size())};
  section.insert(section.end(), info.begin(), info.end());
  return section;
}

/// An object descriptor update of one object with one stream, as the object descriptor stream of the IOD carries it:
/// its sync layer header is empty.
std::vector<uint8_t> Update(uint16_t object, uint16_t stream, std::span<const uint8_t> rest) {
  rest = rest.first(std::min<size_t>(rest.size(), 100));
  std::vector<uint8_t> es = {3, static_cast<uint8_t>(3 + rest.size()), static_cast<uint8_t>(stream >> 8),
                             static_cast<uint8_t>(stream), 0};
  es.insert(es.end(), rest.begin(), rest.end());
  std::vector<uint8_t> section = {0x05,
                                  0xB0,
                                  0,
                                  0,
                                  1,
                                  0xC1,
                                  0,
                                  0,
                                  1,
                                  static_cast<uint8_t>(4 + es.size()),
                                  1,
                                  static_cast<uint8_t>(2 + es.size()),
                                  static_cast<uint8_t>(object >> 2),
                                  static_cast<uint8_t>(object << 6 | 0x1F)};
  section.insert(section.end(), es.begin(), es.end());
  return section;
}

/// What is held stays within the budgets, but for the one table or section just taken, and a PID finds the PMT, and is
/// a PCR_PID, as a walk over all of them would tell.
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
    bool clock = false;
    for (const auto& [program_number, pmt] : stream.GetPMTs()) {
      if (!walked && pmt.FindEntry(pid)) walked = &pmt;
      clock = clock || pmt.PCR_PID == pid;
    }
    if (stream.FindPMTOfPID(pid) != walked || stream.IsPCRPID(pid) != clock) std::abort();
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
    const int action = provider.ConsumeIntegralInRange(0, 6);
    const auto number = provider.ConsumeIntegral<uint16_t>();
    auto bytes = provider.ConsumeBytes<uint8_t>(provider.ConsumeIntegralInRange(1, 600));
    if (action == 5) {
      input.PushSection(0x20, ProgramMap(number, pid == 0 ? 0x22 : pid, bytes));
    } else if (action == 6) {
      input.PushSection(0x21, Update(number, number % 4, bytes));
    } else if (action < 2) {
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
