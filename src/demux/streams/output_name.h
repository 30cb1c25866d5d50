// The names of the outputs, which become the names of the filter's pins.
#pragma once

#include <string>
#include <string_view>

#include "spl/frame/stream_identifier.h"
#include "spl/ts/pmt_descriptors.h"

namespace DMX {

/// Such as "AC3 (PID 257 @ Prog# 1) lang:eng" or "DTS (ID 189/136 @ Prog# 0)". A graph builder leaves a pin
/// unconnected whose `word` begins with "~".
std::wstring MakeOutputName(std::wstring_view word, const StreamIdentifier& id,
                            const SPL_TS::TSTablePMTDescriptors& descriptors = {});

}  // namespace DMX
