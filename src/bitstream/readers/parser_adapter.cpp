/*
 * Forwards calls to the parser built in the constructor and translates between the reader's chunks
 * and the parser's units.
 */
#include "bitstream/readers/parser_adapter.h"

namespace bitstream {

ParserAdapter::ParserAdapter(const Client& client, ParserFactory make, MediaFormat format)
    : StreamReader(client),
      format_(format),
      parser_(make(HasCallback() ? static_cast<Handler*>(this) : nullptr, {1, 1'000'000'000, client.no_time})) {}

Result ParserAdapter::PutData(std::span<const uint8_t> bytes, int64_t time) {
  const ParserUnit unit{.time = time, .format = format_, .data = bytes.data(), .size = bytes.size()};
  return parser_->PutData(&unit, 0);
}

Result ParserAdapter::GetData(const StreamReaderChunk*& chunk) {
  ParserUnit unit;
  if (const Result result = parser_->GetData(&unit, Parser::kFormatClass); result != kOk) return result;
  // The caller receives a pointer to this member, so the next successful call overwrites it.
  chunk_ = {unit.data, unit.size, unit.time};
  return Answer(chunk, &chunk_);
}

}  // namespace bitstream
