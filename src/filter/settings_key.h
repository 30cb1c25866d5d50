// Removes the filter's settings from the registry, as an uninstaller would.
#pragma once

#include <windows.h>

#include <string>

namespace DMX {

/// Deletes a key with all below it, and tells standard output if it cannot be opened. A missing key is a success.
bool DeleteRegistryTree(HKEY root, const std::wstring& path);

/// Deletes the settings of every host, and the defaults.
void DeleteSettingsKey() noexcept;

}  // namespace DMX
