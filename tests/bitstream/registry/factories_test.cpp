/*
 * Checks how a tag, together with the table it stands in, selects a descriptor or section class,
 * both from bytes and from JSON. The table-driven tests attach a ReportLog to the context, make
 * one object, and compare its class, the reports raised and, for bytes, how far the context has
 * moved. The registry tests walk the 256 tag values of each descriptor space to keep classes and
 * names in step. The section tests cover damaged or incomplete input and, where the corpus is
 * present, rewriting real sections.
 */
#include <rapidjson/document.h>

#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/registry/descriptor_factory.h"
#include "bitstream/registry/descriptor_names.h"
#include "bitstream/registry/row.h"
#include "bitstream/registry/section_factory.h"
#include "bitstream/support/wire_check.h"
#include "support/tools.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::Hex;
using Strings = std::vector<std::string>;

/// The name of the object's class, "raw" for kept bytes, null for none.
const char* Made(const std::shared_ptr<Descriptor>& descriptor) {
  if (!descriptor) return nullptr;
  // The raw classes are tested before GetName is used, because they return a name of their own and
  // would otherwise look like a descriptor that was understood.
  if (dynamic_cast<const UserPrivateDescriptor*>(descriptor.get()) ||
      dynamic_cast<const RawSpliceDescriptor*>(descriptor.get()) ||
      dynamic_cast<const RawBiopDescriptor*>(descriptor.get())) {
    return "raw";
  }
  return descriptor->GetName();
}

