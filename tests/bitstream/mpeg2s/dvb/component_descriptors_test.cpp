// The descriptors of EN 300 468 for audio, subtitles and other components, against bytes packed from its tables.
#include "bitstream/mpeg2s/dvb/component_descriptors.h"

#include <rapidjson/document.h>

#include "bitstream/common/render.h"
#include "bitstream/mpeg2s/dvb/audio_descriptors.h"
#include "bitstream/mpeg2s/dvb/dts_descriptors.h"
#include "bitstream/mpeg2s/dvb/presentation_descriptors.h"
#include "bitstream/mpeg2s/dvb/subtitle_descriptors.h"
#include "bitstream/mpeg2s/dvb/transmission_descriptors.h"
#include "bitstream/support/wire_check.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;
using test::ReadAs;

/// `body` starts with the extension tag.
test::Bytes Extension(const char* body) { return test::Descriptor(0x7F, Hex(body)); }

TEST(DvbComponents, Audio) {
  // The high four bits of F0 each bring in one byte, in the order AC3_type, bsid, mainid, asvc.
  // What the length leaves after them, here AB, is additional_info.
  ExpectWire<Ac3Descriptor>("6A 06 F0 42 08 01 02 AB", "AC3_type=0x42 bsid=8 mainid=1 asvc=2 additional_info=[0xAB]");
  // 40 sets only the second flag, so 06 is bsid, not AC3_type. A dash in the expected text stands
  // for a field that is absent.
  ExpectWire<Ac3Descriptor>("6A 02 40 06", "bsid=6 AC3_type=-");
  // Four flags need 1 + 4 = 5 bytes, one more than the declared 4.
  ExpectRefused<Ac3Descriptor>("6A 04 F0 42 08 01 02", "descriptor_length(4) >= N(5)");
  // F7 is 1111 0111: four flags for the AC-3 style fields, mixinfoexists at 0, then three
  // substream flags. That makes 1 + 4 + 3 = 8 bytes, and the ninth is AB.
  ExpectWire<EnhancedAc3Descriptor>("7A 09 F7 C4 10 01 02 03 04 05 AB", "component_type=0xC4 asvc=2 substream3=5");
  // 0A is 0000 1010, so mixinfoexists is 1 but brings in no byte of its own, and 07 belongs to
  // substream2.
  ExpectWire<EnhancedAc3Descriptor>("7A 02 0A 07", "mixinfoexists=1 substream2=7 additional_info_byte=[]");
  ExpectWire<AacDescriptor>("7C 01 58", "profile_and_level=0x58 AAC_type_flag=-");
  ExpectWire<AacDescriptor>("7C 04 58 C0 03 AB", "SAOC_DE_flag=1 AAC_type=3 additional_info_byte=[0xAB]");
  // The value A0 is refused only as an AAC_type. With the type flag clear the same byte is
  // accepted as additional info, as OptionalPartsLeftOut shows.
  ExpectRefused<AacDescriptor>("7C 03 58 80 A0", "AAC_type(160) != 0xA0(160)");
  // The first C0 announces both the config byte and the TOC. The second C0 is the config byte, 1
  // 10 00000, whose two bits after the first give channel mode 2.
  ExpectWire<Ac4Descriptor>(Extension("15 C0 C0 02 0102 AB"), "ac4_channel_mode=2 ac4_dsi_byte=[1,2]");
  ExpectRefused<Ac4Descriptor>("7F 02 15 80 C0", "descriptor_length(2) >= N(3)");
  ExpectWire<SupplementaryAudioDescriptor>(Extension("06 85 656E67 AB"),
                                           "editorial_classification=1 ISO_639_language_code=0x656E67");
  // 10 holds the count in its top five bits, 00010, so two preselections follow. In the first, 0A
  // splits into id 1 and rendering indication 2, and the low four bits of AF bring in language,
  // message id, aux components and future extension. 40 is a count of 2 in three bits, and E1 a
  // length of 1 in the low five. The second has no flags set and ends after two bytes.
  ExpectWire<AudioPreselectionDescriptor>(Extension("19 10  0A AF 656E67 07 40 0102 E1 AB  10 00"),
                                          "preselections.0.audio_rendering_indication=2 preselections.0.message_id=7 "
                                          "preselections.0.component_tag=[1,2] preselections.1.preselection_id=2 "
                                          "preselections.0.future_extension_byte=[0xAB]");
}

