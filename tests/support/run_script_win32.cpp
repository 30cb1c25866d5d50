#include <windows.h>

#include <stdexcept>

#include "platform/text.h"
#include "support/run_script.h"

namespace test {

void RunScript(const std::string& script_path, const std::string& done_path) {
  std::wstring command = L"/bin/sh \"" + platform::ToWide(script_path) + L'"';
  STARTUPINFOW startup{.cb = sizeof startup};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    throw std::runtime_error("cannot run /bin/sh");
  }
  // Wine starts a native program but gives no handle to wait on.
  while (GetFileAttributesW(platform::ToWide(done_path).c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
}

}  // namespace test
