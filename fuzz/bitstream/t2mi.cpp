// T2-MI bytes as every payload class, and through the packet parser in two cuts.
#include "bitstream/dvb_t2mi/individual_addressing.h"
#include "bitstream/dvb_t2mi/t2mi_parser.h"
#include "bitstream/dvb_t2mi/t2mi_payloads.h"
#include "exercise.h"
#include "logging/log.h"

namespace {

// Each class gets a new object and a context of its own that starts at the first byte, so no class
// begins where another stopped reading. The fold runs them in the order listed.
template <class... Payloads>
void ReadEach(const uint8_t* data, size_t size) {
  const auto one = [&](auto object) {
    bitstream::BitstreamContext context = bitstream::ReadContext({data, size});
    object.Read(context);
    fuzz::Exercise(object);
  };
  (one(Payloads()), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  ReadEach<T2MI_packet, BasebandFrame, AuxiliaryStreamIQData, DVBT2_timestamp, L1_current, L1_future, FEF_part_null,
           FEF_part_IQ_data, IndividualAddressing, IndividualAdressingData>(data, size);

  const ParserSettings time_base;
  ParserT2MI parser(nullptr, time_base);
  // For 100 bytes the cuts are 100 % 23 = 8 and 100 / 2 = 50. One parser takes all four units, so
  // the input starts again from its first byte on top of whatever the cut-off head left behind.
  for (const size_t cut : {size % 23, size / 2}) {
    const ParserUnit head{.time = 0, .data = data, .size = cut};
    const ParserUnit whole{.time = 0, .data = data, .size = size};
    parser.PutData(&head, 0);
    parser.PutData(&whole, 0);
  }
  return 0;
}
