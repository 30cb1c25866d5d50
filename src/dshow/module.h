// The module that this code is linked into.
#pragma once

#include <windows.h>

namespace dshow {

/// The handle for loading the module's resources: the filter's DLL, or the program in a static build.
HINSTANCE ModuleInstance();

/// The DLL entry's share of the base classes: keeps the handle that the loader gives on attach.
BOOL DllEntryPoint(HINSTANCE instance, DWORD reason);

}  // namespace dshow