TEST(DescriptorFactory, ReportsEachOutcomeKeepsWhatItCannotReadAndAlwaysMovesOn) {
  const struct {
    const char* bytes;
    uint8_t scope;
    // Three numbers: the tag space, the tag in hex and the result. An extension descriptor is
    // reported under its second tag, so "3F 01 04" gives 3:4:0.
    const char* report;
    const char* made = nullptr;
    // Bytes that must remain after the call. "06 03 02 0600 EE" declares three bytes though the
    // class needs one; the two spare ones are passed over and only EE is left.
    size_t left = 0;
  } kCases[] = {
      {"06 01 02 EE", 0, "2:6:0", "data_stream_alignment_descriptor", 1},
      {"06 03 02 0600 EE", 0, "2:6:0", "data_stream_alignment_descriptor", 1},
      {"06 00 EE", 0, "2:6:80000006", "raw", 1},
      {"06 09 02", 0, "2:6:2"},
      {"06", 0, "2:6:2"},
      {"16 01 00 EE", 0, "2:16:80000005", "raw", 1},
      {"39 02 0102", 0, "2:39:80000005", "raw"},
      {"80 01 00", 0, "2:80:80000005", "raw"},
      {"80 02 00", 0, "2:80:2"},
      {"3F 01 04", 0, "3:4:0", "af_extensions_descriptor"},
      {"3F 01 11", 0, "3:11:80000005", "raw"},
      {"3F 00 04", 0, "3:0:2", "raw", 1},
      {"7F 01", 0, "4:0:2"},
      {"7F 01 12", 0, "4:12:80000005", "raw"},
      {"06 01 02", TABLE_ID_application_information_section, "6:6:80000005", "raw"},
      {"80 01 02", TABLE_ID_splice_info_section, "5:80:80000005", "raw"},
      {"86 01 F1", 0, "2:86:80000006", "raw"},
      {"86 07 E1 656E67 C5 BFFF", 0, "2:86:0", "caption_service_descriptor"},
      {"86 07 E1 656E67 C5 BFFF", TABLE_ID_network_information_section_actual, "2:86:80000005", "raw"},
      {"86 07 E1 656E67 C5 BFFF", TABLE_ID_TS_program_map_section, "2:86:0", "caption_service_descriptor"},
      {"86 07 E1 656E67 C5 BFFF", TABLE_ID_conditional_access_section, "2:86:80000005", "raw"},
      {"86 07 E1 656E67 C5 BFFF", 0xC7, "2:86:0", "caption_service_descriptor"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    const Bytes bytes = Hex(c.bytes);
    test::ReportLog log;
    BitstreamContext context = log.Attach(ReadContext(bytes));
    // The read moves the context, so BytesLeft has to be taken after it. A payload that is cut
    // short, such as "80 02 00", yields no object, while a refused but complete one is kept raw.
    EXPECT_STREQ(Made(ReadDescriptor(context, c.scope)), c.made);
    // Reading from bytes raises exactly one report per descriptor, on success as well.
    EXPECT_EQ(log.reports, Strings{c.report});
    EXPECT_EQ(BytesLeft(context), c.left);
  }
}

TEST(DescriptorFactory, ChoosesTheClassFromJsonWithoutReading) {
  // Tags are reduced to eight bits: 262 is 256 + 6 and selects the class of tag 6. A
  // descriptor_data member takes precedence over the class, so tag 10 with [1] is kept raw, and
  // even an empty array is enough to keep tag 22.
  const struct {
    const char* json;
    uint8_t scope;
    const char* made;  ///< The name of the object's class, "raw" for kept bytes, null for none.
    // Null means that no report at all is expected; unlike reading from bytes, a successful choice
    // from JSON is silent.
    const char* report = nullptr;
  } kCases[] = {
      {R"({"descriptor_tag":10})", 0, "ISO_639_language_descriptor"},
      {R"({"descriptor_tag":262})", 0, "data_stream_alignment_descriptor"},
      {R"({"descriptor_tag":127})", 0, "image_icon_descriptor"},
      {R"({"descriptor_tag":127,"extension_descriptor_tag":-9})", 0, "image_icon_descriptor"},
      {R"({"descriptor_tag":63,"extension_descriptor_tag":4})", 0, "af_extensions_descriptor"},
      {R"({"descriptor_tag":63})", 0, nullptr, "3:0:80000005"},
      {R"({"descriptor_tag":128})", 0, "raw"},
      {R"({"descriptor_tag":22})", 0, nullptr, "2:16:80000005"},
      {R"({"descriptor_tag":22,"descriptor_data":[]})", 0, "raw"},
      {R"({"descriptor_tag":10,"descriptor_data":[1]})", 0, "raw"},
      {R"({"descriptor_tag":63,"descriptor_data":[21]})", 0, "raw"},
      {R"({"descriptor_tag":134})", TABLE_ID_network_information_section_actual, "caption_service_descriptor"},
      {R"({"descriptor_tag":6,"descriptor_data":[2]})", TABLE_ID_application_information_section, "raw"},
      {R"({"descriptor_tag":"6"})", 0, nullptr, "2:0:80000005"},
      {R"({})", 0, nullptr, "2:0:80000005"},
      {R"({"descriptor_tag":95})", TABLE_ID_application_information_section, "private_data_specifier_descriptor"},
      {R"({"descriptor_tag":72})", TABLE_ID_application_information_section, nullptr, "6:48:80000005"},
      {R"({"descriptor_tag":2})", TABLE_ID_splice_info_section, "Segmentation_descriptor"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.json);
    rapidjson::Document document;
    document.Parse(c.json);
    test::ReportLog log;
    // The context only points to the document and its allocator, so both have to outlive the
    // ReadDescriptor call.
    BitstreamContext context =
        log.Attach({.mode = VisitMode::kJsonRead, .json_value = &document, .json_allocator = &document.GetAllocator()});
    const std::shared_ptr<Descriptor> descriptor = ReadDescriptor(context, c.scope);
    EXPECT_STREQ(Made(descriptor), c.made);
    EXPECT_EQ(log.reports, c.report ? Strings{c.report} : Strings{});
  }
}

TEST(DescriptorFactory, NamesDependOnTheScope) {
  // A UserPrivateDescriptor can carry any tag, so the name lookup is tested apart from the class
  // that would normally read that tag.
  const auto name = [](uint8_t tag, uint8_t scope) { return GetDescriptorName(UserPrivateDescriptor(tag), scope); };
  EXPECT_STREQ(name(0x48, 0), "service_descriptor");
  EXPECT_STREQ(name(0x48, 0x74), "Unknown");
  EXPECT_STREQ(name(0x5F, 0x74), "private_data_specifier_descriptor");
  EXPECT_STREQ(name(0x02, 0xFC), "Segmentation_descriptor");
  EXPECT_STREQ(name(0x16, 0), "unsupported_descriptor");
  EXPECT_STREQ(name(0x7F, 0), "user_private_rescriptor");
  EXPECT_STREQ(GetBiopDescriptorTagName(0x09), "compressed_module_descriptor");
}

TEST(DescriptorFactory, ListsCompareByClassAndContent) {
  // Each call makes a separate object, so two lists can be equal only if the comparison looks
  // behind the pointers.
  const auto list = [](auto descriptor) { return DescriptorList{std::make_shared<decltype(descriptor)>(descriptor)}; };
  EXPECT_TRUE(list(DataStreamAlignmentDescriptor(1, 2)) == list(DataStreamAlignmentDescriptor(1, 2)));
  EXPECT_FALSE(list(DataStreamAlignmentDescriptor(1, 2)) == list(DataStreamAlignmentDescriptor(1, 3)));
  // Both sides stand for tag 6, length 1 and the byte 2, yet they differ because the classes
  // differ.
  EXPECT_FALSE(list(DataStreamAlignmentDescriptor(1, 2)) == list(UserPrivateDescriptor(6, 1, {2})));
  // DescriptorList(1) holds one empty entry. It must compare without being dereferenced: unequal
  // to an object, equal to another empty entry.
  EXPECT_FALSE(DescriptorList(1) == list(StdDescriptor()));
  EXPECT_TRUE(DescriptorList(1) == DescriptorList(1));
}

TEST(Registry, EveryRowMakesAClassOfItsOwnTagThatHasAName) {
  // The loop ends before kSection, since objects of that space are not descriptors and the
  // reference cast below would throw std::bad_cast.
  for (int space = 0; space < static_cast<int>(TagSpace::kSection); ++space) {
    for (int tag = 0; tag < 256; ++tag) {
      const auto object = CreateObject(static_cast<TagSpace>(space), static_cast<uint8_t>(tag));
      if (!object) continue;
      const auto& descriptor = dynamic_cast<const Descriptor&>(*object);
      EXPECT_STRNE(descriptor.GetName(), "Unknown") << space << " " << tag;
      EXPECT_STRNE(descriptor.GetName(), GetUnlistedDescriptorName(descriptor.descriptor_tag)) << space << " " << tag;
    }
  }
}

TEST(Registry, EveryTagThatHasANameHasAClass) {
  for (int space = 0; space < static_cast<int>(TagSpace::kSection); ++space) {
    for (int tag = 0; tag < 256; ++tag) {
      const auto own_space = SpaceOfTag(static_cast<TagSpace>(space), static_cast<uint8_t>(tag));
      // The string_view makes this a comparison of text; two const char pointers would be compared
      // by address.
      if (std::string_view(GetScopedDescriptorName(own_space, static_cast<uint8_t>(tag))) == "Unknown") continue;
      EXPECT_TRUE(CreateObject(own_space, static_cast<uint8_t>(tag)) != nullptr) << space << " " << tag;
    }
  }
}

TEST(DescriptorFactory, ADescriptorPrintsItsFieldsInLineWithItsHeader) {
  const auto print = [](const char* digits, VisitMode mode) {
    const Bytes bytes = Hex(digits);
    BitstreamContext context = ReadContext(bytes);
    return to_string(ReadDescriptor(context, 0).get(), mode);
  };
  EXPECT_EQ(print("1B 01 02", VisitMode::kText),
            "MPEG4_video_descriptor\n    descriptor_tag = 0x1B (27)\n    descriptor_length = 0x1 (1)\n"
            "    MPEG_4_visual_profile_and_level = 0x2 (2)");
  EXPECT_EQ(print("1B 01 02", VisitMode::kHex), "\nMPEG4_video_descriptor: 0x1B, 0x01, 0x02,");

  // The length 7 covers the three language bytes, a name length of 2, the letters 41 42 and a text
  // length of 0. The name prints one line per byte, while the empty text leaves just its heading
  // at the end.
  constexpr char kShortEvent[] = "4D 07 656E67 02 4142 00";
  const std::string text = print(kShortEvent, VisitMode::kText);
  EXPECT_NE(text.find("\n    dvb_text\n        name = 0x41 (65)\n        name = 0x42 (66)\n"), text.npos) << text;
  EXPECT_TRUE(text.ends_with("\n    dvb_text")) << text;
}

TEST(SectionFactory, LosesNothingBehindStuffingOrABadSection) {
  const Bytes pat = test::Pat({{1, 0x100}});
  Bytes bad_crc = pat;
  // Flipping one bit of the last byte spoils the CRC but not the section length, so the reader can
  // still find the next section.
  bad_crc.back() ^= 1;
  // The final piece declares 0x00D, or 13, bytes after its three-byte header but brings only one.
  // It must be left untouched, which gives the 4 bytes checked at the end.
  const Bytes bytes =
      test::Join({Hex("FFFF"), pat, Hex("FF"), bad_crc, Hex("90 7000"), Hex("72 7001 AA"), Hex("00 B00D 00")});
  test::ReportLog log;
  BitstreamContext context = log.Attach(ReadContext(bytes));
  Strings made;
  for (int i = 0; i < 6; ++i) {
    const std::shared_ptr<Section> section = CreateSection(context);
    made.push_back(section ? section->GetName() : "");
  }
  EXPECT_EQ(made, (Strings{"", "PAT", "", "", "Unknown section", ""}));
  EXPECT_EQ(log.reports, (Strings{"0:FF:0", "0:0:0", "1:0:0", "0:0:0", "1:0:80000006", "0:90:0", "1:90:2", "0:72:0",
                                  "1:72:0", "0:0:0"}));
  EXPECT_EQ(BytesLeft(context), 4U) << "an incomplete section waits for more data";
}

/// Sections of any class, taken from JSON as a collection takes them.
struct SectionList : SyntaxObject {
  std::vector<Shared<Section>> sections;

  void Syntax(Pass& s) override {
    s.List(FIELD(sections), kToEnd, [&](Shared<Section>& section) {
      // When reading JSON the class is not known beforehand, so CreateSection picks it from the
      // current element; in other modes the section already in the list is used.
      if (s.reading_json()) section = CreateSection(s.context());
    });
  }
};

TEST(SectionFactory, ChoosesTheClassFromJson) {
  SectionList list;
  // A missing table_id counts as 0 and gives a PAT, 257 wraps to 1 and gives a CAT, 255 leaves an
  // empty entry in the list, and 144 has no class and becomes a private section.
  ASSERT_EQ(from_string(list, R"({"sections":[{"transport_stream_id":7},{"table_id":257},{"table_id":255},
                                              {"table_id":144,"PID":33,"private_data_byte":[1]}]})"),
            kOk);
  test::ExpectFields(*list.sections.at(0), "section_name='PAT' transport_stream_id=7");
  test::ExpectFields(*list.sections.at(1), "section_name='CAT' descriptors=[]");
  EXPECT_TRUE(list.sections.at(2) == nullptr);
  test::ExpectFields(*list.sections.at(3), "table_id=144 PID=33 repetition_rate=0 private_data_byte=[1]");
}

