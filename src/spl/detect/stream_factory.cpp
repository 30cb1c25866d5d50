/*
 * Turns a stream descriptor into an elementary stream with the matching codec processor inside it.
 * `CreateParserStream` offers the descriptor to a table of `Build` instances, each of which
 * accepts one descriptor class and returns null for the others. The one that accepts allocates the
 * stream and calls `Prime` before handing it out, so the processor is set up before a caller can
 * feed it data. If none accepts, the result is a plain `ES`.
 */
#include "spl/detect/stream_factory.h"

#include "spl/aac/latm_stream.h"
#include "spl/aac/stream.h"
#include "spl/ac3/stream.h"
#include "spl/aes/stream.h"
#include "spl/aes3/stream.h"
#include "spl/detect/detection_hooks.h"
#include "spl/dts/stream.h"
#include "spl/frame/queued_processor.h"
#include "spl/frame/stream_template.h"
#include "spl/h264/consumer.h"
#include "spl/h264/parser.h"
#include "spl/h264/stream.h"
#include "spl/hevc/consumer.h"
#include "spl/hevc/stream.h"
#include "spl/lpcm/stream.h"
#include "spl/mpeg4/video_consumer.h"
#include "spl/mpeg4/video_stream.h"
#include "spl/ps/pes_stream.h"
#include "spl/pva/es_stream.h"
#include "spl/ss/es_stream.h"
#include "spl/vc1/consumer.h"
#include "spl/vc1/stream.h"
#include "spl/ves/consumer.h"
#include "spl/ves/stream.h"

namespace SPL {
namespace {

// Two parsers serve two codecs each: `Hevc` pairs `H264Parser` with its own consumer and stream,
// and `Vc1` does the same with `VESParser`. A change to either parser reaches both.
template <class Parser, class Consumer, class Stream>
using Queued = ParserProcessorInPlace<Parser, Consumer, Stream>;

using MpegVideo = Queued<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using Mpeg4Video = Queued<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>;
using H264 = Queued<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;
using Hevc = Queued<SPL_H264::H264Parser, SPL_HEVC::HEVCParserConsumer, SPL_HEVC::HEVCStream>;
using Vc1 = Queued<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;
using MpegAudio = Queued<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>;
using Adts = Queued<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
using Latm = Queued<SPL_AAC::AACLatmParser, SPL_AAC::AACLatmParserConsumer, SPL_AAC::AACLATMStream>;
using Ac3 = Queued<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>;
using Dts = Queued<SPL_DTS::DTSParser, SPL_DTS::DTSParserConsumer, SPL_DTS::DTSStream>;

// What a processor needs to know of the descriptor before its first byte; most need nothing.
void Prime(ParserProcessorBase&, const BaseStreamDescriptor&) {}
void Prime(H264& processor, const SPL_H264::H264StreamDescriptor& descriptor) {
  processor.GetConsumer().SetStreamDescriptor(descriptor);
}
void Prime(Hevc& processor, const SPL_HEVC::HEVCDescriptor& descriptor) {
  processor.GetConsumer().SetStreamDescriptor(descriptor);
}
void Prime(Dts& processor, const SPL_DTS::DTSStreamDescriptor& descriptor) {
  // A clone, so that what the stream is given is not the caller's own object.
  processor.GetStream().SetDescriptor(descriptor.Clone());
}
// LPCM has no `Queued` alias: its stream is the processor itself, and the flag is all it takes
// from the descriptor.
void Prime(SPL_LPCM::LPCMStream& processor, const SPL_LPCM::LPCMStreamDescriptor& descriptor) {
  processor.SetHDMV(descriptor.is_hdmv);
}

/// Null unless `descriptor` is a `Descriptor`.
template <class ES, class Descriptor, class Processor>
ES* Build(const StreamIdentifier& id, const BaseStreamDescriptor* descriptor, uint32_t head_size) {
  const auto* typed = dynamic_cast<const Descriptor*>(descriptor);
  if (!typed) return nullptr;
  // Owned here until it is primed, so that an exception from `Prime`, which may clone a
  // descriptor, does not leak the stream.
  std::unique_ptr<BaseStreamTemplate<Processor, ES>> stream(
      AllocateRegistered<BaseStreamTemplate<Processor, ES>>(id, descriptor, head_size));
  // The static types choose the overload, hence `*typed` and not `*descriptor`: with the base
  // type, the overloads for a codec would not match and its setup would be skipped silently.
  Prime(stream->GetProcessor(), *typed);
  return stream.release();
}

}  // namespace

template <class ES>
ES* CreateParserStream(const StreamIdentifier& id, const BaseStreamDescriptor* descriptor, uint32_t head_size) {
  using AacDescriptor = SPL_AAC::AACStreamDescriptor;
  // Null for every other kind of descriptor. The table then holds the `Adts` entry, whose own cast
  // fails as well, so the choice matters for AAC only.
  const auto* aac = dynamic_cast<const AacDescriptor*>(descriptor);
  const decltype(&CreateParserStream<ES>) builders[] = {
      Build<ES, SPL_VES::VESStreamDetector, MpegVideo>,
      Build<ES, SPL_MPEG4::MPEG4StreamDescriptor, Mpeg4Video>,
      Build<ES, SPL_H264::H264StreamDescriptor, H264>,
      Build<ES, SPL_HEVC::HEVCDescriptor, Hevc>,
      Build<ES, SPL_VC1::VC1StreamDescriptor, Vc1>,
      Build<ES, SPL_AES::AESStreamDescriptor, MpegAudio>,
      aac && aac->is_latm ? &Build<ES, AacDescriptor, Latm> : &Build<ES, AacDescriptor, Adts>,
      Build<ES, SPL_AC3::AC3StreamDescriptor, Ac3>,
      Build<ES, SPL_DTS::DTSStreamDescriptor, Dts>,
      Build<ES, SPL_LPCM::LPCMStreamDescriptor, SPL_LPCM::LPCMStream>,
      Build<ES, SPL_AES3::AES3StreamDescriptor, SPL_AES3::AES3Stream>,
  };
  // The first entry that accepts wins. As the cast also accepts derived classes, a descriptor
  // class derived from another one in the table has to stand before it.
  for (const auto build : builders) {
    if (ES* const stream = build(id, descriptor, head_size)) return stream;
  }
  // Reached with a null descriptor too, since each cast of null gives null. `head_size` is
  // dropped, as there is no parser to apply it to.
  return AllocateRegistered<ES>(id, descriptor);
}

// The template's body is visible in this source file only, so a further `ES` type needs its own
// line here to link.
template SPL_PS::PSPESStream* CreateParserStream(const StreamIdentifier&, const BaseStreamDescriptor*, uint32_t);
template SPL_SS::SSESStream* CreateParserStream(const StreamIdentifier&, const BaseStreamDescriptor*, uint32_t);
template SPL_PVA::PVAEStream* CreateParserStream(const StreamIdentifier&, const BaseStreamDescriptor*, uint32_t);

}  // namespace SPL
