// As much XML as the corpus's readings use: elements, attributes in double quotes, and text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace test {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  ///< Without the white space around it.
  std::vector<XmlElement> children;
};

/// Returns the root. The document must be well formed.
XmlElement ParseXml(ByteSpan document);

}  // namespace test
