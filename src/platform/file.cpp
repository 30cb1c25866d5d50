#include "platform/file.h"

#include <filesystem>

#include "platform/text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path NativePath(std::string_view path) {
  if constexpr (std::is_same_v<fs::path::value_type, wchar_t>) {
    return ToWide(path);
  } else {
    return path;
  }
}

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(NativePath(path), error);
}

void RemoveFile(const std::string& path) {
  std::error_code error;
  fs::remove(NativePath(path), error);
}

std::string CurrentFolder() {
  std::error_code error;
  const std::u8string folder = fs::current_path(error).u8string();
  return {folder.begin(), folder.end()};
}

void CreateParentFolders(const std::string& path) {
  // A drive, a server or a protected folder refuses creation although folders below it may be allowed.
  for (size_t end = path.find_first_of("/\\", 1); end != path.npos; end = path.find_first_of("/\\", end + 1)) {
    std::error_code error;
    fs::create_directory(NativePath(path.substr(0, end)), error);
  }
}

}  // namespace platform
