// Ancillary data: a PES payload and a caption distribution packet alone, and PES payload through the parser.
#include "bitstream/ancillary_data/caption_distribution_packet.h"
#include "bitstream/ancillary_data/st2038_parser.h"
#include "exercise.h"
#include "logging/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  BitstreamContext context = ReadContext({data, size});
  fuzz::ReadAndExercise<ST2038DataPacket>(context);
  context = ReadContext({data, size});
  fuzz::ReadAndExercise<cdp>(context);
  // Most inputs stop at the identifier; behind one, they reach the sections that follow the header.
  std::vector<uint8_t> framed{cdp_header::kIdentifier >> 8, cdp_header::kIdentifier & 0xFF};
  framed.insert(framed.end(), data, data + size);
  context = ReadContext(framed);
  fuzz::ReadAndExercise<cdp>(context);

  const ParserSettings time_base;
  ST2038Parser parser(nullptr, time_base);
  for (const size_t cut : {size % 29, size / 2}) {
    parser.SetParamI32(SR_PARAM_TS_PES_PAYLOAD_LENGTH, static_cast<uint32_t>(size % 5 == 0 ? size : 0));
    fuzz::PutInTwo(parser, time_base, data, size, cut);
  }
  parser.Flush();
  return 0;
}
