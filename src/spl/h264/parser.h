// Finds the NAL units of H.264 and H.265 byte streams.
#pragma once

#include <cstdint>

#include "spl/frame/start_code_parser.h"

namespace SPL_H264 {

class H264Parser : public SPL::AnnexBParser {
 public:
  /// A start code is found only where more than `minimum_size` bytes are left from it.
  explicit H264Parser(int32_t minimum_size = 32) : AnnexBParser(SPL::kStartCodeSize, minimum_size) {}
};

/// Walks the NAL units of a probe buffer.
class NalUnitCursor {
 public:
  NalUnitCursor(const uint8_t* data, uint32_t size) { parser_.SetBuffer(data, size); }

  /// Moves to the next unit, the first time to the first; false when none is left.
  bool Next() { return (unit_ = parser_.FindNextHeader()) != nullptr; }
  /// The unit's start code.
  const uint8_t* data() const { return unit_; }
  /// From there to the end of the buffer.
  uint32_t size() const { return static_cast<uint32_t>(parser_.GetBytesFromHeader()); }

 private:
  H264Parser parser_;
  const uint8_t* unit_ = nullptr;
};

}  // namespace SPL_H264