TEST(SectionFactory, PsiAndPrivateSectionsOfTheCorpusAreRewrittenIdentically) {
  SKIP_WITHOUT_CORPUS();
  const Bytes bytes = test::ReadFile(test::CorpusPath("sections/tables.bin"));
  size_t checked = 0;
  // The size of each section moves the loop on, so the corpus file has to consist of whole
  // sections laid end to end.
  for (test::ByteSpan rest = bytes; !rest.empty(); rest = rest.subspan(GetSectionSize(rest))) {
    const Bytes wire(rest.begin(), rest.begin() + GetSectionSize(rest));
    if (wire[0] == TABLE_ID_program_association_section) {
      test::ExpectWire<ProgramAssociationSection>(wire, "");
    } else if (wire[0] == TABLE_ID_conditional_access_section) {
      test::ExpectWire<CA_section>(wire, "");
    } else if (!CreateObject(TagSpace::kSection, wire[0]) && wire.size() > kSectionHeaderSize) {
      test::ExpectWire<PrivateSection>(wire, "");
    } else {
      continue;
    }
    ++checked;
  }
  // Sections of other classes are skipped uncounted, so this guards against a run that passes
  // without having compared anything.
  EXPECT_GE(checked, 2U);
}

}  // namespace
}  // namespace bitstream
