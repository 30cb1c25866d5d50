// ISO/IEC 8859-5 text as the system's own converter reads it, to compare our service names with.
#pragma once

#include <string>

#include "support/bytes.h"

namespace test {

std::wstring FromIso8859_5(ByteSpan text);

}  // namespace test