TEST(DvbComponents, Dts) {
  // The fields cross byte borders: 4 bits 1101 are 13, the next 6 are 15, the next 7 are 15, and
  // fsize takes the low 7 bits of 87 and the high 7 of FE, giving 1023. The last bit of FE and
  // 01001 from 4C make surround mode 9.
  ExpectWire<DtsDescriptor>("7B 06 D3C787FE4C AB",
                            "sample_rate_code=13 bit_rate_code=15 nblks=15 fsize=1023 surround_mode=9 lfe_flag=1");
  ExpectRefused<DtsDescriptor>("7B 04 D3C787FE4C", "descriptor_length(4) >= N(5)");
  ExpectWire<DtsNeuralDescriptor>("7F 03 0F 05 AB", "config_id=5 additional_info_byte=[0xAB]");
  // 06 ends in the two bits 10, frame duration 2. 6D is 011 01 101, so DTS_reserved is 1 and
  // stream_index is 5.
  ExpectWire<DtsUhdDescriptor>("7F 04 21 06 6D AB", "frame_duration_code=2 DTS_reserved=1 stream_index=5");
  // A7 is 101 00 111: the core and substream 1 are present, substream 0 is not. num_assets is
  // stored as the count minus one, so 28, or 001 01000, means two assets with 8 channels. The
  // first asset, 17 8013, sets all four flags, so its 13-bit rate is the scaled one, 4, and a
  // component type and a language follow. Its 7 bytes, the 3 of the second asset and 2 of header
  // make the length 0C.
  ExpectWire<DtsHdDescriptor>(Extension("0E A7  05 06 E7 08 0603  0C 28 6B 17 8013 44 656E67 18 0023  AB"),
                              "substream_info_core.channel_count=6 substream_info_core.asset_info.0.bit_rate=384 "
                              "substream_info_1.asset_info.#=2 substream_info_1.asset_info.0.bit_rate_scaled=4 "
                              "substream_info_1.asset_info.0.component_type=0x44 substream_info_0=-");
  // The substream declares 6 bytes but its one asset ends after 5. The reader must go on from the
  // declared end, or 00 would become additional info beside AB. Writing derives the length again,
  // so the spare byte is dropped.
  ExpectWire<DtsHdDescriptor>(Extension("0E 87 06 06 E7 08 0603 00 AB"), "additional_info_byte=[0xAB]",
                              {.rewritten = Extension("0E 87 05 06 E7 08 0603 AB")});
  ExpectRefused<DtsHdDescriptor>(Extension("0E 87 04 06 E7 08 0603"), "substream_length(4) >= N(5)");

  // Neither substream_length nor num_assets is set here. Both come from the asset list: 2 + 3 + 3
  // = 8 bytes, and two assets stored as 1 in the top three bits of 20.
  DtsHdDescriptor built;
  built.substream_core_flag = 1;
  built.substream_info_core.asset_info = {{1, 0, 0, 0, 0, 384, 0, 0}, {2, 0, 1, 0, 0, 4, 0, 0}};
  EXPECT_EQ(test::Written(built), Extension("0E 87 08 20 03 08 0603 12 0013"));
}

