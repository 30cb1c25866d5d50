// A JPEG XS frame: its header and codestream alone, and twice through the parser.
#include "bitstream/jpegxs/jxes_parser.h"
#include "exercise.h"
#include "logging/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  BitstreamContext context = ReadContext({data, size});
  fuzz::ReadAndExercise<JxesHeader>(context);
  jpegxs::Codestream codestream;
  codestream.data.reserve(size % 2);
  codestream.Read(context);
  fuzz::Exercise(codestream);

  const ParserSettings time_base;
  JxesParser parser(nullptr, time_base);
  for (const size_t cut : {size % 37, size / 2}) {
    fuzz::PutInTwo(parser, time_base, data, size, cut);
  }
  parser.Flush();
  return 0;
}
