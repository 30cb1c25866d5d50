/*
 * Checks DVB descriptors one type at a time against hand-written bytes. ExpectWire takes a
 * descriptor in hex and the fields it should yield, with .rewritten where the bytes written back
 * differ from those read; ExpectRefused takes bytes that must fail, along with the text of the
 * failed check. In the hex, the first byte is the tag, the second the length of what follows, and
 * after tag 7F a further byte selects the extension. In the field lists, # is the number of
 * elements and - marks an absent field. Other tests take elements out of their loops, measure
 * contents that are too long and compare the text form.
 */
#include "bitstream/mpeg2s/dvb/component_descriptors.h"
#include "bitstream/mpeg2s/dvb/event_descriptors.h"
#include "bitstream/mpeg2s/dvb/linkage_descriptor.h"
#include "bitstream/mpeg2s/dvb/multiplex_descriptors.h"
#include "bitstream/mpeg2s/dvb/naming_descriptors.h"
#include "bitstream/mpeg2s/dvb/reference_descriptors.h"
#include "bitstream/mpeg2s/dvb/region_descriptors.h"
#include "bitstream/mpeg2s/dvb/service_descriptors.h"
#include "bitstream/mpeg2s/dvb/subtitle_descriptors.h"
#include "bitstream/mpeg2s/dvb/tv_anytime_descriptors.h"
#include "bitstream/support/wire_check.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;

TEST(SiDescriptors, Names) {
  // The selector 0x15 takes one of the three bytes and announces UTF-8, so C3A9 decodes to a
  // single letter.
  ExpectWire<NetworkNameDescriptor>("40 03 15C3A9", "network_name.character_table=0x15 network_name.text='é'");
  ExpectWire<BouquetNameDescriptor>("47 02 4142", "bouquet_name.text='AB'");
  ExpectWire<BouquetNameDescriptor>("47 00", "bouquet_name.character_table_name='Undefined'");
  // Each string has its own length byte: 01 50 is the provider and 02 5456 the name, so with the
  // type the body is 1 + 2 + 3 = 6 bytes.
  ExpectWire<ServiceDescriptor>("48 06 19 01 50 02 5456",
                                "service_type=0x19 service_provider_name.text='P' service_name.text='TV'");
  // The second name has length 0, so an entry may be as short as four bytes: 5 + 4 = 9.
  ExpectWire<MultilingualNetworkNameDescriptor>("5B 09 656E67 01 41 667261 00",
                                                "names.0.name_text.text='A' names.1.ISO_639_language_code=0x667261");
  ExpectWire<MultilingualBouquetNameDescriptor>("5C 09 656E67 01 41 667261 00", "names.#=2 names.0.name_length=1");
  // The second entry has an empty provider, 00, directly followed by the name 01 54; the entries
  // take 7 + 6 = 13 bytes.
  ExpectWire<MultilingualServiceNameDescriptor>(
      "5D 0D 656E67 01 50 01 53 667261 00 01 54",
      "names.0.service_provider_name_text.text='P' names.1.service_name_text.text='T'");
}

TEST(SiDescriptors, Services) {
  ExpectWire<ServiceListDescriptor>("41 06 0007 01 0108 19", "entries.1.service_id=0x108 entries.1.service_type=0x19");
  // 7F is a clear flag bit followed by seven reserved ones. The codes after it are three letters
  // each, FRA and DEU.
  ExpectWire<CountryAvailabilityDescriptor>("49 07 7F 465241 444555",
                                            "country_availability_flag=0 country_codes=[0x465241,0x444555]");
  ExpectWire<ServiceAvailabilityDescriptor>("72 05 FF 0001 0200", "availability_flag=1 cell_id=[1,0x200]");
  ExpectWire<CaIdentifierDescriptor>("53 04 0500 1802", "CA_system_id=[0x500,0x1802]");
  ExpectWire<ServiceIdentifierDescriptor>("71 02 6162", "textual_service_identifier_byte=[0x61,0x62]");
  // The lengths are bit fields: E2 ends in connection type 2, AA holds the lengths 1, 2 and 2
  // after a reserved bit, and C5 holds 4 and 5. That makes 3 + 1 + 2 + 2 + 4 + 5 = 17 bytes, so
  // the FF is surplus to the stated 18; it is dropped on writing and the length becomes 0x11.
  ExpectWire<TelephoneDescriptor>("57 12 E2 AA C5 01 0203 0405 06070809 0A0B0C0D0E FF",
                                  "foreign_availability=1 connection_type=2 country_prefix=[1] "
                                  "international_area_code=[2,3] operator_code=[4,5] national_area_code=[6,7,8,9] "
                                  "core_number=[10,11,12,13,14]",
                                  {.rewritten = "57 11 E2 AA C5 01 0203 0405 06070809 0A0B0C0D0E"});
  ExpectWire<ServiceMoveDescriptor>("60 06 0001 0002 0003",
                                    "new_original_network_id=1 new_transport_stream_id=2 new_service_id=3");
  ExpectWire<ServiceRelocatedDescriptor>("7F 07 0B 0001 0002 0003",
                                         "old_original_network_id=1 old_transport_stream_id=2 old_service_id=3");
}