TEST(DvbComponents, ADtsHdSubstreamRecordRunsAlone) {
  // num_assets starts out at 5, which does not fit a list of one asset, so that the measuring step
  // has something to correct.
  DtsHdDescriptor::SubstreamInfo info{.num_assets = 5,
                                      .channel_count = 6,
                                      .lfe_flag = 1,
                                      .sampling_frequency = 12,
                                      .sample_resolution = 1,
                                      .asset_info = {{1, 0, 0, 0, 0, 384, 0, 0}}};
  BitstreamContext counter;
  ASSERT_EQ(DtsHdDescriptor::MeasureSubstreamInfo(counter, info), kOk);
  // Measuring also updates the record: the size is 6 with the length byte, substream_length is 5
  // without it, and num_assets becomes 0 for one asset.
  EXPECT_EQ(std::tuple(counter.size, info.substream_length, info.num_assets), std::tuple(6u, 5, 0));

  const Bytes wire = Hex("05 06 E7 08 0603");
  // The buffer is exactly as long as the expected record, so the writer has no spare room.
  Bytes bytes(wire.size());
  BitstreamContext writer = WriteContext(bytes);
  ASSERT_EQ(DtsHdDescriptor::WriteSubstreamInfo(writer, info), kOk);
  EXPECT_EQ(bytes, wire);

  DtsHdDescriptor::SubstreamInfo read;
  BitstreamContext reader = ReadContext(wire);
  ASSERT_EQ(DtsHdDescriptor::ReadSubstreamInfo(reader, read), kOk);
  // This equality relies on info now holding the derived length and count, since the reader takes
  // both from the wire.
  EXPECT_EQ(read, info);
  rapidjson::Document json(rapidjson::kObjectType);
  BitstreamContext printer{.mode = VisitMode::kJsonWrite, .json_value = &json, .json_allocator = &json.GetAllocator()};
  EXPECT_EQ(DtsHdDescriptor::VisitSubstreamInfo(printer, read), kOk);
  // Only what the flags select is printed: with all asset flags at 0 there is a bit_rate, but no
  // scaled rate, component type or language. The reserved bits set in E7 and 03 do not appear.
  EXPECT_EQ(JsonToString(json),
            R"({"substream_length":5,"num_assets":0,"channel_count":6,"lfe_flag":1,"sampling_frequency":12,)"
            R"("sample_resolution":1,"asset_info":[{"asset_construction":1,"vbr_flag":0,)"
            R"("post_encode_br_scaling_flag":0,"component_type_flag":0,"language_code_flag":0,"bit_rate":384}]})");
}

TEST(DvbComponents, NamesAndVideo) {
  ExpectWire<ComponentDescriptor>("50 08 F5 0B 01 656E67 4844", "stream_content=5 component_type=11 text.text='HD'");
  // The fixed fields take 48 bits, or 6 bytes. The refusal text carries the size expression as
  // well as its value, so rewriting the expression changes the text expected here.
  ExpectRefused<ComponentDescriptor>("50 05 F5 0B 01 656E67", "descriptor_length(5) >= ((4+4+8+8+24) / 8)(6)");
  // Printing must also work on an object that was neither read nor measured, whose length is still
  // at its initial value.
  const ComponentDescriptor unmeasured;
  EXPECT_FALSE(to_string(&unmeasured, VisitMode::kText).empty());
  ExpectWire<MultilingualComponentDescriptor>("5E 0B 07 656E67 02 4844 646575 00",
                                              "names.#=2 names.0.name_text.text='HD'");
  ExpectWire<StreamIdentifierDescriptor>("52 01 07", "component_tag=7");
  ExpectWire<AncillaryDataDescriptor>("6B 01 04", "ancillary_data_identifier=4");
  ExpectWire<AdaptationFieldDataDescriptor>("70 01 02", "adaptation_field_data_identifier=2");
  // Type 0 holds 3-byte hints of two 12-bit values, so FFF800 is the second hint with a minimum of
  // 0x800. Type 1 has no payload, and type 2 keeps its payload as plain bytes.
  ExpectWire<VideoDepthRangeDescriptor>(Extension("10 00 06 001002 FFF800  01 00  02 02 AABB"),
                                        "ranges.0.production_disparity_hint_info_loop.1.video_min_disparity_hint=0x800 "
                                        "ranges.2.range_selector_byte=[0xAA,0xBB]");
  // A length of 4 leaves one byte behind the single 3-byte hint, and type 1 uses none of its two
  // bytes. Both leftovers are passed over on reading and missing on writing, yet all three ranges
  // are kept.
  ExpectWire<VideoDepthRangeDescriptor>(Extension("10 00 04 001002 FF  01 02 FFFF  02 01 AA"), "ranges.#=3",
                                        {.rewritten = Extension("10 00 03 001002  01 00  02 01 AA")});
  // C2 is 1 1 000010: the second bit announces the service description and the low six count two
  // subpictures, each a component tag and an id.
  ExpectWire<VvcSubpicturesDescriptor>(Extension("23 C2 0102 0304 05 02 4844"),
                                       "subpictures.1.vvc_subpicture_id=4 processing_mode=5 "
                                       "service_description.text='HD'");
}

