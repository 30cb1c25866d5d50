// The processor for each kind of input.
#pragma once

#include <cstdint>

#include "demux/push/input_processor.h"
#include "demux/streams/bare_video.h"
#include "demux/streams/containers.h"
#include "demux/streams/transport_stream.h"
#include "spl/mpeg4/video_consumer.h"
#include "spl/ts/parser.h"
#include "spl/vc1/consumer.h"
#include "spl/ves/consumer.h"

namespace DMX {

using TransportProcessor = ContainerProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                              STREAMS::DTSTransportStream>;
using ProgramProcessor = ContainerProcessor<DrainingParser<SPL_PS::PSProgramStreamParser>,
                                            SPL_PS::PSProgramStreamParserConsumer, STREAMS::DPSProgramStream>;
using SystemProcessor = ContainerProcessor<DrainingParser<SPL_PS::PSProgramStreamParser>, SPL_SS::SSParserConsumer,
                                           STREAMS::DSSSystemStream>;
using PvaProcessor =
    ContainerProcessor<DrainingParser<SPL_PVA::PVAParser>, SPL_PVA::PVAParserConsumer, STREAMS::DStreamPVA>;

using MpegAudioProcessor = BareProcessor<SPL_AES::AESParser, SPL_AES::AESParserConsumer, STREAMS::DStreamAESOnly>;
using Ac3Processor = BareProcessor<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, STREAMS::DStreamAC3Only>;
using AacProcessor = BareProcessor<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, STREAMS::DStreamAACOnly>;

/// Holds a sequence header with its matrices and extension, or a parameter set, so that times do not depend on where
/// the input is cut.
inline constexpr int32_t kVideoLookahead = 256;

// Passes the lookahead on to `DrainingParser`, which the audio processors above leave at 0, so
// that their headers go to the consumer as soon as they are found. Here a header with, say, 100
// bytes in the block is held back, since 100 < 256: `FindNextHeader` moves the position back by
// the sync size and returns null, and `Process` reports only the bytes before that position as
// consumed. The caller must therefore offer the rest again with more data behind it, or the header
// is lost. With `final` set the wait is dropped, so a short last unit still gets through.
template <class Parser, class Consumer, class Stream>
using VideoProcessor = BareProcessor<Parser, Consumer, Stream, kVideoLookahead>;

using MpegVideoProcessor = VideoProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, STREAMS::DVESStream>;
using H264Processor = VideoProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, STREAMS::DH264Stream>;
using HevcProcessor = VideoProcessor<SPL_H264::H264Parser, SPL_HEVC::HEVCParserConsumer, STREAMS::DStreamHEVC>;
using Mpeg4Processor = VideoProcessor<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, STREAMS::DMPEG4Stream>;
using Vc1Processor = VideoProcessor<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, STREAMS::DVC1Stream>;
using H263Processor = VideoProcessor<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, STREAMS::DStreamH263>;

}  // namespace DMX