TEST(SiDescriptors, Events) {
  ExpectWire<ShortEventDescriptor>("4D 09 656E67 03 616263 01 64",
                                   "ISO_639_language_code=0x656E67 name.text='abc' text.text='d'");
  // 12 packs descriptor number 1 and last number 2. The items take 5 bytes (02 6162 01 63) and 3
  // bytes (00 01 64), which is the length_of_items of 8; the text follows after them.
  ExpectWire<ExtendedEventDescriptor>(
      "4E 0F 12 646575 08 02 6162 01 63 00 01 64 01 65",
      "descriptor_number=1 last_descriptor_number=2 ISO_638_language_code=0x646575 length_of_items=8 "
      "items.0.item_description.text='ab' items.1.item_char.text='d' text.text='e'");
  ExpectWire<ContentDescriptor>("54 04 1000 23FF",
                                "content_nibbles.1.content_nibble_level_1=2 content_nibbles.1.content_nibble_level_2=3 "
                                "content_nibbles.1.user_byte=0xFF");
  ExpectWire<ParentalRatingDescriptor>("55 08 465241 08 444555 0D",
                                       "ratings.0.country_code=0x465241 ratings.1.rating=13");
  // The top four bits are reserved ones and the label is the other 20 bits. The refusal below
  // shows that reserved bits are compared on reading here: E in their place fails.
  ExpectWire<PdcDescriptor>("69 03 F12345", "programme_identification_label=0x12345");
  ExpectRefused<ExtendedEventDescriptor>("4E 06 32 646575 00 00", "descriptor_number(3) <= last_descriptor_number(2)");
  ExpectRefused<PdcDescriptor>("69 03 E12345", "reserved(14) == ones(15)");
}

TEST(SiDescriptors, TvAnytime) {
  ExpectWire<DefaultAuthorityDescriptor>("73 02 6162", "default_authority_byte=[0x61,0x62]");
  ExpectWire<RelatedContentDescriptor>("74 00", "descriptor_name='related_content_descriptor'");
  // The status is the low three bits of its byte: FC gives 4 and F9 gives 1.
  ExpectWire<TvaIdDescriptor>("75 06 0007 FC 0100 F9", "tva_loop.0.running_status=4 tva_loop.1.tva_id=0x100");
  // The low two bits of an entry's first byte are the location and decide what follows. 04 is type
  // 1, location 0, with a length and bytes; 0A is type 2, location 2, with nothing; C5 is type
  // 0x31, location 1, with a 16-bit reference. The entries take 4 + 1 + 3 = 8 bytes.
  ExpectWire<ContentIdentifierDescriptor>(
      "76 08 04 02 6162  0A  C5 1234",
      "crid_loop.0.crid_byte=[0x61,0x62] crid_loop.1.crid_type=2 crid_loop.1.crid_location=2 crid_loop.1.crid_ref=- "
      "crid_loop.2.crid_ref=0x1234 crid_loop.2.crid_length=-");
}

