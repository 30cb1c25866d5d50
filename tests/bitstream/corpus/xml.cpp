/*
 * Reads the document by recursive descent over one string_view that the helpers share by
 * reference: each drops what it has read from the front, so the order of the calls follows the
 * grammar.
 */
#include "xml.h"

namespace test {
namespace {

constexpr std::string_view kSpace = " \t\r\n";

// Needs a character other than white space ahead.
void SkipSpace(std::string_view& rest) { rest.remove_prefix(rest.find_first_not_of(kSpace)); }

/// Up to the first of `ends`, which stays.
std::string Take(std::string_view& rest, std::string_view ends) {
  const std::string taken(rest.substr(0, rest.find_first_of(ends)));
  rest.remove_prefix(taken.size());
  return taken;
}

// Without `end`, npos + 1 is 0 and nothing is dropped.
void SkipPast(std::string_view& rest, char end) { rest.remove_prefix(rest.find(end) + 1); }

XmlElement ParseElement(std::string_view& rest) {
  XmlElement element;
  SkipPast(rest, '<');
  element.name = Take(rest, " />");
  for (SkipSpace(rest); rest[0] != '/' && rest[0] != '>'; SkipSpace(rest)) {
    std::string name = Take(rest, "=");
    SkipPast(rest, '"');
    element.attributes.emplace_back(std::move(name), Take(rest, "\""));
    SkipPast(rest, '"');
  }
  // A `/>` goes straight to the last SkipPast, which otherwise ends the closing tag.
  if (rest[0] == '>') {
    SkipPast(rest, '>');
    SkipSpace(rest);
    element.text = Take(rest, "<");
    // For an empty text, npos + 1 is 0.
    element.text.erase(element.text.find_last_not_of(kSpace) + 1);
    for (; !rest.starts_with("</"); SkipSpace(rest)) element.children.push_back(ParseElement(rest));
  }
  SkipPast(rest, '>');
  return element;
}

}  // namespace

XmlElement ParseXml(ByteSpan document) {
  std::string_view rest(reinterpret_cast<const char*>(document.data()), document.size());
  if (rest.starts_with("<?")) SkipPast(rest, '>');
  return ParseElement(rest);
}

}  // namespace test
