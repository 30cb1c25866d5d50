// The generic video reader over every reader of coded video. Which candidate wins depends on where the chunks end,
// so only the rules of the function table are checked.
#include <array>

#include "bitstream/readers/generic_video_reader.h"
#include "fuzz/bitstream/video_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  static constexpr std::array<MediaFormat, 5> kCandidates = {FORMAT_MPEG2V, FORMAT_AVC, FORMAT_HEVC, FORMAT_PRORES,
                                                             FORMAT_DV};
  for (const size_t chunk_size : {size + 1, 1 + size % 61}) {
    fuzz::ReadVideo(FORMAT_VIDEO, {data, size}, chunk_size, [&](const StreamReaderApi& api, StreamReader* reader) {
      api.SetParamPair(reader, SR_PARAM_VIDEO_CANDIDATES, ToParam(kCandidates.data()), kCandidates.size());
    });
  }
  return 0;
}
