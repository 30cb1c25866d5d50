// The families of media type builders, and what they share.
#pragma once

#include <cstring>
#include <initializer_list>
#include <span>

#include "filter/media/guids.h"
#include "filter/media/media_types.h"

namespace SPL_VES {
class VESStreamDetector;
}

namespace DMX::media {

/// Both give false for a descriptor of another family.
bool BuildVideoTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor& descriptor);
bool BuildAudioTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor& descriptor);

/// MPEG-1 video for a decoder that reads only an MPEG2VIDEOINFO. No pin offers it by itself.
dshow::CMediaType Mpeg1TypeWithMpeg2Block(const SPL_VES::VESStreamDetector& stream);

/// Runs `build` if the descriptor is of the class that it takes.
template <class Descriptor>
bool BuildIf(void (*build)(IMediaTypeHandler&, const Descriptor&), IMediaTypeHandler& pin,
             const SPL::BaseStreamDescriptor& descriptor) {
  const auto* const typed = dynamic_cast<const Descriptor*>(&descriptor);
  if (typed) build(pin, *typed);
  return typed != nullptr;
}

/// Where codec data lie in a format block: from `offset` on, in a block of `size` bytes more than they have.
struct BlockLayout {
  size_t size;
  size_t offset = size;
};

template <class Header>
void SetBlock(dshow::CMediaType& type, REFGUID format, const Header& header, std::span<const uint8_t> data = {},
              BlockLayout layout = {sizeof(Header)}) {
  type.formattype = format;
  const std::span<uint8_t> block = type.AllocFormatBuffer(layout.size + data.size());
  std::memcpy(block.data(), &header, sizeof header);
  std::copy(data.begin(), data.end(), block.begin() + layout.offset);
}

/// Offers one format under each of `subtypes`.
inline void AddAs(IMediaTypeHandler& pin, dshow::CMediaType type, std::initializer_list<GUID> subtypes) {
  for (const GUID& subtype : subtypes) {
    type.subtype = subtype;
    pin.AddMediaType(type);
  }
}

}  // namespace DMX::media
