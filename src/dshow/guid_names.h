// GUIDs as text, for log lines and registry keys.
#pragma once

#include <string>

#include "dshow/interfaces.h"

namespace dshow {

/// The registry form, with braces.
std::wstring GuidText(REFGUID guid);

/// The name of one of the platform's media GUIDs, such as "MEDIATYPE_Video"; the registry form for any other.
std::string GuidName(REFGUID guid);

}  // namespace dshow
