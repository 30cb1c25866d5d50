// SMPTE ST 302M: a header and channel-status blocks alone, and the input through the parser as a stream of access
// units and in arbitrary pieces, with the channel status that it reports printed.
#include <algorithm>

#include "bitstream/aes3/st302_parser.h"
#include "exercise.h"
#include "logging/log.h"

namespace {

/// Reads each reported block's fields, as a client that prints them would.
struct Client : bitstream::Parser::Handler {
  int32_t OnEvent(bitstream::Parser* parser, uint32_t event, uint32_t value) override {
    using namespace bitstream;
    uint64_t address = 0, count = 0;
    if (event == SR_EVENT_AES3_CHANNEL_STATUS && parser->GetParamPair(SR_PARAM_AES3_CS_BLOCK, address, count) == kOk) {
      fuzz::Exercise(*FromParam<AES3Professional>(address));
    }
    ParserUnit unit;
    if (event == SR_EVENT_HAVE_DATA) parser->GetData(&unit, value);
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  BitstreamContext context = ReadContext({data, size});
  fuzz::ReadAndExercise<ST302DataHeader>(context);
  fuzz::ReadAndExercise<AES3Professional>(context);
  fuzz::ReadAndExercise<AES3Consumer>(context);

  Client client;
  const ParserSettings time_base;
  ST302Parser parser(&client, time_base);
  // Each access unit in a packet of its own, as long as its header says.
  for (size_t offset = 0; offset < size;) {
    const size_t declared = offset + 1 < size ? 4 + size_t{data[offset]} * 256 + data[offset + 1] : 1;
    const size_t length = std::min(size - offset, declared);
    const ParserUnit unit{.time = static_cast<int64_t>(offset), .data = data + offset, .size = length};
    parser.PutData(&unit, 0);
    offset += length;
  }
  parser.Flush();
  // And cut anywhere.
  for (const size_t cut : {size % 37, size / 2}) {
    fuzz::PutInTwo(parser, time_base, data, size, cut);
    parser.Flush();
  }
  return 0;
}