// Write alone, without Measure before it, drops what the flags leave unused, as Measure does.
TEST(DvbComponents, WriteEmptiesTheMembersThatTheFlagsLeaveUnused) {
  // Runs Write on a buffer larger than any case needs and cuts it at the cursor, so the comparison
  // also catches bytes too many or too few.
  const auto written = [](IStream& object) {
    Bytes bytes(64);
    BitstreamContext context = WriteContext(bytes);
    EXPECT_EQ(object.Write(context), kOk);
    bytes.resize(static_cast<size_t>(context.cursor - bytes.data()));
    return bytes;
  };
  auto vvc = ReadAs<VvcSubpicturesDescriptor>(Extension("23 C2 0102 0304 05 02 4844"));
  vvc.service_description_present = 0;
  const Bytes vvc_wire = Extension("23 82 0102 0304 05");
  // Without Measure nobody has adjusted descriptor_length to the shorter content, so each case
  // copies it from the expected bytes, where it follows the tag.
  vvc.descriptor_length = vvc_wire[1];
  // Clearing the flag turns C2 into 82 and must take the length byte and the two text bytes with
  // it.
  EXPECT_EQ(written(vvc), vvc_wire);
  EXPECT_EQ(std::tuple(vvc.service_description_length, vvc.service_description.size()), std::tuple(0, 0u));

  // One range of type 0 and one of type 2 are read, then each is given the member that belongs to
  // the other type. The added range of type 1 gets both members, though it may keep neither.
  auto depth = ReadAs<VideoDepthRangeDescriptor>(Extension("10 00 03 001002  02 01 AA"));
  depth.ranges[0].range_selector_byte = {0xBB};
  depth.ranges[1].production_disparity_hint_info_loop = {{1, 2}};
  depth.ranges.push_back(
      {.range_type = 1, .production_disparity_hint_info_loop = {{3, 4}}, .range_selector_byte = {0xCC}});
  const Bytes depth_wire = Extension("10 00 03 001002  02 01 AA  01 00");
  depth.descriptor_length = depth_wire[1];
  EXPECT_EQ(written(depth), depth_wire);
  EXPECT_TRUE(depth.ranges[0].range_selector_byte.empty());
  EXPECT_TRUE(depth.ranges[1].production_disparity_hint_info_loop.empty());
  EXPECT_TRUE(depth.ranges[2].production_disparity_hint_info_loop.empty() &&
              depth.ranges[2].range_selector_byte.empty());

  auto preselections = ReadAs<AudioPreselectionDescriptor>(Extension("19 08  0A AF 656E67 07 40 0102 E1 AB"));
  // A reference, not a copy: Write empties members in the object itself, and the checks after it
  // look at that same element.
  AudioPreselectionDescriptor::Preselection& first = preselections.preselections[0];
  first.multi_stream_info_present = 0;
  first.future_extension = 0;
  // AF becomes AC as its two low flags are cleared, so 40 0102 and E1 AB vanish while the language
  // and message id stay.
  const Bytes preselection_wire = Extension("19 08  0A AC 656E67 07");
  preselections.descriptor_length = preselection_wire[1];
  EXPECT_EQ(written(preselections), preselection_wire);
  EXPECT_EQ(std::tuple(first.num_aux_components, first.component_tag.size(), first.future_extension_length,
                       first.future_extension_byte.size()),
            std::tuple(0, 0u, 0, 0u));
}

