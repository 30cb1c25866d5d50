// Turns what detection found out about a stream into the media types that its pin offers.
#pragma once

#include "dshow/media_type.h"
#include "spl/frame/stream_descriptor.h"

namespace DMX {

class IMediaTypeHandler {
 public:
  /// Types arrive in order of preference. Throws when memory runs out.
  virtual void AddMediaType(const dshow::CMediaType& type) = 0;

 protected:
  ~IMediaTypeHandler() = default;
};

/// A descriptor that is not valid gives types without a format block; null, or one of no known codec, gives none.
void BuildMediaTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor* descriptor);

/// Whether two types describe streams of one format to a host: the same major type, subtype and format type, and for
/// audio the same channel count and sampling rate, for video the same coded picture size. What else the blocks hold
/// may differ.
bool SameFormat(const dshow::CMediaType& a, const dshow::CMediaType& b);

}  // namespace DMX
