/*
 * Blocks in std::system until the script ends, so the done path goes unused; nonzero status
 * throws.
 */
#include <cstdlib>
#include <stdexcept>

#include "support/run_script.h"
#include "support/tools.h"

namespace test {

void RunScript(const std::string& script_path, const std::string&) {
  if (std::system(("/bin/sh " + Quote(script_path)).c_str()) != 0) throw std::runtime_error("cannot run /bin/sh");
}

}  // namespace test
