// Any bitstream object as text, hex or JSON, and back from JSON.
#pragma once

#include <string>

#include "bitstream/common/stream.h"

namespace bitstream {

/// Empty for a null object, for `VisitMode::kJsonRead` and on any failure.
std::string to_string(const IStream* object, VisitMode mode);

/// Compact JSON text; empty if the value cannot be written.
std::string JsonToString(const rapidjson::Value& value);

/// Fills `object` from JSON and measures it. Fields that the JSON lacks keep their values; lists that it lacks are
/// emptied. Text that is not JSON gives `kBadJson` and changes nothing.
Result from_string(IStream& object, const char* json);

}  // namespace bitstream
