#include <ini.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini_file.h"

namespace platform {
namespace {

/// Gives inih one line at a time. inih reads into a buffer of fixed size and takes what does not fit for a line of
/// its own, so the tail of a long value could pass for a key; here a line that is too long is cut instead.
char* ReadLine(char* buffer, int size, void* stream) {
  auto& text = *static_cast<std::string_view*>(stream);
  if (text.empty() || size < 2) return nullptr;
  const size_t line = std::min(text.find('\n'), text.size() - 1) + 1;
  const size_t kept = std::min(line, static_cast<size_t>(size) - 1);
  std::copy_n(text.data(), kept, buffer);
  buffer[kept] = '\0';
  text.remove_prefix(line);
  return buffer;
}

}  // namespace

bool ReadIniFile(const std::string& path, const IniHandler& handler) {
  // inih would open the file itself, but not by a Unicode path on Windows.
  std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  if (!file) return false;
  std::ostringstream contents;
  contents << file.rdbuf();
  const std::string bytes = std::move(contents).str();
  std::string_view text = bytes.c_str();  // As far as the first zero byte, like a text file reader.

  const auto forward = [](void* user, const char* section, const char* key, const char* value) {
    if (key && value) (*static_cast<const IniHandler*>(user))(section, key, value);
    return 1;
  };
  ini_parse_stream(ReadLine, &text, forward, const_cast<IniHandler*>(&handler));
  return true;
}

}  // namespace platform
