// Fuzzes both ways of cutting LOAS frames, and their probe.
#include "fuzz/spl/codec_family.h"
#include "spl/aac/latm_stream.h"
#include "spl/aac/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_AAC;
  fuzz::Process<AACLatmParser, AACLatmParserConsumer, AACLATMStream>({data, size});
  AACLATMStream stream;
  AACStreamDescriptor descriptor;
  // A second stream takes the pieces directly, without the parser. Its last argument varies with
  // the offset: true at 0 and 3, false at 1 and 2. One descriptor sees every piece.
  fuzz::ForEachPiece({data, size}, [&](size_t offset, const uint8_t* piece, uint32_t piece_size) {
    stream.Process(offset, piece, piece_size, false, offset % 3 == 0);
    if (descriptor.DetectLATM(piece, piece_size)) descriptor.GetBitRate();
  });
  return 0;
}
