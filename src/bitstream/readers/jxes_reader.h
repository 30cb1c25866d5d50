// The stream reader of JPEG XS video elementary streams.
#pragma once

#include "bitstream/jpegxs/jxes_parser.h"
#include "bitstream/readers/parser_adapter.h"

namespace bitstream {

using JxesImpl = StreamSeaderPIMPL<JxesParser, FORMAT_JXES>;

}  // namespace bitstream
