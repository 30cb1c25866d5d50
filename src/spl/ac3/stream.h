// The parser, the consumer and the stream object of AC-3 and E-AC-3.
#pragma once

#include <cstdint>

#include "spl/ac3/header.h"
#include "spl/frame/consumer.h"
#include "spl/frame/parser.h"
#include "spl/frame/stream.h"

namespace SPL_AC3 {

/// Finds syncframes in either byte order. Its own header notes the order of the sync word that it found last.
class AC3Parser : public SPL::SyncWordParser<IsSyncWord, 4, 10> {
 public:
  const uint8_t* FindNextHeader() override {
    const uint8_t* const header = SyncWordParser::FindNextHeader();
    if (header) header_.CheckSyncWord(header);
    return header;
  }

  const AC3Hdr& GetHeader() const { return header_; }

 private:
  AC3Hdr header_;
};
using AC3ParserConsumer = SPL::SingleHeaderConsumer<AC3Hdr>;

enum class E_AC3StreamState : uint32_t { kFrameHeader };

class AC3Stream : public SPL::CodecStream<E_AC3StreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &AC3Stream::OnAC3Hdr);
  }

  virtual bool OnAC3Hdr(SPL::BaseEventParser<AC3Hdr>* event, SPL::SkipInfo* skip) {
    return Report(E_AC3StreamState::kFrameHeader, event, skip, event->GetHeader()->frame_size);
  }
};

}  // namespace SPL_AC3
