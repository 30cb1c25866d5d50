// The parser, the consumer and the stream object of H.263.
#pragma once

#include <cstdint>

#include "spl/frame/consumer.h"
#include "spl/frame/parser.h"
#include "spl/frame/stream.h"
#include "spl/h263/picture_header.h"

namespace SPL_H263 {

using H263Parser = SPL::SyncWordParser<IsPictureStartCode, 4, 10>;

/// Needs more data for a header that is cut off, since an extended one is longer than the parser's minimum size.
class H263ParserConsumer : public SPL::SingleHeaderConsumer<H263HdrPicture> {
 public:
  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override {
    SPL::BaseEvent* const event = SingleHeaderConsumer::OnSyntaxUnit(position, header, available);
    needs_more_data_ = !event && available < H263HdrPicture::kMaxSize;
    return event;
  }
};

enum class E_H263StreamState : uint32_t { kPicture };

class H263Stream : public SPL::CodecStream<E_H263StreamState> {
 public:
  using CodecStream::CodecStream;

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return SPL::DispatchEvent(this, event, skip, &H263Stream::OnH263HdrPicture);
  }

  virtual bool OnH263HdrPicture(SPL::BaseEventParser<H263HdrPicture>* event, SPL::SkipInfo* skip) {
    return Report(E_H263StreamState::kPicture, event, skip, 1);
  }
};

}  // namespace SPL_H263
