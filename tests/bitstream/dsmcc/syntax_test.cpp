// DSM-CC sections, descriptors, messages and objects, against bytes packed by hand and by other tools.
#include <rapidjson/document.h>

#include "bitstream/dsmcc/biop_objects.h"
#include "bitstream/dsmcc/carousel_info.h"
#include "bitstream/dsmcc/download_messages.h"
#include "bitstream/dsmcc/sections.h"
#include "bitstream/registry/section_factory.h"
#include "bitstream/support/wire_check.h"
#include "carousel_builder.h"
#include "support/tools.h"

namespace bitstream {
namespace {

using test::BiopObject;
using test::Bytes;
using test::DownloadMessage;
using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;
using test::Join;
using test::LongSection;
using test::MessageSection;
using test::ReadAs;
using UnSection = DsmccSectionContainingUnMessage;
using DataSection = DsmccSectionContainingDownloadDataMessage;

// Each wire is a tag, a length and the payload. In the expected fields "-" stands for a field that
// is absent and ".#" for the number of elements.
TEST(Dsmcc, Descriptors) {
  // Length 4 is used up by carousel_id, so there is no FormatId. The next wire has two bytes more,
  // for it and one private byte.
  ExpectWire<CarouselIdentifierDescriptor>("13 04 0000000A", "carousel_id=10 FormatId=-");
  ExpectWire<CarouselIdentifierDescriptor>("13 06 0000000A 01 AB", "FormatId=1 private_data_byte=[0xAB]");
  // With use 0 the 8 selector bytes are read as two 32-bit numbers, the second being the timeout.
  // The AB behind them is private data.
  ExpectWire<AssociationTagDescriptor>("14 0E 000A 0000 08 80000000 00000005 AB", "timeout=5 private_data_byte=[0xAB]");
  // With use 0x0100 the selector is kept as plain bytes.
  ExpectWire<AssociationTagDescriptor>("14 07 000A 0100 02 0102", "use=256 selector_byte=[1,2]");
  // With use 1 the selector must be empty.
  ExpectRefused<AssociationTagDescriptor>("14 05 000A 0001 03", "selector_byte_length(3) == 0(0)");
  // The leading 04 is a length in bytes, so it gives two tags. After them 4 bytes remain for two
  // 16-bit fields, and nothing for org_network_id.
  ExpectWire<DeferredAssociationTagsDescriptor>("15 09 04 0001 0002 0003 0004",
                                                "association_tag=[1,2] org_network_id=-");
  ExpectWire<DeferredAssociationTagsDescriptor>("15 08 00 0003 0004 0005 AB", "program_number=4 org_network_id=5");
  // Reserved bits come before the 33-bit clocks. In FF23456789 the first 7 bits are reserved and
  // the eighth is the top bit of the clock, hence 0x123456789. In FFFFFFFE00000002 the 32nd bit is
  // 0, so the value is 2.
  ExpectWire<NptReferenceDescriptor>("17 12 83 FF23456789 FFFFFFFE00000002 000A 000D",
                                     "content_id=3 stc_reference=0x123456789 npt_reference=2 scale_denominator=13");
  // The first clock follows 15 reserved bits and the second 31. The top bit is clear in FFFE and
  // set in FFFFFFFF, which gives 1 and 0x100000002.
  ExpectWire<NptEndpointDescriptor>("18 0E FFFE00000001 FFFFFFFF00000002", "start_npt=1 stop_npt=0x100000002");
  ExpectWire<StreamModeDescriptor>("19 02 04 FF", "stream_mode=4");
  ExpectWire<StreamEventDescriptor>("1A 0B 0007 FFFFFFFE00000002 AB",
                                    "event_id=7 event_npt=2 private_data_byte=[0xAB]");
  // The event id and the field with the clock need 2 + 8 bytes.
  ExpectRefused<StreamEventDescriptor>("1A 02 0007", "descriptor_length(2) >= N(10)");
  ExpectWire<CompressedModuleDescriptor>("09 05 01 00010000", "compression_method=1 original_size=65536");
  ExpectWire<CachingPriorityDescriptor>("71 02 23 45", "priority_value=0x23 transparency_level=0x45");
  ExpectWire<ContentTypeDescriptor>("72 02 4142", "content_type_data=[0x41,0x42]");
}

TEST(Dsmcc, Sections) {
  // One message of each sort: a data block and a cancel, which is a control message. The refusals
  // below swap them between the two section classes.
  const Bytes block = DownloadMessage(0x1003, Hex("0003 7D FF 0005 AABB"));
  const Bytes cancel = DownloadMessage(0x1005, Hex("0000000A 0003 0005 02 FF 0001 AB"));
  ExpectWire<DsmccSectionContainingMpeData>(LongSection({.table_id = 0x3A}, Hex("AABB")), "llcsnap=[0xAA,0xBB]");
  ExpectWire<UnSection>(MessageSection(0x3B, cancel), "table_id_extension=2");
  ExpectWire<DataSection>(MessageSection(0x3C, block), "table_id_extension=2");
  ExpectWire<DsmccSectionContainingStreamDescriptors>(LongSection({.table_id = 0x3D}, Hex("19 02 04 FF 19 02 05 FF")),
                                                      "descriptors.1.stream_mode=5");
  // The address is scattered and reversed: the extension 0x0605 holds its bytes 6 and 5, and the
  // payload starts with 4, 3, 2 and 1. The version field's place is taken by flags here, and its
  // lowest bit is LLC_SNAP_flag, so version 1 sets it.
  ExpectWire<DatagramSection>(LongSection({.table_id = 0x3E, .extension = 0x0605, .version = 1}, Hex("04030201 AABB")),
                              "MAC_address_6=6 MAC_address_1=1 LLC_SNAP_flag=1 datagram_data=[0xAA,0xBB]");

  ExpectRefused<UnSection>(MessageSection(0x3B, block), "!is_download_data_message(false) == true");
  ExpectRefused<DataSection>(MessageSection(0x3C, cancel), "is_download_data_message(false) == true");
  // The message carries transaction id 0x80000002, whose low 16 bits are 2.
  ExpectRefused<UnSection>(LongSection({.table_id = 0x3B, .extension = 3}, cancel),
                           "transaction_id_lsb16(2) == table_id_extension(3)");
  // Two bytes are too few for a message header, so no message is made and the pointer is null.
  ExpectRefused<UnSection>(MessageSection(0x3B, Hex("1103")), "(bool)message(false) == true");
  // The length counts 5 header bytes, the payload and 4 bytes of CRC. Four address bytes are
  // needed, so 13 is the least, and three give 12.
  ExpectRefused<DatagramSection>(LongSection({.table_id = 0x3E}, Hex("040302")), "section_length(12) >= N(13)");
  // 70 in place of B0 clears the section syntax bit, which asks for a form that is not supported
  // rather than bad data.
  ExpectRefused<DsmccSectionContainingMpeData>("3A 700A 0001 C1 00 00 AA 00000000", "", kNotImplemented);
  // 5 header bytes and the CRC make 9, so 8 leaves no room for a whole CRC.
  ExpectRefused<DsmccSectionContainingMpeData>("3A B008 0001 C1 00 00 000000", "section_length(8) >= N(9)");
  // Here 8 - 9 is reckoned unsigned and wraps to 2^64 - 1. The section is refused because this is
  // more than the 3 bytes that remain.
  ExpectRefused<DsmccSectionContainingStreamDescriptors>(
      "3D B008 0001 C1 00 00 000000", "bitstream_remaining_bytes(bs)(3) >= descriptors_len(18446744073709551615)");
  // Objects made from arguments, never read, must give the same bytes as those packed by hand,
  // lengths and CRC included.
  DsmccSectionContainingMpeData built(1, 1, 0, 0, 0, 1, Hex("AABB"));
  EXPECT_EQ(test::Written(built), LongSection({.table_id = 0x3A}, Hex("AABB")));
  // The address is given in its natural order, 1 to 6; writing splits and reverses it.
  DatagramSection datagram(1, 1, 0, 0, 0, {1, 2, 3, 4, 5, 6}, 0, 0, 1, Hex("AABB"));
  EXPECT_EQ(test::Written(datagram),
            LongSection({.table_id = 0x3E, .extension = 0x0605, .version = 1}, Hex("04030201 AABB")));
  // A section without a message cannot be measured.
  UnSection empty;
  EXPECT_EQ(test::MeasureResult(empty), kBadData);
}

TEST(Dsmcc, JsonMayHoldTheMessageInTheSectionsOwnObject) {
  DataSection section;
  // There is no "message" member: the message's fields stand beside those of the section. The id
  // 4099 is 0x1003, a data block.
  ASSERT_EQ(from_string(section, R"({"dsmcc_type": 3, "message_id": 4099, "block_data": [1, 2]})"), kOk);
  test::ExpectFields(*section.message, "block_data=[1,2]");
  // The id 1 is that of no message a data section can hold.
  EXPECT_EQ(from_string(section, R"({"dsmcc_type": 3, "message_id": 1})"), kBadData);
}

TEST(Dsmcc, Messages) {
  // The length 0x1D (29) counts the 2 bytes of the count and the two entries of 16 and 11 bytes,
  // but not itself. The first entry has one sub-descriptor with three bytes, the second has none.
  const Bytes compatibility = Hex("001D 0002  01 0E 01 00015A 0002 0003 01 07 03 AABBCC  02 09 01 00015A 0004 0005 00");
  ExpectWire<CompatibilityDescriptor>(compatibility, "compatibility_descriptor.descriptors.1.version=5");
  ExpectWire<DownloadServerInitiate>(
      DownloadMessage(0x1006, Join({Bytes(20, 0xFF), compatibility, Hex("0001 AB")})),
      "server_id.#=20 compatibility_descriptor.descriptors.0.sub_descriptors.0.additional_information.#=3 "
      "compatibility_descriptor.descriptors.1.model=4 private_data=[0xAB]");
  // The compatibility part is just a length of 0. Module 1 has one byte of info and module 2 none,
  // and the last 0000 is the length of the private data.
  ExpectWire<DownloadInfoIndication>(
      DownloadMessage(
          0x1002,
          Hex("0000000A 0FE2 01 02 00000003 00000004 0000 0002 0001 00000085 7D 01 AB  0002 00000086 7E 00  0000")),
      "block_size=4066 tc_download_scenario=4 modules.0.module_info=[0xAB] modules.1.module_size=0x86");
  // The adaptation is a type, a reserved byte, a 16-bit system id and a 16-bit length with its
  // bytes.
  const Bytes block = Hex("0003 7D FF 0005 AABB"), access = Hex("01 FF 0B00 0002 0102");
  ExpectWire<DownloadDataBlock>(DownloadMessage(0x1003, block, access),
                                "adaptation_header.conditional_access_data=[1,2] block_data=[0xAA,0xBB]");
  // The spare FF lies within the adaptation's length but belongs to no field. It is skipped so
  // that the body starts in the right place, and it is not written back, so the rewritten message
  // is a byte shorter.
  ExpectWire<DownloadDataBlock>(DownloadMessage(0x1003, block, Join({access, {0xFF}})), "block_number=5",
                                {.rewritten = DownloadMessage(0x1003, block, access)});
  // An adaptation of type 2 keeps its payload as plain bytes. Type 3, below, is refused as
  // unknown.
  ExpectWire<DownloadCancel>(
      DownloadMessage(0x1005, Hex("0000000A 0003 0005 02 FF 0000"), Join({Hex("02 FF"), test::RandomBytes(20)})),
      "adaptation_header.byte.#=20 download_cancel_reason=2");
  ExpectRefused<DownloadDataBlock>(DownloadMessage(0x1003, block, Hex("03 FF")), "", kUnknownTag);
  // Module, version, reserved byte and block number take 6 bytes before any data.
  ExpectRefused<DownloadDataBlock>(DownloadMessage(0x1003, Hex("0003")),
                                   "message_length(2) >= adaptation_length + 6(6)");
  ExpectRefused<DownloadCancel>(DownloadMessage(0x1003, block), "message_id(4099) == MESSAGE_ID_download_cancel(4101)");

  ExpectWire<DsmccPrivateMessage>(DownloadMessage(0x1004, Hex("AABB")),
                                  "message_name='Unknown' private_data=[0xAA,0xBB]");
  // The private message class also takes an id that has a class of its own. Messages of different
  // classes are not equal, even when read from the same bytes.
  const auto raw = ReadAs<DsmccPrivateMessage>(DownloadMessage(0x1003, block));
  EXPECT_FALSE(ReadAs<DownloadDataBlock>(DownloadMessage(0x1003, block)).Equals(raw));

  test::ReportLog log;
  const Bytes two = Join({DownloadMessage(0x1004, block), DownloadMessage(0x1003, block)});
  BitstreamContext context = log.Attach(ReadContext(two));
  // The id 0x1004 gives no message here, yet the reader must move past the whole of it: the next
  // call on the same context then finds the second message at its start.
  EXPECT_FALSE(ReadDsmccMessage(context));
  EXPECT_TRUE(ReadDsmccMessage(context));
  EXPECT_EQ(log.reports, (std::vector<std::string>{"7:3:80000005", "7:3:0"}));
}

// TR 101 202, 4.7.3.2: every count and length of a reference is set by Measure from what it holds.
TEST(Dsmcc, ReferenceMeasureSetsItsLengths) {
  auto location = std::make_shared<BiopObjectLocation>();
  location->objectKey_data = {1, 2, 3, 4};
  auto binder = std::make_shared<DsmConnBinder>();
  // Sets just the length of the selector, 10 bytes, which the binder's expected length of 18
  // includes: 1 for the count, 7 for the tap's fixed fields and 10.
  binder->taps.emplace_back().selector_length = DsmTap::kDeliverySelectorLength;
  auto profile = std::make_shared<BiopProfile>();
  profile->lite_components = {location, binder};
  IopIor ior;
  ior.type_id = test::WithZero("dir");
  ior.taggedProfiles = {profile};

  BitstreamContext context;
  ASSERT_EQ(ior.Measure(context), kOk);
  // The type takes 4 + 4 bytes, the count of profiles 4, the profile's tag and length 8, and its
  // data 43. Those 43 are 2 bytes of order and count, then two components of 5 + 13 and 5 + 18.
  EXPECT_EQ(context.size, 63u);
  EXPECT_EQ(ior.type_id_length, 4u);
  EXPECT_EQ(ior.taggedProfiles_count, 1u);
  EXPECT_EQ(profile->profile_data_length, 43u);
  EXPECT_EQ(profile->lite_component_count, 2);
  // Carousel id 4, module 2, version 2, key length 1 and the key's 4 bytes.
  EXPECT_EQ(location->component_data_length, 13);
  EXPECT_EQ(location->objectKey_length, 4);
  EXPECT_EQ(binder->component_data_length, 18);
  EXPECT_EQ(binder->taps_count, 1);

  // A key too long for its count fails, and the profile's length is still set from what it holds.
  location->objectKey_data.resize(256);
  // Cleared so that the value found afterwards must come from the failing Measure. The key's
  // length field has 8 bits, and 256 needs nine.
  profile->profile_data_length = 0;
  EXPECT_EQ(test::MeasureResult(*profile), kBadData);
  EXPECT_NE(profile->profile_data_length, 0u);

  // Printing a reference whose counts disagree with its lists shows the lists as held and changes nothing.
  binder->taps_count = 3;
  profile->lite_component_count = 5;
  const IopIor before = ior;
  const std::string text = to_string(&ior, VisitMode::kText);
  EXPECT_EQ(ior, before);
  // The frame's fields stand under the element's name, the class's own one step further in.
  for (const char* lines :
       {"BIOP\n    profileId_tag", "profile_data_byte_order = 0x0 (0)\n        lite_component_count",
        "object_location\n            componentId_tag", "moduleId = 0x0 (0)\n                version_major"}) {
    EXPECT_NE(text.find(lines), std::string::npos) << lines << " in\n" << text;
  }
}

TEST(Dsmcc, References) {
  // A plain tap keeps its selector as bytes. The next class expects the 10-byte form of type,
  // transaction and timeout.
  ExpectWire<Tap>("0001 0017 000A 01 AB", "id=1 use=0x17 assocTag=10 selector=[0xAB]");
  ExpectWire<DsmTap>("0001 0016 000A 0A 0001 00000002 00000003", "selector_type=1 transaction_id=2 timeout=3");
  ExpectWire<BiopObjectLocation>("49534F50 0A 0000000A 0003 01 00 01 07",
                                 "lite_component_name='object_location' carouselId=10 version_major=1");
  // With use 0x17 and no selector the tap has no timeout, so the field is absent rather than 0.
  ExpectWire<DsmConnBinder>("49534F40 08 01 0001 0017 000A 00", "lite_component_name='conn_binder' taps.0.timeout=-");
  ExpectWire<BiopProfile>("49534F06 00000008 00 01 49534F40 01 00", "tagged_profile_name='BIOP' lite_components.#=1");
  const Bytes ior = test::Ior(3, 7);
  // The timeout is the 0x03938700 that Ior writes.
  ExpectWire<IopIor>(
      ior, "taggedProfiles.0.lite_components.0.moduleId=3 taggedProfiles.0.lite_components.1.taps.0.timeout=60000000");
  // The two taps show both forms of selector in one list, so the reading is chosen for each tap
  // and not for the list.
  ExpectWire<ServiceGatewayInfo>(
      Join({ior, Hex("02 0001 0016 000A 0A 0001 00000002 00000003  0002 0017 000B 01 AB  00 0000")}),
      "downloadTaps.0.transaction_id=2 downloadTaps.1.selector=[0xAB]");
  ExpectRefused<ServiceGatewayInfo>(Join({ior, Hex("00 01 0000")}), "serviceContextList_count(1) == 0(0)");
  // Three 32-bit times, one tap, then 4 bytes of descriptors behind their length.
  ExpectWire<HbbtvBiopModuleInfo>("00000001 00000002 00000003 01 0000 0017 000A 01 AB 04 71022345",
                                  "minBlockTime=3 taps.0.selector=[0xAB] descriptors.0.priority_value=0x23");

  // A Lite Options profile comes before ours.
  const Bytes behind = Join({Hex("00000000 00000002 49534F05 00000002 0000"), Bytes(ior.begin() + 12, ior.end())});
  // The first 12 bytes of `ior` are the type's length, the type and the count, so what is joined
  // on starts at the profile's tag. The count says 2, but the other profile is dropped on reading
  // and one is left.
  test::ExpectFields(ReadAs<IopIor>(behind),
                     "taggedProfiles.#=1 taggedProfiles.0.lite_components.0.objectKey_data=[7]");
  // The huge number is in turn the type's length, the count of profiles and a profile's length.
  // None may be believed before the bytes are there: each must end in kNotEnoughData.
  for (const char* huge : {"FFFFFFFF 00", "00000000 FFFFFFFF 49534F06", "00000000 00000001 49534F06 FFFFFFFF 00"}) {
    ExpectRefused<IopIor>(huge, "", kNotEnoughData);
  }
  // The byte order is 1 here, while only 0 is read.
  ExpectRefused<BiopProfile>("49534F06 00000002 01 00", "", kNotImplemented);
}

TEST(Dsmcc, Objects) {
  // A size of 2 in 64 bits with a descriptor behind it, and two service contexts, of which the
  // second is empty.
  const Bytes sized = Hex("0000000000000002 72 02 4142"), contexts = Hex("02 00000001 0001 AB 00000002 0000");
  ExpectWire<HbbtvBiopFileMessage>(
      BiopObject("fil", 7, sized, Hex("00000002 CDEF"), contexts),
      "objectKey_data=[7] DSMFileContentSize=2 descriptors.#=1 serviceContextList.1.context_id=2 content=[0xCD,0xEF]");
  // The kind in a binding decides how its info is read: for "fil" it starts with the 64-bit size,
  // for "dir" it is descriptors from the first byte on.
  ExpectWire<HbbtvBiopDirectoryMessage>(
      test::DirectoryObject("srg", 1,
                            {test::Binding("a", "fil", 1, 7, sized), test::Binding("b", "dir", 1, 8, Hex("71022345"))}),
      "biop_message_name='service_gateway_message' bindings.0.DSMFileContentSize=2 bindings.1.DSMFileContentSize=- "
      "bindings.1.descriptors.0.priority_value=0x23");
  // The stream's own info takes 13 bytes because of the one-letter description. The last 5 bytes
  // are a list with one event name.
  const Bytes info = Hex("01 41 0000003C 00000001 01 01 00  0001 02 6100"), taps = Hex("01 0000 0018 000B 00");
  // A plain stream keeps those 5 bytes as they are.
  ExpectWire<HbbtvBiopStreamMessage>(BiopObject("str", 2, info, taps),
                                     "duration_aSeconds=60 objectInfo_data.#=5 taps.0.assocTag=11");
  // The 02 before the event ids counts ids, not bytes.
  ExpectWire<HbbtvBiopStreamEventMessage>(BiopObject("ste", 2, info, Join({taps, Hex("02 0001 0002")}), contexts),
                                          "taps.#=1 eventIds=[1,2]");
  ExpectWire<BiopName>("01 02 6100 04 66696C00", "nameComponents.0.id_data=[0x61,0] nameComponents.0.kind_length=4");
  ExpectWire<DsmStreamInfoT>("01 41 0000003C 00000002 03 04 05", "duration_aMicroSeconds=2 audio=3 video=4 data=5");
  ExpectWire<DsmEventListT>("0002 02 6100 01 00", "eventNames.0.event_name=[0x61,0] eventNames.#=2");

  // The content claims 3 bytes where its body has 2. The zero joined on behind the object would
  // make up the third if the object's end were not respected.
  ExpectRefused<HbbtvBiopFileMessage>(Join({BiopObject("fil", 7, sized, Hex("00000003 CDEF")), {0}}), "",
                                      kNotEnoughData);
  // The 64-bit size is read past the info's 3 bytes, which leaves 4 of the 12 bytes there. The
  // length of the descriptors is then 3 - 8, which wraps to 2^64 - 5 and is refused as more than
  // those 4.
  ExpectRefused<HbbtvBiopFileMessage>(
      BiopObject("fil", 7, Hex("000000"), Hex("00000000")),
      "bitstream_remaining_bytes(bs)(4) >= descriptor_loop_length(18446744073709551611)");
  ExpectRefused<HbbtvBiopFileMessage>(test::DirectoryObject("dir", 1, {}), "object_kind_is_valid(false) == true");
  // A directory's own info must be empty; its bindings carry theirs.
  ExpectRefused<HbbtvBiopDirectoryMessage>(BiopObject("dir", 1, Hex("0000"), Hex("0000")),
                                           "objectInfo_length(2) == 0(0)");

  auto directory =
      ReadAs<HbbtvBiopDirectoryMessage>(test::DirectoryObject("dir", 1, {test::Binding("a", "fil", 1, 7)}));
  // The binding was read with empty info. Adding a size and a descriptor makes it 12 bytes long,
  // and every length around it must grow when the object is written.
  directory.bindings[0].descriptors.push_back(std::make_shared<ContentTypeDescriptor>(Hex("4142")));
  directory.bindings[0].DSMFileContentSize = 2;
  EXPECT_EQ(test::Written(directory), test::DirectoryObject("dir", 1, {test::Binding("a", "fil", 1, 7, sized)}));
}

// 102, 105 and 108 spell "fil". In the second case the string, the negative number and the
// fraction are passed over and the kind is still whole; in the third the middle letter is lost
// that way. A string in place of the array gives no kind at all.
TEST(Dsmcc, JsonGivesTheObjectKindByTheUnsignedIntegersOfItsArray) {
  const struct {
    const char* kind;
    bool file;
  } kCases[] = {{"[102, 105, 108, 0]", true},
                {R"([102, 105, "l", 108, -1, 0, 2.5])", true},
                {R"([102, "i", 108, 0])", false},
                {R"("fil")", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    rapidjson::Document document;
    document.Parse((std::string(R"({"objectKind_data": )") + c.kind + "}").c_str());
    BitstreamContext context{
        .mode = VisitMode::kJsonRead, .json_value = &document, .json_allocator = &document.GetAllocator()};
    const std::shared_ptr<BiopMessage> message = ReadBiopMessage(context);
    // The cast of a null pointer is null too, so no message and a message of another kind both
    // count as not a file.
    EXPECT_EQ(dynamic_cast<const HbbtvBiopFileMessage*>(message.get()) != nullptr, c.file);
  }
}

TEST(Dsmcc, TextIndentsAStreamsInfoBelowItsMessage) {
  const auto stream = ReadAs<HbbtvBiopStreamMessage>(BiopObject("str", 2, Bytes(12), {0}));
  const std::string text = to_string(&stream, VisitMode::kText);
  // Counts the characters from the last line break before the name, so the difference of two is
  // the difference in their indentation: one step of 4.
  const auto indent = [&](const char* name) { return text.find(name) - text.rfind('\n', text.find(name)); };
  EXPECT_EQ(indent("aDescription_length"), indent("objectInfo_length") + 4) << text;
}

/// Expects each to be rewritten identically, also through JSON.
template <class T>
std::vector<T> ReadAll(const std::vector<Bytes>& wires) {
  std::vector<T> sections;
  for (const Bytes& wire : wires) {
    // A file may mix tables, so each caller picks out the sections of its own class by table id.
    if (wire[0] != T::kTag) continue;
    T copy;
    // Three things in one step: the section is read and kept, turned into JSON, and read back from
    // that into a fresh object. The next check needs both of them.
    EXPECT_EQ(from_string(copy, to_string(&sections.emplace_back(ReadAs<T>(wire)), VisitMode::kJsonWrite).c_str()),
              kOk);
    // Compared inside one condition, so that a failure prints the wire once, in hexadecimal.
    EXPECT_TRUE(test::Written(sections.back()) == wire && test::Written(copy) == wire) << test::ToHex(wire);
  }
  return sections;
}

std::vector<Bytes> CorpusSections(const std::string& name) {
  return test::SplitSections(test::ReadFile(test::CorpusPath("sections/dsmcc-" + name + ".bin")));
}

TEST(DsmccCorpus, SectionsShowTheValuesOfTheirXml) {
  SKIP_WITHOUT_CORPUS();
  // `at` throws if no section was found, which fails the test instead of reading past the end.
  test::ExpectFields(ReadAll<DsmccSectionContainingStreamDescriptors>(CorpusSections("descriptors")).at(0),
                     "descriptors.#=7 descriptors.1.npt_reference=0x198765432 descriptors.1.scale_numerator=10 "
                     "descriptors.2.stop_npt=0x12345ABCD descriptors.5.private_data_byte=[1,2,3]");

  const auto control = ReadAll<UnSection>(CorpusSections("messages"));
  // The cast to a reference throws if the message is of another class, so the order of messages in
  // the file is checked as well.
  const auto& initiate = dynamic_cast<DownloadServerInitiate&>(*control.at(0).message);
  // The message keeps its private data as bytes, so they are read here by a class of their own.
  ExpectWire<ServiceGatewayInfo>(initiate.private_data,
                                 "IOP_IOR.taggedProfiles.0.lite_components.0.carouselId=10 "
                                 "IOP_IOR.taggedProfiles.0.lite_components.1.taps.0.transaction_id=0x80000002");
  const auto& list = dynamic_cast<DownloadInfoIndication&>(*control.at(1).message);
  test::ExpectFields(list, "block_size=0xFE2 modules.#=3 modules.1.module_size=0x5C902");
  // The module's info is likewise kept as bytes in the list. Its original size, 756,113 bytes,
  // against the 379,138 listed shows a compressed module.
  ExpectWire<HbbtvBiopModuleInfo>(list.modules.at(1).module_info,
                                  "taps.0.use=0x17 descriptors.0.original_size=0xB8991");
  // The same file again, this time for its data sections.
  test::ExpectFields(*ReadAll<DataSection>(CorpusSections("messages")).at(0).message, "moduleId=3 module_version=0x7D");

  // Eleven of its fourteen descriptors have no class and are kept as their bytes.
  const auto other = ReadAll<UnSection>(CorpusSections("module-descriptors")).at(0).message;
  ExpectWire<HbbtvBiopModuleInfo>(dynamic_cast<DownloadInfoIndication&>(*other).modules.at(0).module_info,
                                  "descriptors.#=14 descriptors.0.descriptor_data=[0x66,0x6F,0x6F] "
                                  "descriptors.8.original_size=0x87654321 descriptors.12.transparency_level=0x45 "
                                  "descriptors.13.content_type_data.#=7");
}

TEST(DsmccCorpus, DatagramsHaveTsharksAddresses) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = test::CorpusPath("streams/mpe.ts");
  const auto sections = ReadAll<DatagramSection>(test::CarriedSections(test::ReadFile(path), 0x3E9));
  const auto records = test::Tshark(path, "dvb_data_mpe", {"dvb_data_mpe.dst_mac", "ip.len"});
  // The loop indexes both lists by the same number, so they must be equally long. The next check
  // keeps two empty lists from passing without a comparison.
  ASSERT_EQ(sections.size(), records.size());
  ASSERT_FALSE(sections.empty());
  for (size_t i = 0; i < sections.size(); ++i) {
    const DatagramSection& s = sections[i];
    // Puts the address back into its natural order, from the bytes that the section holds split
    // and reversed.
    EXPECT_EQ(
        Bytes({s.MAC_address_1, s.MAC_address_2, s.MAC_address_3, s.MAC_address_4, s.MAC_address_5, s.MAC_address_6}),
        Hex(records[i].Text("dvb_data_mpe.dst_mac")));
    // The datagram's length must match the total length in its IP header, so no byte of the
    // section's framing has been left in it.
    EXPECT_EQ(std::ssize(s.datagram_data), records[i].Number("ip.len"));
  }
}

}  // namespace
}  // namespace bitstream
