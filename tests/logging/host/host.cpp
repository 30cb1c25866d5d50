// Usage: logging_host MODULE fault|abort|unload|exit
#include <windows.h>

#include <csignal>
#include <string_view>

namespace {

// The null argument is the address that Fault writes through.
void Call(HMODULE module, const char* name) {
  reinterpret_cast<void (*)(int*)>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))(nullptr);
}

// Exit code 9 tells the caller that this filter received the exception.
LONG WINAPI EndProcess(EXCEPTION_POINTERS*) { return TerminateProcess(GetCurrentProcess(), 9); }

/// Whether the module really goes each time and leaves the hooks as it found them.
bool UnloadsCleanly(const char* path) {
  for (int round = 0; round < 20; ++round) {
    const HMODULE module = LoadLibraryA(path);
    Call(module, "Hello");
    FreeLibrary(module);
    // A handle here means that something still holds a reference to the module after FreeLibrary.
    if (GetModuleHandleA(path)) return false;
  }
  // Both calls return the handler they replace, which is how the current hooks are read.
  return SetUnhandledExceptionFilter(nullptr) == EndProcess && std::signal(SIGABRT, SIG_DFL) == SIG_DFL;
}

}  // namespace

int main(int, char** arguments) {
  // Installed before the module is loaded, so that UnloadsCleanly can expect to find it again.
  SetUnhandledExceptionFilter(EndProcess);
  const std::string_view action = arguments[2];
  if (action == "unload") return UnloadsCleanly(arguments[1]) ? 0 : 1;

  const HMODULE module = LoadLibraryA(arguments[1]);
  Call(module, "Hello");
  if (action == "fault") Call(module, "Fault");
  if (action == "abort") Call(module, "Abort");
  return 0;
}
