/*
 * Deletes a registry key with its subtree, opening it first to tell a missing key, which counts as
 * success, from one that cannot be opened.
 */
#include "filter/settings_key.h"

#include <cstdio>

#include "dshow/guard.h"
#include "filter/demuxer_config.h"

namespace DMX {

bool DeleteRegistryTree(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (const LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key); status != ERROR_SUCCESS) {
    const bool missing = status == ERROR_FILE_NOT_FOUND;
    std::fputs(missing ? "Key not found.\n" : "Error opening key.\n", stdout);
    return missing;
  }
  // The handle served for that check; the deletion goes by path.
  RegCloseKey(key);
  return RegDeleteTreeW(root, path.c_str()) == ERROR_SUCCESS;
}

void DeleteSettingsKey() noexcept {
  dshow::Guard([] { return DeleteRegistryTree(HKEY_CURRENT_USER, kSettingsKey) ? S_OK : E_FAIL; });
}

}  // namespace DMX
