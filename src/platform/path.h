// Paths as UTF-8 text, with either kind of slash.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The last name in a path, ignoring trailing separators; "." for an empty path and "/" for the root.
std::string_view BaseName(std::string_view path);

/// Cuts a path at the last '.' of its last name, unless that name starts there.
std::string_view WithoutExtension(std::string_view path);

/// Turns every backslash into '/' and every run of them into one.
std::string NormalizeSlashes(std::string_view path);

/// Whether the path starts with a separator, or with a drive letter, ':' and a separator.
bool IsAbsolutePath(std::string_view path);

struct PathParts {
  std::string folder;  ///< "/" for the root; empty when the path has no separator.
  std::string name;
};

/// Splits at the last separator.
PathParts SplitPath(std::string_view path);

}  // namespace platform
