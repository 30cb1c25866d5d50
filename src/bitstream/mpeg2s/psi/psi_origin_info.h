// Where an item of program-specific information came from.
#pragma once

#include <string>

#include "bitstream/common/stream.h"

namespace bitstream {

/// Exists in the object model and its renderings only, never on the wire.
struct PsiOriginInfo : SyntaxObject {
  std::string source_url;
  uint16_t original_PID{};

  void Syntax(Pass& s) override;
  /// Always true: where an item came from does not make it another item.
  bool operator==(const PsiOriginInfo&) const { return true; }
};

}  // namespace bitstream