TEST(SiDescriptors, Linkage) {
  ExpectWire<LinkageDescriptor>(
      "4A 09 0001 0002 0003 20 AABB",
      "transport_stream_id=1 original_network_id=2 service_id=3 private_data_byte=[0xAA,0xBB]");
  // 3E is handover type 3 with origin 0, so both a network id and an initial service id follow.
  // What is left after them, AA, is private data.
  ExpectWire<LinkageDescriptor>(
      "4A 0D 0001 0002 0003 08 3E 0004 0005 AA",
      "mobile_handover_info.network_id=4 mobile_handover_info.initial_service_id=5 private_data_byte=[0xAA]");
  // 4F is handover type 4 with origin 1. Neither id follows, so the descriptor ends here at 8
  // bytes.
  ExpectWire<LinkageDescriptor>("4A 08 0001 0002 0003 08 4F",
                                "mobile_handover_info.hand_over_type=4 mobile_handover_info.origin_type=1");
  ExpectWire<LinkageDescriptor>("4A 0A 0001 0002 0003 0D 0004 BF",
                                "event_linkage_info.target_event_id=4 event_linkage_info.target_listed=1 "
                                "event_linkage_info.event_simulcast=0");
  // Three entries of 9 + 5 + 5 = 19 (0x13) bytes show how the flag byte picks the ids. 67 has
  // target id type 1 and both id flags, so three ids follow. 8F has type 3, which means a user
  // defined id alone, even though both flags are set. 09 has type 2 and the service flag, so a
  // service id follows. AA lies outside the loop length and is private data.
  ExpectWire<LinkageDescriptor>(
      "4A 1C 0001 0002 0003 1F 13  0004 67 0005 0006 0007  0008 8F 0009  000A 09 000B  AA",
      "extended_event_linkage_info.entries.0.event_simulcast=1 extended_event_linkage_info.entries.0.link_type=2 "
      "extended_event_linkage_info.entries.0.target_transport_stream_id=5 "
      "extended_event_linkage_info.entries.0.target_original_network_id=6 "
      "extended_event_linkage_info.entries.1.user_defined_id=9 "
      "extended_event_linkage_info.entries.2.target_service_id=11 private_data_byte=[0xAA]");
  // The seven fixed bytes and the event id make 9, but linkage type 0D needs one more for its
  // flags.
  ExpectRefused<LinkageDescriptor>("4A 09 0001 0002 0003 0D 0004", "descriptor_length(9) >= N(10)");
}

TEST(SiDescriptors, References) {
  ExpectWire<NvodReferenceDescriptor>(
      "4B 0C 0001 0002 0003 0004 0005 0006",
      "services.1.transport_stream_id=4 services.1.original_network_id=5 services.1.service_id=6");
  ExpectWire<TimeShiftedServiceDescriptor>("4C 02 0102", "reference_service_id=0x102");
  ExpectWire<TimeShiftedEventDescriptor>("4F 04 0001 0002", "reference_service_id=1 reference_event_id=2");
  // The byte before each cell's ids is its linkage, which decides what follows: 01 a bouquet id,
  // 04 three ids and an event id, 02 three ids, 05 nothing. C5C6 are elementary cell ids under two
  // reserved ones. After the byte 9A the cells take 8 + 12 + 10 + 4 bytes, 35 (0x23) in all.
  const char* mosaic =
      "51 23 9A  07F9 02 C5C6 01 0009  0BFA 00 04 0001 0002 0003 0004  0FFB 00 02 0005 0006 0007  13F8 00 05";
  ExpectWire<MosaicDescriptor>(
      mosaic,
      "mosaic_entry_point=1 number_of_horizontal_elementary_cells=1 number_of_vertical_elementary_cells=2 cells.#=4 "
      "cells.0.bouquet_id=9 cells.1.logical_cell_id=2 cells.1.logical_cell_presentation_info=2 "
      "cells.1.original_network_id=1 cells.1.transport_stream_id=2 cells.1.event_id=4 cells.2.service_id=7");
  const auto read = test::ReadAs<MosaicDescriptor>(mosaic);
  // The JSON shows the ids without their reserved bits: C5 and C6 become 5 and 6.
  EXPECT_NE(to_string(&read, VisitMode::kJsonWrite).find(R"("elementary cell ids":[5,6])"), std::string::npos);
  // A type sits in the high four bits and a reference type in the low three. 2B is type 2 with
  // reference 3, so three ids and a component tag follow; 18 and 3C have references 0 and 4 and
  // stand alone.
  ExpectWire<AnnouncementSupportDescriptor>(
      "6E 0C 0103 18 2B 0001 0002 0003 04 3C",
      "announcement_support_indicator=0x103 announcements.#=3 announcements.1.announcement_type=2 "
      "announcements.1.original_network_id=1 announcements.1.component_tag=4 announcements.2.reference_type=4");
}

