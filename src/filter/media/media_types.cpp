#include "filter/media/media_types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "filter/media/builders.h"

// Needs the DirectShow declarations before it.
#include <dvdmedia.h>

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

/// A field of a format block, by its place.
struct Field {
  size_t offset;
  size_t size;
};

/// A video format's coded picture size, in the BITMAPINFOHEADER at `bitmap`.
constexpr std::array<Field, 2> PictureSize(size_t bitmap) {
  return {{{bitmap + offsetof(BITMAPINFOHEADER, biWidth), sizeof(LONG)},
           {bitmap + offsetof(BITMAPINFOHEADER, biHeight), sizeof(LONG)}}};
}

/// What of a format block tells a host one stream of a codec from another: the channels and sampling rate of audio,
/// the coded picture size of video.
constexpr struct {
  const GUID& format;
  std::array<Field, 2> fields;
} kHostFigures[] = {
    {FORMAT_WaveFormatEx,
     {{{offsetof(WAVEFORMATEX, nChannels), sizeof(WORD)}, {offsetof(WAVEFORMATEX, nSamplesPerSec), sizeof(DWORD)}}}},
    {FORMAT_VideoInfo, PictureSize(offsetof(VIDEOINFOHEADER, bmiHeader))},
    {FORMAT_MPEGVideo, PictureSize(offsetof(MPEG1VIDEOINFO, hdr.bmiHeader))},
    {FORMAT_VideoInfo2, PictureSize(offsetof(VIDEOINFOHEADER2, bmiHeader))},
    {FORMAT_MPEG2Video, PictureSize(offsetof(MPEG2VIDEOINFO, hdr.bmiHeader))},
};

/// The bytes of the field, or none where the block is too short to hold it.
std::span<const uint8_t> FieldOf(const dshow::CMediaType& type, const Field& field) {
  const std::span<const uint8_t> block = type.format();
  return field.offset + field.size <= block.size() ? block.subspan(field.offset, field.size) : block.first(0);
}

}  // namespace

void BuildMediaTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor* descriptor) {
  if (!descriptor || media::BuildVideoTypes(pin, *descriptor) || media::BuildAudioTypes(pin, *descriptor)) return;
  media::BuildIf(BuildData, pin, *descriptor);
}

bool SameFormat(const dshow::CMediaType& a, const dshow::CMediaType& b) {
  if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype) return false;
  // Nothing else counts. Byte and bit rates, block sizes and the mode and flags of an MPEG audio header are those of
  // the frame that the probe read first or of what it measured, and frame rates, profiles, levels and codec data are
  // those of the first headers: in a stream that comes back among bit errors, any of these may be damaged, and the
  // stream is the same to the host.
  for (const auto& row : kHostFigures) {
    if (row.format != a.formattype) continue;
    for (const Field& field : row.fields) {
      if (!std::ranges::equal(FieldOf(a, field), FieldOf(b, field))) return false;
    }
  }
  return true;
}

}  // namespace DMX
