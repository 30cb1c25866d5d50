// The stream reader of teletext PES payloads.
#pragma once

#include "bitstream/dvb_teletext/teletext_parser.h"
#include "bitstream/readers/parser_adapter.h"

namespace bitstream {

using DvbTxtImpl = StreamSeaderPIMPL<DvbTeletextParser, FORMAT_DVB_TTX>;

}  // namespace bitstream
