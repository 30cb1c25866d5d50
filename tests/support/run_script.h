// Reaches the build machine's shell from a test on either target.
#pragma once

#include <string>

namespace test {

/// Runs a script with /bin/sh. Its last act must be to create `done_path`.
void RunScript(const std::string& script_path, const std::string& done_path);

}  // namespace test
