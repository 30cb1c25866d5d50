/*
 * Implements the log file and the folder listing on Win32 handles. Sharing modes keep out a second
 * writer, and the handle's own file position, set on opening and truncating, decides where writes
 * go.
 */
#include <windows.h>

#include <memory>
#include <utility>

#include "platform/file.h"
#include "platform/text.h"

namespace platform {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::optional<std::time_t> ToUnixTime(FILETIME time) {
  constexpr uint64_t kTicksPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const uint64_t ticks = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  if (ticks == 0) return std::nullopt;
  // 116444736010000000 ticks are 11644473601 seconds, which gives 1. The quotient is made signed
  // before subtracting so that times before 1970 come out negative.
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

FolderEntry::Kind KindOf(DWORD attributes) {
  // Tested first because a junction carries the directory attribute too.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderEntry::Kind::kOther;
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? FolderEntry::Kind::kFolder : FolderEntry::Kind::kFile;
}

}  // namespace

bool AppendFile::Open(const std::string& path) {
  Close();
  // Without FILE_SHARE_WRITE, another open for writing fails while this handle exists. Failure
  // returns INVALID_HANDLE_VALUE, which is -1 like kClosed, so IsOpen needs no translation.
  handle_ =
      reinterpret_cast<intptr_t>(CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (IsOpen()) SetFilePointerEx(AsHandle(handle_), {}, nullptr, FILE_END);
  return IsOpen();
}

void AppendFile::Close() {
  if (IsOpen()) CloseHandle(AsHandle(std::exchange(handle_, kClosed)));
}

void AppendFile::Write(std::string_view bytes) {
  DWORD written = 0;
  if (IsOpen()) WriteFile(AsHandle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void AppendFile::Truncate() {
  // SetEndOfFile cuts at the current position, so the move to the start must come first; the next
  // write then begins there too.
  if (IsOpen() && SetFilePointerEx(AsHandle(handle_), {}, nullptr, FILE_BEGIN)) SetEndOfFile(AsHandle(handle_));
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(ToWide(folder + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  const std::unique_ptr<void, decltype(&FindClose)> closer(search, FindClose);
  // FindFirstFileW has already delivered an entry, so the body runs before the first advance. The
  // continue jumps to the loop condition and so still advances.
  do {
    std::string name = ToUtf8(found.cFileName);
    if (name == "." || name == "..") continue;
    entries.push_back({std::move(name), KindOf(found.dwFileAttributes), ToUnixTime(found.ftLastWriteTime)});
  } while (FindNextFileW(search, &found));
  return entries;
}

}  // namespace platform
