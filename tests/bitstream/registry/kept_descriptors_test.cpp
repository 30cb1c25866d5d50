// Sections packed from ISO/IEC 13818-1 and EN 300 468 whose loops hold descriptors that no class reads here, which are
// kept as their bytes, or descriptors with bits that are easily lost: each is written back as it came.
#include "bitstream/mpeg2s/ait/application_information_section.h"
#include "bitstream/mpeg2s/dvb/network_sections.h"
#include "bitstream/mpeg2s/dvb/service_sections.h"
#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/support/wire_check.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::Hex;

// The body is what follows the long section header, and the caller writes the loop lengths in it
// by hand. In "F00B 5F04 0000233A 8603 010203" the low twelve bits are 11: six bytes for the first
// descriptor and five for the second.
Bytes Dvb(uint8_t table_id, const char* body) {
  return test::LongSection({.table_id = table_id, .extension = 0x1234, .private_indicator = true}, Hex(body));
}

// The programme text becomes the descriptor loop of the programme, while each stream brings its
// own loop as bytes.
Bytes Pmt(const char* programme, std::vector<test::PmtElement> streams) {
  return test::Pmt(1, 0x100, streams, 0, Hex(programme));
}

constexpr char kCaption[] = "86 07 E1 656E67 C5 BFFF";  // ATSC A/65, 6.9.2: one service
constexpr char kAc3[] = "81 05 08 38 44 FF 81";         // ATSC A/52, A.4.3

TEST(DescriptorLoops, SectionsAreWrittenBackAsTheyCameDirectlyAndThroughJson) {
  using Check = void (*)(const test::Wire&, const std::string&, const test::WireOptions&);
  const struct {
    const char* what;
    Bytes wire;
    // Expected values as path=value pairs separated by spaces, where "#" stands for the number of
    // entries in a list. The caption descriptor kept raw has a length byte of 7, hence
    // descriptor_data.#=7.
    const char* fields;
    // A pointer to the check for the section's class, so that one table can hold sections of
    // different classes.
    Check check;
  } kCases[] = {
      {"VVC and EVC video, MPEG extensions 0x15 to 0x19",
       Pmt("", {{0x33, 0x101, Hex("39 03 010203  3A 02 AABB  3F 02 15 00  3F 01 17  3F 03 19 0102")}}),
       "program_elements.0.descriptors.#=5 program_elements.0.descriptors.0.descriptor_data=[1,2,3] "
       "program_elements.0.descriptors.1.descriptor_tag=0x3A program_elements.0.descriptors.2.descriptor_data=[0x15,0] "
       "program_elements.0.descriptors.4.descriptor_data=[0x19,1,2]",
       &test::ExpectWire<ProgramMapSection>},
      {"a descriptor that its class refuses", Pmt("06 00", {}),
       "program_info.0.descriptor_tag=6 program_info.0.descriptor_data=[]", &test::ExpectWire<ProgramMapSection>},
      {"DVB extensions 0x01 and 0x22, and 0x86 under the D-Book's private_data_specifier",
       Dvb(0x40, "F00B 5F04 0000233A 8603 010203  F00F 0001 0002 F009 7F02 01AA 7F03 220102"),
       "network_descriptors.0.private_data_specifier=0x233A network_descriptors.1.descriptor_data=[1,2,3] "
       "elements.0.transport_descriptors.0.descriptor_data=[1,0xAA] "
       "elements.0.transport_descriptors.1.descriptor_data=[0x22,1,2]",
       &test::ExpectWire<NetworkInformationSection>},
      {"private tags in DVB SI without a private_data_specifier",
       Dvb(0x42, ("FF01 FF 0001 FC 8009 " + std::string(kCaption)).c_str()),
       "services.0.descriptors.0.descriptor_data.#=7", &test::ExpectWire<ServiceDescriptionSection>},
      {"an application descriptor that its class refuses, and a DVB one that the AIT does not list",
       test::LongSection({.table_id = 0x74, .extension = 0x8010, .private_indicator = true},
                         Hex("F009 0101 65 4804 01020304 F000")),
       "descriptors.0.descriptor_data=[0x65] descriptors.1.descriptor_data=[1,2,3,4]",
       &test::ExpectWire<ApplicationInformationSection>},
      {"MPEG-H 3D audio: reserved bytes behind the profile and the scene",
       Pmt("", {{0x2D, 0x101, Hex("3F 0B 08 0F BFC7 06010203040511  3F 06 0A 1F 17 456789")}}),
       "program_elements.0.descriptors.0.reserved_byte=[6,1,2,3,4,5,0x11] "
       "program_elements.0.descriptors.1.reserved_byte=[0x45,0x67,0x89]",
       &test::ExpectWire<ProgramMapSection>},
      {"S2Xv2 delivery with NCR_reference",
       Dvb(0x40, "F000 F01B 0001 0002 F015 7F13 24 01020304 00 2A 05 ABCDEF 01175000 00275000"),
       "elements.0.transport_descriptors.0.NCR_reference=1", &test::ExpectWire<NetworkInformationSection>},
      {"a tag without a class in the conditional access table",
       test::LongSection({.table_id = 1, .extension = 0xFFFF}, Hex("16 01 00  90 02 AABB")),
       "descriptors.0.descriptor_data=[0] descriptors.1.descriptor_data=[0xAA,0xBB]", &test::ExpectWire<CA_section>},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The options are passed explicitly because a call through a function pointer cannot use
    // default arguments.
    c.check(c.wire, c.fields, {});
  }
}