// The records that a descriptor's Visit shows one by one, shown alone.
TEST(DvbComponents, NameAndDataServiceRecordsPrintAlone) {
  // Gives each record its own empty JSON object, so the result holds that record's fields and
  // nothing of the enclosing descriptor.
  const auto json = [](auto visit) {
    rapidjson::Document document(rapidjson::kObjectType);
    BitstreamContext context{
        .mode = VisitMode::kJsonWrite, .json_value = &document, .json_allocator = &document.GetAllocator()};
    EXPECT_EQ(visit(context), kOk);
    return JsonToString(document);
  };
  auto names = ReadAs<MultilingualComponentDescriptor>("5E 08 05 656E67 03 414243");
  // The language prints as a plain number: 0x656E67 is 6647399. The text has no leading byte that
  // selects a table, and 32 is the table reported for it.
  EXPECT_EQ(json([&](BitstreamContext& context) {
              return MultilingualComponentDescriptor::VisitName(context, names.names[0]);
            }),
            R"({"ISO_639_language_code":6647399,"name_length":3,"name_text":{"character_table":32,)"
            R"("character_table_name":"ISO_IEC_6937_DVB","text":"ABC"}})");
  auto services = ReadAs<VbiDataDescriptor>("45 04 03 02 E7 C8");
  EXPECT_EQ(json([&](BitstreamContext& context) {
              return VbiDataDescriptor::VisitDataService(context, services.data_services[0]);
            }),
            R"({"data_service_id":3,"data_service_descriptor_length":2,"data_service_descriptions":)"
            R"([{"field_parity":1,"line_offset":7},{"field_parity":0,"line_offset":8}]})");
}

TEST(DvbComponents, SubtitlesAndVbi) {
  // Entries are 5 bytes. The byte after the language is split five to three: 28 is type 5 and
  // magazine 0, 09 is type 1 and magazine 1.
  ExpectWire<TeletextDescriptor>("56 0A 667261 28 88 656E67 09 00",
                                 "entries.0.teletext_type=5 entries.0.teletext_page_number=0x88 "
                                 "entries.1.teletext_magazine_number=1");
  // An empty loop is valid, whereas a loop that begins an entry must have room for all of it.
  ExpectWire<TeletextDescriptor>("56 00", "entries.#=0");
  ExpectRefused<TeletextDescriptor>("56 04 667261 28", "descriptor_length(4) >= entry_size(5)");
  ExpectWire<VbiTeletextDescriptor>("46 0A 667261 28 88 656E67 09 00", "teletexts.1.teletext_type=1");
  ExpectWire<SubtitlingDescriptor>("59 10 656E67 10 0001 0002 646575 20 0003 0004",
                                   "entries.0.ancillary_page_id=2 entries.1.subtitling_type=0x20");
  ExpectWire<SubtitlingDescriptor>("59 00", "entries.#=0");
  ExpectRefused<SubtitlingDescriptor>("59 01 65", "descriptor_length(1) >= entry_size(8)");
  ExpectWire<VbiDataDescriptor>("45 07 03 02 E7 C8  04 01 F0",
                                "data_services.0.data_service_descriptions.0.field_parity=1 "
                                "data_services.1.data_service_descriptions.0.line_offset=16");
  ExpectWire<VbiDataDescriptor>("45 04 10 02 1234", "data_services.0.data_service_id=16", {.lossy_json = true});
  // 41 is purpose 16 in six bits above a 2-bit field. C2 sets the flags for fonts and qualifier
  // and counts two profiles. In 85 and 86 the font id is the low seven bits, which gives 5 and 6.
  ExpectWire<TtmlSubtitlingDescriptor>(Extension("20 656E67 41 C2 0001 01020304 02 8586 02 4844"),
                                       "subtitle_purpose=16 dvb_ttml_profile=[0,1] qualifier=0x01020304 "
                                       "font_ids=[5,6] text.text='HD'");
  ExpectWire<TtmlSubtitlingDescriptor>(Extension("20 656E67 00 00 00 0000"), "font_count=-", {.lossy_json = true});
}

