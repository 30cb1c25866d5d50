// The parser, the consumer and the stream object of MPEG audio.
#pragma once

#include <cstdint>

#include "spl/aes/header.h"
#include "spl/frame/consumer.h"
#include "spl/frame/parser.h"
#include "spl/frame/stream.h"

namespace SPL_AES {

using AESParser = SPL::SyncWordParser<IsSyncWord, 2, 6>;
using AESParserConsumer = SPL::SingleHeaderConsumer<AESHdr>;

enum class E_AESStreamState : uint32_t { kFrameHeader };

class AESStream : public SPL::CodecStream<E_AESStreamState> {
 public:
  using CodecStream::CodecStream;

  // OnAESHdr is virtual, so the call through this member pointer reaches an override in a derived
  // class.
  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &AESStream::OnAESHdr);
  }

  virtual bool OnAESHdr(SPL::BaseEventParser<AESHdr>* event, SPL::SkipInfo* skip) {
    // The length includes header and padding: 1152 samples at 192 kbit/s and 48 kHz give 144 *
    // 192000 / 48000 = 576 bytes.
    return Report(E_AESStreamState::kFrameHeader, event, skip, event->GetHeader()->frame_length);
  }
};

}  // namespace SPL_AES
