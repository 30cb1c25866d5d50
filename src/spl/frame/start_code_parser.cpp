#include "spl/frame/start_code_parser.h"

#include <algorithm>

#include "platform/start_code.h"

namespace SPL {

const uint8_t* StartCodeParser::Scan(const uint8_t* first, const uint8_t* last) const {
  return std::min(platform::FindStartCode(first, BufferEnd()), last);
}

const uint8_t* AnnexBParser::Scan(const uint8_t* first, const uint8_t* last) const {
  const uint8_t* prefix = platform::FindStartCode(first, BufferEnd());
  if (prefix != BufferEnd() && prefix != first && prefix[-1] == 0) --prefix;
  return std::min(prefix, last);
}

}  // namespace SPL
