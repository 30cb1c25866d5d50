// Sections that an independent tool wrote, against that tool's own reading of them as XML.
//
// It names and nests fields in its own way. So each value that it shows must be among ours for the same table or
// descriptor: under the same name where we have that name, else under any.
#include <rapidjson/document.h>

#include <bit>
#include <map>
#include <set>

#include "bitstream/registry/descriptor_factory.h"
#include "bitstream/registry/section_factory.h"
#include "bitstream/support/wire_check.h"
#include "corpus_exceptions.h"
#include "platform/big_endian.h"
#include "support/tools.h"
#include "support/transport.h"
#include "xml.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::XmlElement;

/// Numbers in decimal, texts as they are, and byte strings both as text and in hexadecimal; by field name.
using Values = std::multimap<std::string, std::string>;

std::string Lower(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(c));
  return name;
}

/// Descriptors are left out and listed instead, but for those kept as bytes, which are only counted.
void Collect(const rapidjson::Value& json, const std::string& name, Values& values,
             std::vector<const rapidjson::Value*>& descriptors, size_t* raw = nullptr) {
  if (json.IsUint64()) values.emplace(name, std::to_string(json.GetUint64()));
  if (json.IsString()) values.emplace(name, json.GetString());
  if (json.IsObject()) {
    for (const auto& member : json.GetObject())
      Collect(member.value, Lower(member.name.GetString()), values, descriptors, raw);
  }
  if (!json.IsArray()) return;
  Bytes bytes;
  for (const rapidjson::Value& element : json.GetArray()) {
    if (element.IsUint()) bytes.push_back(static_cast<uint8_t>(element.GetUint()));
    if (!element.IsObject() || !element.HasMember("descriptor_tag")) {
      Collect(element, name, values, descriptors, raw);
    } else if (!element.HasMember("descriptor_data")) {
      descriptors.push_back(&element);
    } else if (raw) {
      ++*raw;
    }
  }
  values.emplace(name, test::ToHex(bytes));
  values.emplace(name, std::string(bytes.begin(), bytes.end()));
}

/// The ways in which we might hold what the tool prints as `text`.
std::set<std::string> Readings(std::string text) {
  std::set<std::string> readings{text, text == "true" ? "1" : text == "false" ? "0" : text};
  if (text.size() == 3) readings.insert(std::to_string(text[0] << 16 | text[1] << 8 | text[2]));
  std::erase_if(text, [](char c) { return c == ',' || std::isspace(static_cast<uint8_t>(c)); });
  readings.insert(text);
  if (text.starts_with("0x")) readings.insert(std::to_string(std::stoull(text, nullptr, 16)));
  char* end = nullptr;
  const float real = std::strtof(text.c_str(), &end);
  if (*end == 0 && text.find('.') != text.npos) readings.insert(std::to_string(std::bit_cast<uint32_t>(real)));
  return readings;
}

class Comparison {
 public:
  void Table(const XmlElement& table, const std::vector<Bytes>& wires) {
    std::vector<std::shared_ptr<Section>> sections;
    std::vector<rapidjson::Document> documents(wires.size());
    Values values;
    std::vector<const rapidjson::Value*> ours;
    size_t raw = 0;
    for (size_t i = 0; i < wires.size(); ++i) {
      BitstreamContext context = ReadContext(wires[i]);
      ASSERT_TRUE(sections.emplace_back(CreateSection(context))) << table.name;
      Collect(documents[i].Parse(to_string(sections[i].get(), VisitMode::kJsonWrite)), "", values, ours, &raw);
    }
    std::vector<const XmlElement*> theirs;
    Find(table.name, table, values, theirs);

    // Whole if we have each of its descriptors, by class or as bytes.
    bool whole = theirs.size() == ours.size() + raw;
    std::erase_if(theirs, [](const XmlElement* d) { return test::HasNoClass(*d) || test::IsRefused(*d); });
    ASSERT_EQ(theirs.size(), ours.size()) << table.name;
    for (size_t i = 0; i < ours.size(); ++i) whole &= OneDescriptor(*theirs[i], *ours[i], test::Join(wires));
    for (size_t i = 0; whole && i < wires.size(); ++i) Rewrite(table.name, *sections[i], wires[i]);
  }

  std::set<std::string> differences;
  int values_found = 0;

 private:
  bool Differ(const std::string& element, const std::string& what) {
    differences.insert(element + ":" + what);
    return false;
  }

