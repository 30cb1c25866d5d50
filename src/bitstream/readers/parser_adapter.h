// Puts a broadcast-data parser behind a reader's function table.
#pragma once

#include <memory>

#include "bitstream/common/parser.h"
#include "bitstream/readers/stream_reader.h"

namespace bitstream {

/// Creates a parser; the handler may be null.
using ParserFactory = std::unique_ptr<Parser> (*)(Parser::Handler* handler, const ParserSettings& settings);

template <class ParserClass>
std::unique_ptr<Parser> MakeParser(Parser::Handler* handler, const ParserSettings& settings) {
  return std::make_unique<ParserClass>(handler, settings);
}

/// Adds nothing but the translation. Times count nanoseconds, and a getter that fails writes 0.
class ParserAdapter : public StreamReader, private Parser::Handler {
 public:
  /// `format` labels the units that the parser is given.
  ParserAdapter(const Client& client, ParserFactory make, MediaFormat format);

  Result PutData(std::span<const uint8_t> bytes, int64_t time) override;
  Result Flush() override { return parser_->Flush(); }
  Result Reset() override { return parser_->Reset(); }
  Result GetData(const StreamReaderChunk*& chunk) override;

  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override {
    return parser_->SetParamPair(id, first, second);
  }
  Result SetParamI64(uint32_t id, uint64_t value) override { return parser_->SetParamI64(id, value); }
  Result SetParamI32(uint32_t id, uint32_t value) override { return parser_->SetParamI32(id, value); }
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override {
    return parser_->GetParamPair(id, first = 0, second = 0);
  }
  Result GetParamI64(uint32_t id, uint64_t& value) override { return parser_->GetParamI64(id, value = 0); }
  Result GetParamI32(uint32_t id, uint32_t& value) override { return parser_->GetParamI32(id, value = 0); }

 protected:
  Parser& parser() const { return *parser_; }

 private:
  int32_t OnEvent(Parser*, uint32_t event, uint32_t) override { return Raise(event); }

  const MediaFormat format_;
  const std::unique_ptr<Parser> parser_;
  StreamReaderChunk chunk_;
};

/// The adapter of one parser class, for `ApiOf`.
template <class ParserClass, MediaFormat kInputFormat = 0>
class StreamSeaderPIMPL final : public ParserAdapter {
 public:
  explicit StreamSeaderPIMPL(const Client& client) : ParserAdapter(client, MakeParser<ParserClass>, kInputFormat) {}
};

}  // namespace bitstream
