// Fuzzes the formats whose header starts each packet: linear PCM, AES3 audio and sub-pictures.
#include "fuzz/spl/codec_family.h"
#include "spl/aes3/stream.h"
#include "spl/aes3/stream_descriptor.h"
#include "spl/lpcm/stream.h"
#include "spl/subp/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_LPCM;
  LPCMStream lpcm;
  SPL_AES3::AES3Stream aes3;
  SPL_AES3::AES3StreamDescriptor aes3_descriptor;
  SPL_SUBP::SUBPStreamDescriptor subpicture;
  // The streams and descriptors live outside the loop, so state from one piece meets the next, as
  // it would between packets.
  fuzz::ForEachPiece({data, size}, [&](size_t offset, const uint8_t* piece, uint32_t piece_size) {
    // Each piece goes through twice at the same offset, first with the flag false, then true, so
    // LPCM switches its HDMV setting between any two calls.
    for (bool flag : {false, true}) {
      lpcm.SetHDMV(flag);
      lpcm.Process(offset, piece, piece_size, false, true);
      subpicture.AddPacket(piece, piece_size, flag);
    }
    if (LPCMHdr header; header.Parse(piece, piece_size)) header.IsPlausible();
    aes3.Process(offset, piece, piece_size, false, true);
    aes3_descriptor.Detect(piece, piece_size);
    subpicture.SetLanguage(piece, piece_size);
  });
  return 0;
}
