/*
 * Maps a media format to code that can handle it, through two separate tables searched from the
 * front: one yields a reader's function table, the other creates a bare parser. The tables overlap
 * but differ: `FORMAT_DVB_T2MI` has a parser and no reader here, while the audio and video codecs
 * have readers only.
 */
#include "bitstream/readers/reader_registry.h"

#include <initializer_list>
#include <new>
#include <utility>

#include "bitstream/ancillary_data/st2038_parser.h"
#include "bitstream/dvb_t2mi/t2mi_parser.h"
#include "bitstream/readers/aac_readers.h"
#include "bitstream/readers/ac3_reader.h"
#include "bitstream/readers/avc_stream_reader.h"
#include "bitstream/readers/dv_stream_reader.h"
#include "bitstream/readers/dvb_sub_reader.h"
#include "bitstream/readers/generic_video_reader.h"
#include "bitstream/readers/hevc_stream_reader.h"
#include "bitstream/readers/jxes_reader.h"
#include "bitstream/readers/mpeg2_video_reader.h"
#include "bitstream/readers/mpeg_audio_reader.h"
#include "bitstream/readers/parser_adapter.h"
#include "bitstream/readers/prores_stream_reader.h"
#include "bitstream/readers/st302_reader.h"
#include "bitstream/readers/teletext_reader.h"
#include "bitstream/readers/ts/ts_reader_api.h"

namespace bitstream {
namespace {

// The entries are functions, so a table is fetched only for the format that matches. Formats that
// share an entry get the same function table, which therefore does not tell the reader which of
// them was asked for. `StreamSeaderPIMPL<ST2038Parser>` keeps the default input format, so its
// units are labelled 0.
const std::initializer_list<std::pair<MediaFormat, const StreamReaderApi* (*)()>> kReaders = {
    {FORMAT_M2TS, GetTsStreamReaderApi},
    {FORMAT_M2TS_192, GetTsStreamReaderApi},
    {FORMAT_M2TS_204, GetTsStreamReaderApi},
    {FORMAT_M2TS_208, GetTsStreamReaderApi},
    {FORMAT_MPEG1A, ApiOf<MpegAudioFrameReader>},
    {FORMAT_MPEG2A, ApiOf<MpegAudioFrameReader>},
    {FORMAT_AAC_ADTS, ApiOf<AdtsFrameReader>},
    {FORMAT_AAC_LOAS, ApiOf<LoasStreamReader>},
    {FORMAT_AC3, ApiOf<Ac3FrameReader>},
    {FORMAT_JXES, ApiOf<JxesImpl>},
    {FORMAT_ST302, ApiOf<ST302Impl>},
    {FORMAT_AVC, ApiOf<AvcStreamReader>},
    {FORMAT_AVC_RAW, ApiOf<AvcStreamReader>},
    {FORMAT_HEVC, ApiOf<HevcStreamReader>},
    {FORMAT_HEVC_RAW, ApiOf<HevcStreamReader>},
    {FORMAT_MPEG2V, ApiOf<Mpeg2VideoReader>},
    {FORMAT_PRORES, ApiOf<StreamReaderProRes>},
    {FORMAT_DV, ApiOf<StreamReaderDv>},
    {FORMAT_VIDEO, ApiOf<StreamReaderVideo>},
    {FORMAT_DVB_TTX, ApiOf<DvbTxtImpl>},
    {FORMAT_ST2038, ApiOf<StreamSeaderPIMPL<ST2038Parser>>},
    {FORMAT_DVB_SUB, ApiOf<StreamReaderDvbSub>},
};

// A format listed here and in `kReaders` must be kept in step by hand, as neither table is derived
// from the other.
const std::initializer_list<std::pair<MediaFormat, ParserFactory>> kParsers = {
    {FORMAT_JXES, MakeParser<JxesParser>},           {FORMAT_ST302, MakeParser<ST302Parser>},
    {FORMAT_DVB_TTX, MakeParser<DvbTeletextParser>}, {FORMAT_DVB_T2MI, MakeParser<ParserT2MI>},
    {FORMAT_ST2038, MakeParser<ST2038Parser>},
};

}  // namespace

const StreamReaderApi* GetStreamReaderApi(MediaFormat format) {
  for (const auto& [known, api] : kReaders) {
    if (known == format) return api();
  }
  return nullptr;
}

// The function-level `try` covers the parser's construction too; exceptions other than
// `std::bad_alloc` still reach the caller.
std::unique_ptr<Parser> CreatePrivateDataParser(MediaFormat format, Parser::Handler* handler,
                                                const ParserSettings& settings) try {
  for (const auto& [known, make] : kParsers) {
    if (known == format) return make(handler, settings);
  }
  return nullptr;
} catch (const std::bad_alloc&) {
  return nullptr;
}

}  // namespace bitstream
