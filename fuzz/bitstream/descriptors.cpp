// One descriptor, tried in every tag space. The input is its tag and its body.
#include "bitstream/registry/descriptor_factory.h"
#include "fuzz/bitstream/exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  if (size == 0) return 0;
  const auto length = static_cast<uint8_t>(std::min<size_t>(size - 1, 255));
  std::vector<uint8_t> bytes(2 + length);
  bytes[0] = data[0];
  bytes[1] = length;
  std::copy_n(data + 1, length, bytes.begin() + 2);

  const auto attempt = [&](auto factory) {
    BitstreamContext context = ReadContext(bytes);
    if (const std::shared_ptr<Descriptor> descriptor = factory(context)) fuzz::Exercise(*descriptor);
    if (BitsLeft(context) != 0) std::abort();
  };
  attempt(CreateDsmccDescriptor);
  // The PMT and an ATSC table (A/65's master guide table) read private tags with ATSC's and SCTE's classes, DVB SI
  // keeps them raw.
  constexpr uint8_t kAtscMasterGuideTable = 0xC7;
  for (const uint8_t scope :
       {uint8_t{TABLE_ID_TS_program_map_section}, kAtscMasterGuideTable,
        uint8_t{TABLE_ID_network_information_section_actual}, uint8_t{TABLE_ID_application_information_section},
        uint8_t{TABLE_ID_splice_info_section}}) {
    attempt([scope](BitstreamContext& context) { return ReadDescriptor(context, scope); });
  }
  return 0;
}