  /// This and `Rewrite` return whether it is rewritten identically.
  bool OneDescriptor(const XmlElement& theirs, const rapidjson::Value& ours, const Bytes& section) {
    Values values;
    std::vector<const rapidjson::Value*> our_inner;
    std::vector<const XmlElement*> their_inner;
    Collect(ours, "", values, our_inner);
    Find(theirs.name, theirs, values, their_inner);

    // Its bytes are those in the section that read as the same JSON.
    for (test::ByteSpan rest = section; rest.size() >= 2; rest = rest.subspan(1)) {
      if (rest[0] != ours["descriptor_tag"].GetUint() || rest[1] != ours["descriptor_length"].GetUint()) continue;
      BitstreamContext context = ReadContext(rest);
      const std::shared_ptr<Descriptor> descriptor = ReadDescriptor(context, 0);
      if (to_string(descriptor.get(), VisitMode::kJsonWrite) != JsonToString(ours)) continue;
      return Rewrite(theirs.name, *descriptor, Bytes(rest.begin(), rest.begin() + 2 + rest[1]));
    }
    ADD_FAILURE() << theirs.name << " is not in its section";
    return false;
  }

  template <class Base>
  bool Rewrite(const std::string& name, Base& object, const Bytes& wire) {
    const std::string json = to_string(&object, VisitMode::kJsonWrite);
    if (test::Written(object) != wire) return Differ(name, "rewrite");
    rapidjson::Document document;
    document.Parse(json);
    BitstreamContext context{.mode = VisitMode::kJsonRead, .json_value = &document};
    std::shared_ptr<IStream> copy;
    if constexpr (std::is_same_v<Base, Section>) {
      copy = CreateSection(context);
    } else {
      copy = ReadDescriptor(context, 0);
    }
    return (copy && from_string(*copy, json.c_str()) == kOk && test::Written(*copy) == wire) || Differ(name, "json");
  }

  void Find(const std::string& owner, const XmlElement& element, const Values& values,
            std::vector<const XmlElement*>& descriptors) {
    for (const auto& [name, text] : element.attributes) Find(owner, name, text, values);
    if (!element.text.empty()) Find(owner, element.name, element.text, values);
    for (const XmlElement& child : element.children) {
      if (child.name.ends_with("_descriptor")) {
        descriptors.push_back(&child);
      } else if (!test::HasNoClass(child)) {
        Find(owner, child, values, descriptors);
      }
    }
  }

  void Find(const std::string& owner, const std::string& name, const std::string& text, const Values& values) {
    const std::set<std::string> readings = Readings(text);
    const auto [first, last] =
        values.contains(Lower(name)) ? values.equal_range(Lower(name)) : std::pair(values.begin(), values.end());
    if (std::any_of(first, last, [&](const auto& value) { return readings.contains(value.second); })) {
      ++values_found;
    } else if (!test::IsConverted(name)) {
      Differ(owner, name);
    }
  }
};

/// The tool leaves out the reserved byte that we expect behind a satellite access section's last_section_number.
Bytes WithReservedByte(Bytes section) {
  section.insert(section.begin() + 8, 0);
  platform::StoreBe16(&section[1], platform::LoadBe16(&section[1]) + 1);
  return test::WithCrc(test::ByteSpan(section).first(section.size() - 4));
}

TEST(SectionCorpus, ShowsTheOtherToolsValuesAndIsRewrittenIdentically) {
  SKIP_WITHOUT_CORPUS();
  Comparison comparison;
  for (const std::string name : {"tables", "descriptors-a", "descriptors-b", "satellite-access", "mpeg-blobs"}) {
    SCOPED_TRACE(name);
    const auto sections = test::SplitSections(test::ReadFile(test::CorpusPath("sections/" + name + ".bin")));
    const XmlElement root = test::ParseXml(test::ReadFile(test::CorpusPath("sections/" + name + ".xml")));
    auto next = sections.begin();
    for (const XmlElement& table : root.children) {
      const bool numbered = (*next)[1] & 0x80;
      std::vector<Bytes> wires(next, next + (numbered ? (*next)[7] + 1 : 1));
      next += std::ssize(wires);
      if (table.name == "SAT") wires[0] = WithReservedByte(wires[0]);
      if (!test::HasNoClass(table)) comparison.Table(table, wires);
    }
    EXPECT_EQ(next, sections.end());
  }
  EXPECT_GT(comparison.values_found, 1000);
  EXPECT_EQ(comparison.differences, test::KnownDifferences());
}

}  // namespace
}  // namespace bitstream
