// Decides from the first bytes what the input is, and starts the parser for it.
#pragma once

#include <cstdint>
#include <set>

#include "demux/push/common_data_parser.h"

namespace DMX::PUSH {

struct TsInitOptions {
  bool simple_ts_detect = false;
  bool auto_detect_private = false;
  std::set<uint16_t> forwarded_pids;
};

/// The start-up calls are given the whole detection buffer each time, and `position` is that of its first byte. They
/// return S_OK when start-up is complete and S_FALSE while it needs more data.
class DataParser : public CommonDataParser {
 public:
  using CommonDataParser::CommonDataParser;

  /// Looks for a transport stream only, and may lower `*size` to the bytes that it has consumed.
  HRESULT InitOnlyTS(int64_t position, const uint8_t* data, uint32_t* size, bool final, const TsInitOptions& options);
  HRESULT Init(int64_t position, const uint8_t* data, uint32_t size, bool final);
  /// Ends detection without a parser; the first mapping makes one.
  void ResetParser();
};

}  // namespace DMX::PUSH