TEST(DvbComponents, IconsMessagesAndLinks) {
  // 2B is 00 1 010 11: transport mode 0 carries the icon data inline, the position flag is set and
  // the coordinate system is 2. 010020 then holds two 12-bit origins, 16 and 32.
  ExpectWire<ImageIconDescriptor>(Extension("00 01 FA 2B 010020 01 70 02 AABB"),
                                  "icon_id=2 coordinate_system=2 icon_vertical_origin=32 icon_data=[0xAA,0xBB]");
  // 5F starts with 01, and in that mode the counted bytes after the icon type are a URL instead of
  // icon data.
  ExpectWire<ImageIconDescriptor>(Extension("00 00 F8 5F 01 70 02 2F61"), "url=[0x2F,0x61] icon_data=-");
  // 11 is descriptor number 1 with last number 1. A descriptor numbered above 0 continues the
  // icon, so it has data but no type or position.
  ExpectWire<ImageIconDescriptor>(Extension("00 11 F8 01 AA"), "icon_data=[0xAA] icon_type=-");
  ExpectWire<MessageDescriptor>(Extension("08 07 656E67 4844"), "message_id=7 text.text='HD'");
  ExpectRefused<MessageDescriptor>("7F 04 08 07 656E67", "descriptor_length(4) >= N(5)");
  ExpectWire<UriLinkageDescriptor>(Extension("13 01 02 2F61 0010 AB"), "uri=[0x2F,0x61] min_polling_interval=16");
  // Linkage type 2 has no polling interval, so the same 0010 that means 16 above falls to the
  // private data.
  ExpectWire<UriLinkageDescriptor>(Extension("13 02 00 0010"), "private_data_byte=[0,16]");
}

TEST(DvbComponents, Transmission) {
  ExpectWire<ScramblingDescriptor>("65 01 03", "scrambling_mode=3");
  ExpectWire<EcmRepetitionRateDescriptor>("78 05 0B00 0064 AB", "CA_system_id=0xB00 ECM_repetition_rate=100");
  ExpectRefused<EcmRepetitionRateDescriptor>("78 03 0B00 0064", "descriptor_length(3) >= N(4)");
  // FD is 1 111 1 10 1, so the scrambling bit is 1 and the two bits after it are 2.
  ExpectWire<FtaContentManagementDescriptor>("7E 01 FD", "do_not_scramble=1 control_remote_access_over_internet=2");
  ExpectWire<ProtectionMessageDescriptor>(Extension("18 F2 0102"), "component_tag=[1,2]");
  ExpectWire<ShortSmoothingBufferDescriptor>("61 03 6A FFFF", "sb_size=1 sb_leak_rate=0x2A", {.lossy_json = true});
  ExpectWire<StuffingDescriptor>("42 03 001122", "stuffing_bytes=[0,0x11,0x22]");
  ExpectWire<DsngDescriptor>("68 02 4142", "byte=[0x41,0x42]");
}

TEST(DvbComponents, OptionalPartsLeftOut) {
  ExpectWire<AacDescriptor>("7C 03 58 00 A0", "AAC_type=- additional_info_byte=[0xA0]");
  ExpectWire<Ac4Descriptor>(Extension("15 00 AB"), "ac4_channel_mode=- ac4_toc_len=- additional_info_byte=[0xAB]");
  ExpectWire<SupplementaryAudioDescriptor>(Extension("06 04 AB"), "ISO_639_language_code=- private_data_byte=[0xAB]");
  ExpectWire<VvcSubpicturesDescriptor>(Extension("23 00 05"), "processing_mode=5 service_description=-");
  // Mode 2, the top bits 10 of 9F, has an icon type but neither URL nor data.
  ExpectWire<ImageIconDescriptor>(Extension("00 00 F8 9F 01 70"), "icon_type=[0x70] url=- icon_data=-");
}

// These types end in a run of bytes sized by what is left of the length. The bytes past the
// declared end are present in the input, so a refusal can only come from the comparison with
// descriptor_length.
TEST(DvbComponents, FieldsMayNotPassTheEndOfADescriptorWithTrailingBytes) {
  ExpectRefused<TtmlSubtitlingDescriptor>("7F 06 20 656E67 00 00 00", "descriptor_length(6) >= N(7)");
  ExpectRefused<UriLinkageDescriptor>("7F 05 13 01 02 2F61 0010", "descriptor_length(5) >= N(7)");
  ExpectRefused<DtsNeuralDescriptor>("7F 01 0F 05", "descriptor_length(1) >= N(2)");
  ExpectRefused<DtsUhdDescriptor>("7F 02 21 06 6D", "descriptor_length(2) >= N(3)");
  // The substream's own length of 5 is right. It is the enclosing descriptor that ends one byte
  // before it.
  ExpectRefused<DtsHdDescriptor>("7F 07 0E 87 05 06 E7 08 0603", "descriptor_length(7) >= N(8)");
}

}  // namespace
}  // namespace bitstream
