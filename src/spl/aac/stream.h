// The parser, the consumer and the stream object of AAC in ADTS frames.
#pragma once

#include <cstdint>

#include "spl/aac/adts_header.h"
#include "spl/frame/consumer.h"
#include "spl/frame/parser.h"
#include "spl/frame/stream.h"

namespace SPL_AAC {

using AACParser = SPL::SyncWordParser<IsAdtsSyncWord, 4, 10>;
using AACParserConsumer = SPL::SingleHeaderConsumer<AACHdr>;

enum class E_AACStreamState : uint32_t { kFrameHeader };

class AACStream : public SPL::CodecStream<E_AACStreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &AACStream::OnAACHdr);
  }

  virtual bool OnAACHdr(SPL::BaseEventParser<AACHdr>* event, SPL::SkipInfo* skip) {
    return Report(E_AACStreamState::kFrameHeader, event, skip, event->GetHeader()->aac_frame_length);
  }
};

}  // namespace SPL_AAC