TEST(DescriptorLoops, ReadPrivateTagsWithTheClassesOfTheirOwner) {
  const auto name = [](const Descriptor& descriptor) { return std::string(descriptor.GetName()); };
  // The name a descriptor reports when its private tag was not given to a class, whatever that tag
  // is.
  const std::string kRaw = "user_defined_descriptor";
  // The cases fix who owns a private tag in a PMT. The first registration of a loop holds for the
  // whole loop, including what stands before it; a stream without its own takes the programme's;
  // and with none at all the ATSC classes apply. A private_data_specifier instead acts from its
  // position onwards and only in its own loop, so tag 0x8A is raw after it in the programme but a
  // cue_identifier_descriptor in the stream.
  const struct {
    const char* what;
    Bytes wire;
    std::vector<std::string> programme;
    // One inner list per stream, in wire order. In the splice case the same bytes 8A 01 02 are
    // read by a class under stream_type 0x86 and kept raw under 0x05.
    std::vector<std::vector<std::string>> streams;
  } kCases[] = {
      {"no registration: ATSC's",
       Pmt(kCaption, {{0x81, 0x101, Hex(kAc3)}}),
       {"caption_service_descriptor"},
       {{"AC3_audio_stream_descriptor"}}},
      {"ATSC's registration after the descriptor it owns",
       Pmt((std::string(kCaption) + " 05 04 47413934").c_str(), {{0x81, 0x101, Hex(kAc3)}}),
       {"caption_service_descriptor", "registration_descriptor"},
       {{"AC3_audio_stream_descriptor"}}},
      {"another's registration after the descriptor it owns, and for the streams",
       Pmt((std::string(kCaption) + " 05 04 48444D56").c_str(), {{0x81, 0x101, Hex(kAc3)}}),
       {kRaw, "registration_descriptor"},
       {{kRaw}}},
      {"ATSC's registration for the programme",
       Pmt(("05 04 47413934 " + std::string(kCaption)).c_str(), {{0x81, 0x101, Hex(kAc3)}}),
       {"registration_descriptor", "caption_service_descriptor"},
       {{"AC3_audio_stream_descriptor"}}},
      {"A/52's registration for a stream of another's programme: the first of the loop holds for all of it",
       Pmt("05 04 48444D56",
           {{0x81, 0x101,
             test::Join({Hex(kAc3), Hex("05 04 41432D33"), Hex(kAc3), Hex("05 04 48444D56"), Hex(kAc3)})}}),
       {"registration_descriptor"},
       {{"AC3_audio_stream_descriptor", "registration_descriptor", "AC3_audio_stream_descriptor",
         "registration_descriptor", "AC3_audio_stream_descriptor"}}},
      {"a private_data_specifier in a PMT without a registration",
       Pmt("", {{0x81, 0x101, test::Join({Hex(kAc3), Hex("5F 04 0000233A"), Hex(kAc3)})}}),
       {},
       {{"AC3_audio_stream_descriptor", "private_data_specifier_descriptor", kRaw}}},
      {"a private_data_specifier in a programme of ATSC's",
       Pmt("05 04 47413934  5F 04 00000028  8A 01 02", {{0x02, 0x101, Hex("8A 01 02")}}),
       {"registration_descriptor", "private_data_specifier_descriptor", kRaw},
       {{"cue_identifier_descriptor"}}},
      {"splice information, whose stream_type is SCTE 35's",
       Pmt("05 04 48444D56", {{0x86, 0x101, Hex("8A 01 02")}, {0x05, 0x102, Hex("8A 01 02")}}),
       {"registration_descriptor"},
       {{"cue_identifier_descriptor"}, {kRaw}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto pmt = test::ReadAs<ProgramMapSection>(c.wire);
    std::vector<std::string> programme;
    // Every entry is dereferenced, which relies on unread descriptors being kept as objects and
    // not as null.
    for (const auto& descriptor : pmt.descriptors) programme.push_back(name(*descriptor));
    EXPECT_EQ(programme, c.programme);
    std::vector<std::vector<std::string>> streams;
    for (const auto& element : pmt.elements) {
      // An inner list is added even for a stream without descriptors, so positions stay aligned
      // with the expected streams.
      auto& stream = streams.emplace_back();
      for (const auto& descriptor : element.descriptors) stream.push_back(name(*descriptor));
    }
    EXPECT_EQ(streams, c.streams);
    // Whichever class was chosen, the section must be written back with the same bytes.
    test::ExpectWire<ProgramMapSection>(c.wire, "");
  }
}

TEST(DescriptorLoops, RegistrationsOwnPrivateTagsOutsideDvbSiOnly) {
  // In DVB SI only a private_data_specifier names the owner: ATSC's registration leaves 0x86 raw in a service loop.
  const Bytes service_loop = Hex(("05 04 47413934 " + std::string(kCaption)).c_str());
  // The loop is 15 bytes long, six for the registration and nine for the caption descriptor, so
  // its length field becomes 80 0F. Only the low length byte is computed here, which limits such a
  // loop to 255 bytes. The result is turned back into hex text because Dvb takes its body in that
  // form.
  const Bytes sdt_wire =
      Dvb(0x42, test::ToHex(test::Join({Hex("FF01 FF 0001 FC"), Bytes{0x80, static_cast<uint8_t>(service_loop.size())},
                                        service_loop}))
                    .c_str());
  auto sdt = test::ReadAs<ServiceDescriptionSection>(sdt_wire);
  // The sizes are asserted, not just expected, because the lines below index into both lists.
  ASSERT_EQ(sdt.services.size(), 1u);
  ASSERT_EQ(sdt.services[0].descriptors.size(), 2u);
  EXPECT_STREQ(sdt.services[0].descriptors[1]->GetName(), "user_defined_descriptor");
  test::ExpectWire<ServiceDescriptionSection>(sdt_wire, "");

  // In an MPEG table a registration holds for its whole loop, the descriptors before it too.
  const Bytes cat_wire =
      test::LongSection({.table_id = 1, .extension = 0xFFFF}, Hex((std::string(kCaption) + " 05 04 47413934").c_str()));
  // The caption descriptor stands first and its registration second, so reading it by class shows
  // that the owner is settled for the loop before its descriptors are made.
  auto cat = test::ReadAs<CA_section>(cat_wire);
  ASSERT_EQ(cat.descriptors.size(), 2u);
  EXPECT_STREQ(cat.descriptors[0]->GetName(), "caption_service_descriptor");
  test::ExpectWire<CA_section>(cat_wire, "");
}

}  // namespace
}  // namespace bitstream
