// The stream reader of SMPTE ST 302M audio: its parser behind a reader's function table.
#pragma once

#include "bitstream/aes3/st302_parser.h"
#include "bitstream/readers/parser_adapter.h"

namespace bitstream {

using ST302Impl = StreamSeaderPIMPL<ST302Parser, FORMAT_ST302>;

}  // namespace bitstream
