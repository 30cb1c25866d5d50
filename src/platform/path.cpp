/*
 * Splits and tests paths purely as text, without asking the file system. Several functions rely on
 * npos + 1 wrapping to 0 when a search finds nothing.
 */
#include "platform/path.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

constexpr std::string_view kSeparators = "/\\";
constexpr size_t kNone = std::string_view::npos;

constexpr bool IsSeparator(char c) { return kSeparators.find(c) != kNone; }

}  // namespace

std::string_view BaseName(std::string_view path) {
  if (path.empty()) return ".";
  // "a/b//" becomes "a/b" and then gives "b"; a path of separators alone becomes empty here.
  path = path.substr(0, path.find_last_not_of(kSeparators) + 1);
  return path.empty() ? "/" : path.substr(path.find_last_of(kSeparators) + 1);
}

std::string_view WithoutExtension(std::string_view path) {
  const size_t name = path.find_last_of(kSeparators) + 1;
  const size_t dot = path.rfind('.');
  // In "dir.d/.cfg" both positions are 6, so the path stays whole. Without a dot, npos passes the
  // test and substr also returns everything.
  return dot > name ? path.substr(0, dot) : path;
}

std::string NormalizeSlashes(std::string_view path) {
  std::string result;
  for (const char c : path) {
    if (!IsSeparator(c)) {
      result += c;
    } else if (!result.ends_with('/')) {
      result += '/';
    }
  }
  return result;
}

bool IsAbsolutePath(std::string_view path) {
  // "C:/x" is tested as "/x", while "C:x" is tested as "x" and so is not absolute.
  if (path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') path.remove_prefix(2);
  return !path.empty() && IsSeparator(path.front());
}

PathParts SplitPath(std::string_view path) {
  const size_t last = path.find_last_of(kSeparators);
  if (last == kNone) return {"", std::string(path)};
  // For "/a" the part before the separator is empty, so the root is named explicitly.
  return {last == 0 ? "/" : std::string(path.substr(0, last)), std::string(path.substr(last + 1))};
}

}  // namespace platform
