// Finds the broadcast-data parser for a format. `GetStreamReaderApi` does the same for readers.
#pragma once

#include <memory>

#include "bitstream/common/parser.h"

namespace bitstream {

/// Null for a format without a parser, and when memory runs out.
std::unique_ptr<Parser> CreatePrivateDataParser(MediaFormat format, Parser::Handler* handler,
                                                const ParserSettings& settings);

}  // namespace bitstream