TEST(SiDescriptors, Regions) {
  // Each entry is 13 bytes. The byte after the country holds the region in its top six bits and
  // the polarity in its lowest: 02 is region 0, polarity 0, and 0B is region 2, polarity 1.
  ExpectWire<LocalTimeOffsetDescriptor>(
      "58 1A 455350 02 0100 C079124500 0200  505254 0B 0130 C07A010000 0000",
      "time_offset.0.time_of_change=0xC079124500 time_offset.0.next_time_offset=0x200 "
      "time_offset.1.country_region_id=2 "
      "time_offset.1.local_time_offset_polarity=1 time_offset.1.local_time_offset=0x130");
  // The low two bits give the number of region levels and the next bit tells whether a country
  // code comes first: F8 has no levels, FA has two, and FF has a country and all three.
  ExpectWire<TargetRegionDescriptor>(
      "7F 12 09 474252  F8  F9 01  FA 02 03  FF 49524C 04 05 0006",
      "country_code=0x474252 regions.0.primary_region_code=- regions.1.primary_region_code=1 "
      "regions.2.secondary_region_code=3 regions.3.country_code=0x49524C regions.3.tertiary_region_code=6");
  // The top two bits are the depth and the low six the name's length. Unlike in the descriptor
  // above, a primary code follows even at depth 0: 00 01 is an empty name for region 1, while C2
  // is depth 3 with two letters.
  ExpectWire<TargetRegionNameDescriptor>(
      "7F 14 0A 474252 656E67  00 01  81 41 02 03  C2 4243 04 05 0006",
      "ISO_639_language_code=0x656E67 regions.0.primary_region_code=1 regions.1.secondary_region_code=3 "
      "regions.2.name.text='BC' regions.2.tertiary_region_code=6");
}

// Each loop element reads and shows alone as its descriptor's loop does: the record, its JSON and its heading.
TEST(SiDescriptors, ElementsReadAndShowAlone) {
  using test::ExpectShownAlone;
  using test::ReadAs;
  using test::ReadElement;
  // `owner` holds the element at `pointer`, whose bytes are `bytes`.
  const auto alone = [](const auto& owner, const char* pointer, const auto& in_loop, const test::Wire& bytes, auto read,
                        auto visit, const char* item) {
    using Element = std::remove_cvref_t<decltype(in_loop)>;
    // The element is read from its own bytes with nothing around it, so a reader that leaned on
    // the rest of the loop would give something other than in_loop.
    Element element = ReadElement<Element>(bytes, read);
    EXPECT_TRUE(element == in_loop) << pointer;
    ExpectShownAlone(owner, pointer, item, [&](BitstreamContext& context) { return visit(context, element); });
  };

  const auto names = ReadAs<MultilingualServiceNameDescriptor>("5D 09 656E67 02 4142 02 4344");
  alone(names, "/names/0", names.names[0], "656E67 02 4142 02 4344", MultilingualServiceNameDescriptor::ReadName,
        MultilingualServiceNameDescriptor::VisitName, "name");
  // CC has target id type 3, so ABCD is a user defined id and the loop is one entry of five bytes.
  const auto linkage = ReadAs<LinkageDescriptor>("4A 0D 0001 0002 0003 0E 05 1234 CC ABCD");
  alone(linkage, "/extended_event_linkage_info/entries/0", linkage.extended_event_linkage_info.entries[0],
        "1234 CC ABCD", LinkageDescriptor::ReadEntry, LinkageDescriptor::VisitEntry, "entry");
  const auto mosaic = ReadAs<MosaicDescriptor>("51 09 9B 17FA 02 C1C2 01 0042");
  alone(mosaic, "/cells/0", mosaic.cells[0], "17FA 02 C1C2 01 0042", MosaicDescriptor::ReadCell,
        MosaicDescriptor::VisitCell, "cell");
  const auto vbi = ReadAs<VbiDataDescriptor>("45 04 03 02 E7 C8");
  alone(vbi, "/data_services/0", vbi.data_services[0], "03 02 E7 C8", VbiDataDescriptor::ReadDataService,
        VbiDataDescriptor::VisitDataService, "data_service");
  const auto region_names = ReadAs<TargetRegionNameDescriptor>("7F 0C 0A 444555 656E67 43 414243 07");
  alone(region_names, "/regions/0", region_names.regions[0], "43 414243 07", TargetRegionNameDescriptor::ReadRegion,
        TargetRegionNameDescriptor::VisitRegion, "region");
  const auto depths = ReadAs<VideoDepthRangeDescriptor>("7F 06 10 00 03 123456");
  // A depth range is shown without an item heading, hence the null name.
  alone(depths, "/ranges/0", depths.ranges[0], "00 03 123456", VideoDepthRangeDescriptor::ReadRange,
        VideoDepthRangeDescriptor::VisitRange, nullptr);

  // Announcements are compared with the loop's element only; their display is not tested alone.
  const auto announcements = ReadAs<AnnouncementSupportDescriptor>("6E 0A 0003 19 0001 0002 0003 04");
  EXPECT_EQ(ReadElement<AnnouncementSupportDescriptor::Announcement>("19 0001 0002 0003 04",
                                                                     AnnouncementSupportDescriptor::ReadAnnouncement),
            announcements.announcements[0]);
  // The elements that only show alone.
  auto network = ReadAs<MultilingualNetworkNameDescriptor>("5B 08 656E67 04 41424344");
  ExpectShownAlone(network, "/names/0", "name", [&](BitstreamContext& context) {
    return MultilingualNetworkNameDescriptor::VisitName(context, network.names[0]);
  });
  auto regions = ReadAs<TargetRegionDescriptor>("7F 0A 09 444555 FE 474252 01 02");
  ExpectShownAlone(regions, "/regions/0", "region", [&](BitstreamContext& context) {
    return TargetRegionDescriptor::VisitRegion(context, regions.regions[0]);
  });
}

