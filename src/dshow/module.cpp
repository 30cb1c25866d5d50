#include "dshow/module.h"

#include <atomic>

// The linker's name for the start of the image, which is what a module handle is.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace dshow {
namespace {

/// Set before any other code of a DLL runs; a program has no DLL entry and goes by its image.
std::atomic<HINSTANCE> g_instance = nullptr;

}  // namespace

HINSTANCE ModuleInstance() {
  const HINSTANCE instance = g_instance;
  return instance ? instance : reinterpret_cast<HINSTANCE>(&__ImageBase);
}

BOOL DllEntryPoint(HINSTANCE instance, DWORD reason) {
  if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
  return TRUE;
}

}  // namespace dshow
