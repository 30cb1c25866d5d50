// The sample configuration that is installed beside the module, and edits of it.
//
// A setting is a line ";Key=value", a note a line "; text".
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/tools.h"

namespace logging {

using Settings = std::map<std::string, std::string, std::less<>>;

inline std::string LogSample() {
  const test::Bytes bytes = test::ReadFile(VELUNDA_LOG_SAMPLE);
  return {bytes.begin(), bytes.end()};
}

/// Key and default of each setting, in file order.
inline std::vector<std::pair<std::string, std::string>> SampleSettings(const std::string& sample) {
  static const std::regex kSetting(R"(^;([A-Za-z0-9]+)=(.*)$)", std::regex::multiline);
  std::vector<std::pair<std::string, std::string>> settings;
  for (std::sregex_iterator match(sample.begin(), sample.end(), kSetting), end; match != end; ++match)
    settings.emplace_back((*match)[1], (*match)[2]);
  return settings;
}

/// The sample with the settings in `changes` in force, at their new values, and the others too if `all`. A change
/// of a key that the sample lacks fails the test.
inline std::string Uncommented(const std::string& sample, const Settings& changes, bool all = false) {
  Settings missing = changes;
  std::string text;
  for (size_t at = 0; at < sample.size();) {
    const size_t end = std::min(sample.find('\n', at), sample.size());
    std::string line = sample.substr(at, end - at);
    at = end + 1;
    const size_t equals = line.find('=');
    if (line.starts_with(';') && line.size() > 1 && line[1] != ' ' && equals != line.npos) {
      const auto change = changes.find(line.substr(1, equals - 1));
      if (change != changes.end()) {
        line = change->first + '=' + change->second;
        missing.erase(change->first);
      } else if (all) {
        line.erase(0, 1);
      }
    }
    text += line + '\n';
  }
  for (const auto& [key, value] : missing) ADD_FAILURE() << "The sample has no setting " << key;
  return text;
}

/// A value other than the default: the next number, or a text.
inline std::string OtherValue(const std::string& value) {
  if (!value.empty() && value.find_first_not_of("0123456789") == value.npos)
    return std::to_string(std::stoi(value) + 1);
  return "x";
}

}  // namespace logging