TEST(SiDescriptors, Multiplex) {
  ExpectWire<TransportStreamDescriptor>("67 03 445642", "byte=[0x44,0x56,0x42]");
  // Two reserved ones precede each value: E00001 is 0x200001 in 22 bits, and E003 is 0x2003 in 14
  // bits.
  ExpectWire<PartialTransportStreamDescriptor>(
      "63 08 E00001 C00002 E003",
      "peak_rate=0x200001 minimum_overall_smoothing_rate=2 maximum_overall_smoothing_buffer=0x2003");
  ExpectWire<PrivateDataSpecifierDescriptor>("5F 04 00000028", "private_data_specifier=0x28");
}

TEST(SiDescriptors, AListMayBeEmptyButNotShorterThanOneEntry) {
  ExpectWire<CaIdentifierDescriptor>("53 00", "CA_system_id=[]");
  ExpectWire<ContentDescriptor>("54 00", "content_nibbles=[]");
  ExpectWire<ParentalRatingDescriptor>("55 00", "ratings=[]");
  ExpectWire<LocalTimeOffsetDescriptor>("58 00", "time_offset=[]");
  // These bodies hold bytes but not one whole entry, which is refused, while the empty bodies
  // above are accepted.
  ExpectRefused<CaIdentifierDescriptor>("53 01 05", "descriptor_length(1) >= ((16) / 8)(2)");
  ExpectRefused<ContentDescriptor>("54 01 10", "descriptor_length(1) >= content_nibble_size(2)");
  ExpectRefused<ParentalRatingDescriptor>("55 03 465241", "descriptor_length(3) >= entry_size(4)");
  ExpectRefused<LocalTimeOffsetDescriptor>("58 0C 455350 02 0100 C079124500 02",
                                           "descriptor_length(12) >= entry_size(13)");
  // After one whole entry a remainder is tolerated: 23 is skipped and the length is written as 2.
  ExpectWire<ContentDescriptor>("54 03 1000 23", "content_nibbles.#=1", {.rewritten = "54 02 1000"});
}

TEST(SiDescriptors, AnEntryMayNotPassItsLoop) {
  // The item 01 61 01 62 needs 4 bytes. The descriptor holds them, but length_of_items allows 3,
  // so the inner limit is the one that counts.
  ExpectRefused<ExtendedEventDescriptor>("4E 0A 00 646575 03 01 61 01 62 00", "length_of_items(3) >= N(4)");
  // The service flag in 01 makes the entry five bytes, one more than the loop length.
  ExpectRefused<LinkageDescriptor>("4A 0D 0001 0002 0003 0E 04 0004 01 0005", "loop_length(4) >= N(5)");
}

TEST(SiDescriptors, ContentTooLongForANarrowLengthFailsMeasure) {
  TelephoneDescriptor telephone;
  // The length of the country prefix has two bits, so four digits are one too many.
  telephone.country_prefix = test::Ascii("0044");
  EXPECT_EQ(test::MeasureResult(telephone), kBadData);

  TargetRegionNameDescriptor names;
  // The name's length has six bits, so 63 characters is the most it can state.
  names.regions.emplace_back().name.assign(64, 'a');
  EXPECT_EQ(test::MeasureResult(names), kBadData);
}

TEST(SiDescriptors, TextOfAnItem) {
  const auto event = test::ReadAs<ExtendedEventDescriptor>("4E 0B 01 646575 05 02 6162 01 63 00");
  const std::string text = to_string(&event, VisitMode::kText);
  // The search includes the indent and the newline so that it finds the item heading and not a
  // field whose name starts with item. The empty text at the end still prints its dvb_text
  // heading.
  EXPECT_EQ(text.substr(text.find("    item\n")), R"(    item
        item_description_length = 0x2 (2)
        dvb_text
            item_description = 0x61 (97)
            item_description = 0x62 (98)
        item_length = 0x1 (1)
        dvb_text
            item_char = 0x63 (99)
    text_length = 0x0 (0)
    dvb_text)");
}

}  // namespace
}  // namespace bitstream
