#include <ini.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini_file.h"

namespace platform {

bool ReadIniFile(const std::string& path, const IniHandler& handler) {
  // inih would open the file itself, but not by a Unicode path on Windows.
  std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();

  const auto forward = [](void* user, const char* section, const char* key, const char* value) {
    if (key && value) (*static_cast<const IniHandler*>(user))(section, key, value);
    return 1;
  };
  ini_parse_string(text.str().c_str(), forward, const_cast<IniHandler*>(&handler));
  return true;
}

}  // namespace platform
