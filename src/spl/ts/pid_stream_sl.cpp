/*
 * Builds the output stream for a PID of MPEG-4 sync layer packets straight from its ES descriptor,
 * without detection. CreateDetectedStreams picks the stream class by the descriptor's streamType,
 * gives the stream its sync layer configuration and then adds it to the PID's PES layer.
 */
#include "spl/ts/pid_stream_sl.h"

#include "spl/aac/stream.h"
#include "spl/frame/stream_template.h"
#include "spl/h264/nalu_processor.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/mpeg4/sl_stream.h"

namespace SPL_TS {
namespace {

using AACProcessor = SPL::ParserProcessorInPlace<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;

template <class Processor>
using SLStream = SPL::BaseStreamTemplate<Processor, SPL_PS::PSPESStreamSL>;

SPL_PS::PSPESStreamSL* CreateStream(const StreamIdentifier& id, const SPL_MPEG4::MPEG4DescriptorDecoderConfig& config) {
  if (config.streamType == SPL_MPEG4::kAudioStream) return SPL::AllocateRegistered<SLStream<AACProcessor>>(id, nullptr);
  if (config.streamType != SPL_MPEG4::kVisualStream) return nullptr;

  auto* stream = SPL::AllocateRegistered<SLStream<SPL_H264::H264ParserProcessorNALU>>(id, nullptr);
  SPL_H264::H264StreamDescriptor descriptor;
  // A configuration that is not accepted does not stop the stream: it is returned all the same,
  // only without a descriptor.
  if (descriptor.SetAVCDecoderConfig(config.decSpecificInfo.avc)) {
    stream->GetProcessor().GetConsumer().SetStreamDescriptor(descriptor);
  }
  return stream;
}

}  // namespace

void TSStreamPIDSL::CreateDetectedStreams() {
  // The identifier carries a video stream_id for audio content too; the codec follows from the
  // decoder configuration alone.
  SPL_PS::PSPESStreamSL* const stream = CreateStream(GetIdentifier(kFirstVideoStreamId), content_.decConfigDescr);
  if (!stream) return;
  stream->SetSLConfig(content_.slConfigDescr);
  GetStream().AddDetectedStream(stream);
}

}  // namespace SPL_TS
