// The media types that an output pin offers, and what they say about the stream that it carries.
#pragma once

#include <vector>

#include "demux/output.h"
#include "dshow/locks.h"
#include "filter/media/media_types.h"

namespace DMX {

/// Safe for use from any thread.
class OfferedTypes final : public IMediaTypeHandler {
 public:
  struct Classification {
    StreamCategory category = StreamCategory::kOther;
    OutputType type = OutputType::kNone;
  };

  explicit OfferedTypes(uint32_t log_context) : log_context_(log_context) {}

  void AddMediaType(const dshow::CMediaType& type) override;
  /// Leaves `type` as the only one. What it does not tell of the classification stays as it was.
  void ReplaceMediaTypes(const dshow::CMediaType& type);

  /// VFW_S_NO_MORE_ITEMS outside the list.
  HRESULT GetAt(int position, dshow::CMediaType& type) const;
  /// Format blocks are not compared.
  bool Contains(const dshow::CMediaType& type) const;
  /// Whether `BuildMediaTypes` gives `descriptor` these types, in this order, each of the `SameFormat`; false when
  /// memory runs out.
  bool Describes(const SPL::BaseStreamDescriptor* descriptor) const;
  Classification GetClassification() const;

  /// Writes an ISO 639 code into the subtitling_descriptor that DVB subtitle types carry.
  void SetSubtitleLanguage(std::span<const uint8_t, 3> code);

 private:
  const uint32_t log_context_;
  mutable dshow::CCritSec lock_;
  std::vector<dshow::CMediaType> types_;
  Classification classification_;
};

}  // namespace DMX
