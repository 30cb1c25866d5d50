// The module that this code is linked into.
#pragma once

#include <windows.h>

namespace dshow {

/// The handle for loading the module's resources: the filter's DLL, or the program in a static build.
HINSTANCE ModuleInstance();

}  // namespace dshow
