// The stream reader of JPEG XS video elementary streams.
#pragma once

#include "bitstream/jpegxs/jxes_parser.h"
#include "bitstream/readers/parser_adapter.h"

namespace bitstream {

/// Unlike the other adapters, its pair getter may be given no second output, and leaves both outputs to the parser.
class JxesImpl final : public ParserAdapter {
 public:
  explicit JxesImpl(const Client& client) : ParserAdapter(client, MakeParser<JxesParser>, FORMAT_JXES) {}

  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override {
    return parser().GetParamPair(id, first, second);
  }
  bool TakesPairWithoutSecond() const override { return true; }
};

}  // namespace bitstream
