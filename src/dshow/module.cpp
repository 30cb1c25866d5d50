#include "dshow/module.h"

// The linker's name for the start of the image, which is what a module handle is.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace dshow {

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace dshow
