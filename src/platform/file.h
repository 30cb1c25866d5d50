// The few file operations that the logs need. Paths are UTF-8; nothing here throws.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A file that is written at its end, unbuffered, by one writer; others may read or delete it.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { Close(); }

  /// Creates the file or keeps its content. Fails while another writer has it open.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != kClosed; }

  /// Both do nothing while closed, and ignore failure: a log has nowhere to report it.
  void Write(std::string_view bytes);
  void Truncate();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

struct FolderEntry {
  enum class Kind { kFile, kFolder, kOther };  ///< Links and junctions are kOther.

  std::string name;
  Kind kind = Kind::kOther;
  std::optional<std::time_t> modified;
};

/// All entries but "." and ".."; none if the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder);

bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);
std::string CurrentFolder();

/// Creates the folders above a file as far as that is possible.
void CreateParentFolders(const std::string& path);

}  // namespace platform
