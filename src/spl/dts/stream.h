// The parser, the consumer and the stream object of DTS.
#pragma once

#include <cstdint>

#include "spl/dts/header.h"
#include "spl/frame/consumer.h"
#include "spl/frame/parser.h"
#include "spl/frame/stream.h"

namespace SPL_DTS {

using DTSParser = SPL::SyncWordParser<IsSyncWord, kSyncWordSize, 10>;
using DTSParserConsumer = SPL::SingleHeaderConsumer<DTSHdr>;

enum class E_DTSStreamState : uint32_t { kFrameHeader };

/// Passes over the sync word only, and finds the next frame by scanning.
class DTSStream : public SPL::CodecStream<E_DTSStreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &DTSStream::OnDTSHdr);
  }

  virtual bool OnDTSHdr(SPL::BaseEventParser<DTSHdr>* event, SPL::SkipInfo* skip) {
    return Report(E_DTSStreamState::kFrameHeader, event, skip, kSyncWordSize);
  }
};

}  // namespace SPL_DTS
