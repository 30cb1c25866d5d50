#include "filter/media/media_types.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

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

/// A field that a stream may change from frame to frame, in the wave formats of `tag`, or in all without one.
constexpr struct {
  std::optional<WORD> tag;
  size_t offset;
  size_t size;
} kFrameFigures[] = {
    {std::nullopt, offsetof(WAVEFORMATEX, nAvgBytesPerSec), sizeof(DWORD)},
    {std::nullopt, offsetof(WAVEFORMATEX, nBlockAlign), sizeof(WORD)},
    {WAVE_FORMAT_MPEG, offsetof(MPEG1WAVEFORMAT, dwHeadBitrate), sizeof(DWORD)},
    {WAVE_FORMAT_MPEG, offsetof(MPEG1WAVEFORMAT, fwHeadModeExt), sizeof(WORD)},
    {WAVE_FORMAT_MPEGLAYER3, offsetof(MPEGLAYER3WAVEFORMAT, nBlockSize), sizeof(WORD)},
};

/// The format block with those fields zeroed.
std::vector<uint8_t> NominalFormat(const dshow::CMediaType& type) {
  std::vector<uint8_t> block(type.format().begin(), type.format().end());
  if (type.formattype != FORMAT_WaveFormatEx || block.size() < sizeof(WAVEFORMATEX)) return block;
  WORD tag = 0;
  std::memcpy(&tag, block.data() + offsetof(WAVEFORMATEX, wFormatTag), sizeof tag);
  for (const auto& figure : kFrameFigures) {
    if ((!figure.tag || figure.tag == tag) && figure.offset + figure.size <= block.size()) {
      std::memset(block.data() + figure.offset, 0, figure.size);
    }
  }
  return block;
}

}  // namespace

void BuildMediaTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor* descriptor) {
  if (!descriptor || media::BuildVideoTypes(pin, *descriptor) || media::BuildAudioTypes(pin, *descriptor)) return;
  media::BuildIf(BuildData, pin, *descriptor);
}

bool SameFormat(const dshow::CMediaType& a, const dshow::CMediaType& b) {
  return a.majortype == b.majortype && a.subtype == b.subtype && a.formattype == b.formattype &&
         a.bFixedSizeSamples == b.bFixedSizeSamples && a.bTemporalCompression == b.bTemporalCompression &&
         a.lSampleSize == b.lSampleSize && NominalFormat(a) == NominalFormat(b);
}

}  // namespace DMX
