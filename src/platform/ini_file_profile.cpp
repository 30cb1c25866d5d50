#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ini_file.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr DWORD kMaxListSize = 32767;  // The most that the profile calls return.

/// The texts of a list that `read` fills in, each ended by a zero.
std::vector<std::wstring> ReadList(const auto& read) {
  std::wstring list(kMaxListSize, L'\0');
  list.resize(read(list.data()));
  std::vector<std::wstring> texts;
  for (size_t at = 0; at < list.size(); at += texts.back().size() + 1) texts.emplace_back(&list[at]);
  return texts;
}

/// Windows takes a file without a byte order mark for ANSI text. Undoes that when the file was UTF-8.
std::string Decode(const std::wstring& text) {
  std::string bytes(text.size() * 4, '\0');
  BOOL lossy = FALSE;
  bytes.resize(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                   bytes.data(), static_cast<int>(bytes.size()), nullptr, &lossy));
  return !lossy && !bytes.empty() && ToUtf8(ToWide(bytes)) == bytes ? bytes : ToUtf8(text);
}

std::string_view Trim(std::string_view text) {
  text = text.substr(0, text.find_last_not_of(" \t") + 1);
  return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
}

/// As in inih, a comment may also follow a value after a blank.
std::string_view WithoutComment(std::string_view line) {
  if (line.starts_with('#') || line.starts_with(';')) return {};
  return line.substr(0, std::min(line.find(" ;"), line.find("\t;")));
}

}  // namespace

bool ReadIniFile(const std::string& path, const IniHandler& handler) {
  // The profile calls report no failure, and would look for a relative path in the Windows folder.
  std::error_code error;
  const std::filesystem::path file = std::filesystem::absolute(ToWide(path), error);
  if (!std::ifstream(file)) return false;

  const auto names = [&](wchar_t* list) { return GetPrivateProfileSectionNamesW(list, kMaxListSize, file.c_str()); };
  for (const std::wstring& section : ReadList(names)) {
    const auto lines = [&](wchar_t* list) {
      return GetPrivateProfileSectionW(section.c_str(), list, kMaxListSize, file.c_str());
    };
    for (const std::wstring& wide_line : ReadList(lines)) {
      const std::string text = Decode(wide_line);
      const std::string_view line = WithoutComment(text);
      const size_t equals = line.find('=');
      if (equals != line.npos) handler(Decode(section), Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
  }
  return true;
}

}  // namespace platform
