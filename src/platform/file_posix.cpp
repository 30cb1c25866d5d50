/*
 * Implements the log file and the folder listing on POSIX descriptors, where an advisory lock
 * stands in for exclusive opening.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <tuple>
#include <utility>

#include "platform/file.h"

namespace platform {

bool AppendFile::Open(const std::string& path) {
  Close();
  // O_APPEND puts each write at the current end, so writing after Truncate starts at offset 0
  // without a seek.
  handle_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  // The lock stops only those who also ask for it, so readers are unaffected. LOCK_NB makes a
  // second writer fail at once instead of waiting.
  if (IsOpen() && flock(handle_, LOCK_EX | LOCK_NB) != 0) Close();
  return IsOpen();
}

void AppendFile::Close() {
  if (IsOpen()) close(std::exchange(handle_, kClosed));
}

void AppendFile::Write(std::string_view bytes) {
  if (IsOpen()) std::ignore = write(handle_, bytes.data(), bytes.size());
}

void AppendFile::Truncate() {
  if (IsOpen()) std::ignore = ftruncate(handle_, 0);
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return entries;
  while (const dirent* found = readdir(listing.get())) {
    FolderEntry entry{.name = found->d_name};
    if (entry.name == "." || entry.name == "..") continue;
    struct stat status {};
    // A link is examined itself, not its target, so it matches neither test below and stays
    // kOther. If the call fails, the entry is still listed, without a time.
    if (fstatat(dirfd(listing.get()), found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISREG(status.st_mode)) entry.kind = FolderEntry::Kind::kFile;
      if (S_ISDIR(status.st_mode)) entry.kind = FolderEntry::Kind::kFolder;
      entry.modified = status.st_mtime;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace platform
