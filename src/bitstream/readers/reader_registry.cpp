#include "bitstream/readers/reader_registry.h"

#include <initializer_list>
#include <new>
#include <utility>

#include "bitstream/readers/aac_readers.h"
#include "bitstream/readers/ac3_reader.h"
#include "bitstream/readers/dv_stream_reader.h"
#include "bitstream/readers/generic_video_reader.h"
#include "bitstream/readers/jxes_reader.h"
#include "bitstream/readers/mpeg_audio_reader.h"
#include "bitstream/readers/parser_adapter.h"
#include "bitstream/readers/prores_stream_reader.h"
#include "bitstream/readers/ts/ts_reader_api.h"

namespace bitstream {
namespace {

const std::initializer_list<std::pair<MediaFormat, const StreamReaderApi* (*)()>> kReaders = {
    {FORMAT_M2TS, GetTsStreamReaderApi},          {FORMAT_M2TS_192, GetTsStreamReaderApi},
    {FORMAT_M2TS_204, GetTsStreamReaderApi},      {FORMAT_M2TS_208, GetTsStreamReaderApi},
    {FORMAT_MPEG1A, ApiOf<MpegAudioFrameReader>}, {FORMAT_MPEG2A, ApiOf<MpegAudioFrameReader>},
    {FORMAT_AAC_ADTS, ApiOf<AdtsFrameReader>},    {FORMAT_AAC_LOAS, ApiOf<LoasStreamReader>},
    {FORMAT_AC3, ApiOf<Ac3FrameReader>},          {FORMAT_JXES, ApiOf<JxesImpl>},
    {FORMAT_PRORES, ApiOf<StreamReaderProRes>},   {FORMAT_DV, ApiOf<StreamReaderDv>},
    {FORMAT_VIDEO, ApiOf<StreamReaderVideo>},
};

const std::initializer_list<std::pair<MediaFormat, ParserFactory>> kParsers = {
    {FORMAT_JXES, MakeParser<JxesParser>},
};

}  // namespace

const StreamReaderApi* GetStreamReaderApi(MediaFormat format) {
  for (const auto& [known, api] : kReaders) {
    if (known == format) return api();
  }
  return nullptr;
}

std::unique_ptr<Parser> CreatePrivateDataParser(MediaFormat format, Parser::Handler* handler,
                                                const TimeBase& time_base) try {
  for (const auto& [known, make] : kParsers) {
    if (known == format) return make(handler, time_base);
  }
  return nullptr;
} catch (const std::bad_alloc&) {
  return nullptr;
}

}  // namespace bitstream
