/*
 * Exports one log call and two ways to end the process abnormally.
 */
#include <cstdlib>

#include "logging/log.h"

extern "C" {
__declspec(dllexport) void Hello() { QLOG(logging::kInformation, 0, "TEST", "hello"); }
__declspec(dllexport) void Fault(int* nowhere) { *nowhere = 1; }
__declspec(dllexport) void Abort(int*) { std::abort(); }
}
