// The names of the outputs, which become the names of the filter's pins.
#pragma once

#include <string>
#include <string_view>

#include "spl/frame/stream_identifier.h"

namespace DMX {

/// Such as "AC3 (PID 257 @ Prog# 1)" or "DTS (ID 189/136 @ Prog# 0)"; the language goes beside it to the host. A graph
/// builder leaves a pin unconnected whose `word` begins with "~".
std::wstring MakeOutputName(std::wstring_view word, const StreamIdentifier& id);

}  // namespace DMX
