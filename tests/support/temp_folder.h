// A folder that lives as long as one test.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace test {

/// Names are UTF-8 and relative to the folder.
class TempFolder {
 public:
  TempFolder() : root_(std::filesystem::temp_directory_path() / ("velunda" + std::to_string(std::random_device()()))) {
    std::filesystem::create_directories(root_);
  }
  TempFolder(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  std::filesystem::path Native(const std::string& name) const {
    return root_ / std::u8string(name.begin(), name.end());
  }
  std::string Path(const std::string& name) const { return Utf8(Native(name)); }

  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(Native(name).parent_path());
    std::ofstream(Native(name), std::ios::binary) << text;
  }

  /// Empty for a missing file. Works while a log has the file open.
  std::string Read(const std::string& name) const {
    std::ostringstream text;
    text << std::ifstream(Native(name), std::ios::binary).rdbuf();
    return text.str();
  }

  /// The names in a sub-folder.
  std::set<std::string> List(const std::string& folder) const {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Native(folder), error))
      names.insert(Utf8(entry.path().filename()));
    return names;
  }

 private:
  static std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
  }

  const std::filesystem::path root_;
};

}  // namespace test
