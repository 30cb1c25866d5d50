#include "filter/media/media_types.h"

#include "filter/media/builders.h"

namespace DMX {
namespace {

using Kind = SPL::SimpleStreamKind;

constexpr struct {
  Kind kind;
  const GUID& major;
  const GUID& subtype;
} kDataTypes[] = {
    {Kind::kSpliceInfo, MEDIATYPE_Stream, media::kSubtypeScte35},
    {Kind::kAit, MEDIATYPE_Stream, media::kSubtypeAit},
    {Kind::kDsmcc, MEDIATYPE_Stream, media::kSubtypeDsmcc},
    {Kind::kTeletext, MEDIATYPE_Stream, media::kSubtypeTeletext},
    {Kind::kDvbSubtitle, MEDIATYPE_Stream, media::kSubtypeDvbSubtitles},
    {Kind::kPrivateData, media::kMajorTypePrivateData, GUID_NULL},
    {Kind::kPgs, media::kMajorTypeSubtitle, media::kSubtypePgs},
    {Kind::kTransportStream, MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT},
};

void BuildData(IMediaTypeHandler& pin, const SPL::StreamDescriptorSimple& stream) {
  dshow::CMediaType type;
  for (const auto& row : kDataTypes) {
    if (row.kind == stream.GetKind()) type = {row.major, row.subtype};
  }
  type.SetFormat(stream.GetData());
  pin.AddMediaType(type);
}

}  // namespace

void BuildMediaTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor* descriptor) {
  if (!descriptor || media::BuildVideoTypes(pin, *descriptor) || media::BuildAudioTypes(pin, *descriptor)) return;
  media::BuildIf(BuildData, pin, *descriptor);
}

}  // namespace DMX
