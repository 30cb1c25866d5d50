// The descriptors of ISO/IEC 13818-1 for codecs and metadata, against bytes packed from its tables.
#include "bitstream/mpeg2s/descriptors/hevc_descriptors.h"
#include "bitstream/mpeg2s/descriptors/j2k_descriptor.h"
#include "bitstream/mpeg2s/descriptors/metadata_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg4_media_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg4_systems_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg_h_descriptors.h"
#include "bitstream/mpeg2s/descriptors/mpeg_h_loudness_descriptor.h"
#include "bitstream/mpeg2s/descriptors/mpeg_h_scene_descriptor.h"
#include "bitstream/mpeg2s/descriptors/stereoscopic_descriptors.h"
#include "bitstream/mpeg2s/descriptors/virtual_segmentation_descriptor.h"
#include "bitstream/support/wire_check.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;
using test::MeasureResult;

// Takes the body alone, so the longer cases below need no hand-counted length.
test::Bytes Main(uint8_t tag, const char* body) { return test::Descriptor(tag, Hex(body)); }
/// `body` starts with the extension tag.
test::Bytes Extension(const char* body) { return Main(0x3F, body); }

TEST(MpegDescriptors, Mpeg4Systems) {
  ExpectWire<IodDescriptor>("1D 04 10 01 0203", "Scope_of_IOD_label=0x10 IOD_label=1 initialObjectDescriptor=[2,3]");
  ExpectRefused<IodDescriptor>("1D 01 10", "descriptor_length(1) >= ((8+8) / 8)(2)");
  ExpectWire<ODUpdateDescriptor>("3F 03 02 AABB", "objectDescriptorUpdate=[0xAA,0xBB]");
  ExpectWire<SlDescriptor>("1E 02 1234", "ES_ID=0x1234");
  ExpectWire<FmcDescriptor>("1F 06 0001 02 0003 04", "entries.0.ES_ID=1 entries.1.FlexMuxChannel=4");
  ExpectWire<ExternalEsIdDescriptor>("20 02 1234", "External_ES_ID=0x1234");
  // The first entry has length 8. Its 31 is MuxCode 3, version 1, and 02 announces two groups. 15
  // splits into 00010 101, two slots repeated 5 times, each slot a channel byte and a byte count;
  // 02 is no slots, repeated twice. The second entry, 42 00, has no groups.
  ExpectWire<MuxCodeDescriptor>(Main(0x21, "08 31 02 15 0102 0304 02  02 42 00"),
                                "entries.#=2 entries.0.MuxCode=3 entries.0.entries.0.repetitionCount=5 "
                                "entries.0.entries.0.slots.1.numberOfBytes=4 entries.0.entries.1.slots.#=0 "
                                "entries.1.version=2");
  // Four bytes of default come first, then entries of four bytes, a channel and a 24-bit size: 4 +
  // 2 * 4 = 12. The default is mandatory, hence the refusal of three bytes below.
  ExpectWire<FmxBufferSizeDescriptor>("22 0C 01000002 03000004 05060708",
                                      "FB_BufferSize=2 entries.0.m4MuxChannel=3 entries.1.FB_BufferSize=0x060708");
  ExpectRefused<FmxBufferSizeDescriptor>("22 03 010203", "descriptor_length(3) >= 4(4)");
  ExpectWire<MultiplexBufferDescriptor>("23 06 010203 040506", "MB_buffer_size=0x010203 TB_leak_rate=0x040506");
  ExpectWire<FlexMuxTimingDescriptor>("2C 08 0001 00015F90 20 10", "FCRResolution=90000 FCRLength=32 FmxRateLength=16");
}

TEST(MpegDescriptors, Mpeg4Media) {
  ExpectWire<Mpeg4VideoDescriptor>("1B 01 02", "MPEG_4_visual_profile_and_level=2");
  ExpectWire<Mpeg4AudioDescriptor>("1C 01 58", "MPEG_4_audio_profile_and_level=0x58");
  ExpectWire<Mpeg4TextDescriptor>("2D 05 01 0002 AABB", "textFormat=1 formatSpecificTextConfig=[0xAA,0xBB]");
  // The low four bits of the first byte count the profile levels and its top bit announces a
  // specific config. 72 gives two levels and no config; F1 in the next case gives one level, then
  // size 02 and the config bytes.
  ExpectWire<Mpeg4AudioExtensionDescriptor>("2E 03 72 2829", "audioProfileLevelIndication=[0x28,0x29] ASC_size=-");
  ExpectWire<Mpeg4AudioExtensionDescriptor>("2E 05 F1 28 02 1190", "audioSpecificConfig=[0x11,0x90]");
  ExpectWire<Mpeg2AacAudioDescriptor>("2B 03 01 06 02", "MPEG2_AAC_profile=1 MPEG2_AAC_channel_configuration=6");
}

TEST(MpegDescriptors, Avc) {
  // 46 is 0 1 0 0 0 1 10: constraint flags 1 and 5 are set and the compatible flags are 2. BF
  // starts 1 0, still pictures but no 24-hour pictures.
  ExpectWire<AvcVideoDescriptor>("28 04 64 46 28 BF",
                                 "profile_idc=100 constraint_set1_flag=1 constraint_set5_flag=1 AVC_compatible_flags=2 "
                                 "level_idc=40 AVC_still_present=1 AVC_24_hour_picture_flag=0");
  // Three shapes of one descriptor. The low bit of the first byte says whether timing follows: 7E
  // has none. When it does, the top bit of the next byte marks a 90 kHz clock, and N and K are
  // left out; with 7F there they come first, here 1 and 300.
  ExpectWire<AvcTimingAndHrdDescriptor>("2A 02 7E 5F", "temporal_poc_flag=1 flag_90kHz=-");
  ExpectWire<AvcTimingAndHrdDescriptor>("2A 07 FF FF 00000708 9F", "num_units_in_tick=1800 N=-");
  ExpectWire<AvcTimingAndHrdDescriptor>("2A 0F 7F 7F 00000001 0000012C 00000002 3F", "N=1 K=300 num_units_in_tick=2");
  ExpectWire<AuxiliaryVideoStreamDescriptor>("2F 03 1B 0102", "aux_video_codedstreamtype=0x1B si_rbsp=[1,2]");
  ExpectRefused<AuxiliaryVideoStreamDescriptor>("2F 00", "descriptor_length(0) >= ((8) / 8)(1)");
  ExpectWire<SvcExtensionDescriptor>("30 0D 0780 0438 1900 0100 0200 5F 13 2F",
                                     "width=1920 maximum_bitrate=512 dependency_id=2 quality_id_end=3 "
                                     "temporal_id_start=1 temporal_id_end=3 no_sei_nal_unit_present=1");
  // 700403 packs 0 1 11, then two 10-bit indexes, 0000000001 and 0000000011, so the view order
  // runs from 1 to 3. 2D is 001 011 0 1, temporal ids 1 to 3.
  ExpectWire<MvcExtensionDescriptor>("31 08 0001 0002 700403 2D",
                                     "base_view_is_left_eyeview=1 view_order_index_min=1 view_order_index_max=3 "
                                     "temporal_id_end=3 no_prefix_nal_unit_present=1");
  // Counts nest three deep: 02 levels, then 02 operation points for level 28, then the references
  // of each point. F9 and FA carry the temporal id in their low three bits, and C1 C2 C3 are
  // references 1 to 3 under two set bits. Level 29, 41 in decimal, has no points.
  ExpectWire<MvcOperationPointDescriptor>(Main(0x33, "76 00 02  28 02 F9 01 01 C5 FA 02 03 C1C2C3  29 00"),
                                          "levels.#=2 levels.0.operation_points.1.ES_reference=[1,2,3] "
                                          "levels.0.operation_points.0.applicable_temporal_id=1 levels.1.level_idc=41");
}

TEST(MpegDescriptors, Metadata) {
  // FFFF announces a 32-bit identifier. 97 is 1 0010 111: a reference record follows, and time
  // base indicator 2 adds two 33-bit values and a content id. Seven set bits pad each value, so
  // FF00000001 is 0x100000001, and 85 is id 5 below one set bit.
  ExpectWire<ContentLabelingDescriptor>(Main(0x24, "FFFF 47413934 97 02 0102 FF00000001 FE00000002 85 AB"),
                                        "metadata_application_format_identifier=0x47413934 contentId=5 "
                                        "content_reference_id_byte=[1,2] content_time_base_value=0x100000001 "
                                        "metadata_time_base_value=2 private_data_byte=[0xAB]");
  // An identifier field of FFFE brings no 32-bit identifier. 2F gives indicator 5, for which a
  // length and that many bytes stand in place of the time base values.
  ExpectWire<ContentLabelingDescriptor>(Main(0x24, "FFFE 2F 02 FFFF"), "time_base_association_data_length=2");
  ExpectRefused<ContentLabelingDescriptor>("24 02 0000 07", "descriptor_length(2) >= N(3)");
  // BF is 1 01 11111: a locator record follows, and carriage value 1 brings a program number, a
  // location and a stream id. Value 3, from 7F in the next case, brings none of them, and value 2
  // just the program number.
  ExpectWire<MetadataPointerDescriptor>(Main(0x25, "0100 FF 49443320 07 BF 01 09 0001 0002 0003 AB"),
                                        "metadata_format_identifier=0x49443320 metadata_locator_record_byte=[9] "
                                        "program_number=1 transport_stream_id=3 private_data_byte=[0xAB]");
  ExpectWire<MetadataPointerDescriptor>(Main(0x25, "0100 10 07 7F"), "MPEG_carriage_flags=3 program_number=-");
  // The top three bits of the flags byte choose what follows. 3F gives 1, decoder config bytes; 6F
  // gives 3, an identification record; 8F gives 4, a service id; CF gives 6, a counted run that
  // must be stepped over to reach the private AB. The next bit of 3F also adds the service record.
  ExpectWire<MetadataDescriptor>(Main(0x26, "0100 10 07 3F 01 08 02 0102 AB"),
                                 "service_identification_record_byte=[8] decoder_config_byte=[1,2]");
  ExpectWire<MetadataDescriptor>(Main(0x26, "0100 10 07 6F 01 09"), "dec_config_identification_record_byte=[9]");
  ExpectWire<MetadataDescriptor>(Main(0x26, "0100 10 07 8F 05"), "decoder_config_metadata_service_id=5");
  ExpectWire<MetadataDescriptor>(Main(0x26, "0100 10 07 CF 02 FFFF AB"), "private_data_byte=[0xAB]");
  ExpectWire<MetadataStdDescriptor>("27 09 C00001 C00002 E00003",
                                    "metadata_buffer_size=2 metadata_output_leak_rate=0x200003");
  ExpectWire<GreenExtensionDescriptor>(Extension("07 BF 0100 0200 7F 0003"),
                                       "constant_backlight_voltage_time_interval=[256,512] max_variation=[3]");
  ExpectWire<QualityExtensionDescriptor>(Extension("0F 02 01 70736E72 00000002"), "metric_code=[0x70736E72,2]");
}

TEST(MpegDescriptors, Hevc) {
  // 98 holds four flags, 1001, and its low half starts the 44 copied bits, which is why they read
  // 0x80000000001. The top bit of 9E says that temporal ids follow: 5F starts 010 for 2 and BF
  // starts 101 for 5.
  ExpectWire<HevcVideoDescriptor>(Main(0x38, "22 20000000 98 0000000001 99 9E 5F BF"),
                                  "tier_flag=1 profile_idc=2 frame_only_constraint_flag=1 copied_44bits=0x80000000001 "
                                  "level_idc=153 HDR_WCG_idc=2 temporal_id_min=2 temporal_id_max=5");
  // 8A is 1 0 00101 0: schedule index 5, and a clear last bit, so no timing follows.
  ExpectWire<HevcTimingAndHrdDescriptor>("3F 02 03 8A", "target_schedule_idx=5 flag_90kHz=-");
  ExpectWire<HevcTimingAndHrdDescriptor>(Extension("03 41 7F 00000001 00000002 00000003"), "K=2 num_units_in_tick=3");
  // One 12-byte profile entry, then two operation points. In the first, 82 refers to profile entry
  // 2, and 80 announces no rates. In the second, EA announces a frame rate and both bit rates: the
  // low 12 bits of F123 are 0x123, and 000200 is the maximum of 512.
  ExpectWire<HevcOperationPointDescriptor>(
      Extension("05 C1 0102030405060708090A0B0C 02  01 01 C5 C1 82 80  02 02 81C2 C2 41C3 EA F123 000100 000200"),
      "profile_tier_level_info.#=12 operation_points.0.es.0.ES_reference=5 operation_points.0.esInOp.0.ptl_ref_idx=2 "
      "operation_points.1.frame_rate_indicator=0x123 operation_points.1.max_bit_rate=512");
  // 0D03 crosses its byte border as 000011 010 000001 1: layer index 3, temporal id 2,
  // nuh_layer_id 1 and one more flag.
  ExpectWire<HevcHierarchyExtensionDescriptor>(Extension("06 8000 0D03 C2 C7 C5C9"),
                                               "hierarchy_layer_index=3 temporal_id=2 nuh_layer_id=1 "
                                               "hierarchy_channel=7 hierarchy_ext_embedded_layer_index=[5,9]");
  // No flag selects the layout; the length does. With 2 the descriptor ends after the id, with 3
  // one byte gives the preamble flag and pattern, and with 4 pairs of flag and 7-bit id follow, 85
  // being flag 1, id 5.
  ExpectWire<HevcTileSubstreamDescriptor>("3F 02 12 83", "substream_id=3 preamble_flag=-");
  ExpectWire<HevcTileSubstreamDescriptor>("3F 03 12 83 85", "preamble_flag=1 pattern_reference=5");
  ExpectWire<HevcTileSubstreamDescriptor>("3F 04 12 03 8506", "flag=[1,0] additional_substream_id=[5,6]");
  // Each substream stores its row width less one and then a count of rows below a set bit. The
  // first has 02 and 82, two rows of three; the second has 00 and 80, width one and no rows.
  ExpectWire<HevcSubregionDescriptor>(
      Extension("13 84 10 99  82 02 5D 0780 0438 82 010203 040506  83 00 5A 0001 0002 80"),
      "substream_ifs_per_line=4 substreams.0.picture_size_hor=1920 "
      "substreams.0.substream_offset.1=[4,5,6] substreams.1.preamble_substream_id=3");
}

TEST(MpegDescriptors, ListsThatTheWireCannotCarry) {
  // Rows must share one length, since the width is stored once; it is stored less one, so an empty
  // row has no code; and the row count has seven bits, so 128 is one too many.
  for (const auto& patterns : {std::vector<test::Bytes>{{1, 2}, {3}}, {{}}, std::vector<test::Bytes>(128, {1})}) {
    HevcSubregionDescriptor subregion;
    subregion.substreams.emplace_back().substream_offset = patterns;
    EXPECT_EQ(MeasureResult(subregion), kBadData);
  }
  HevcOperationPointDescriptor points;
  // The list is flat, twelve bytes to a profile entry, so 13 bytes leave a broken one.
  points.profile_tier_level_info.resize(13);
  EXPECT_EQ(MeasureResult(points), kBadData);
  HevcHierarchyExtensionDescriptor hierarchy;
  // The count has six bits, 63 at most. The 32 switch groups below likewise pass the 31 that five
  // bits can hold.
  hierarchy.hierarchy_ext_embedded_layer_index.resize(64);
  EXPECT_EQ(MeasureResult(hierarchy), kBadData);
  MpegH3dAudioSceneDescriptor scene;
  scene.switchGroupDefinitionPresent = 1;
  scene.switchGroups.resize(32);
  EXPECT_EQ(MeasureResult(scene), kBadData);

  HevcTileSubstreamDescriptor tile;
  // The length comes out as 4, not the 3 held here. The second id has no flag of its own and is
  // written with 0, giving 06 after 85.
  tile.descriptor_length = 3;
  tile.flag = {1};
  tile.additional_substream_id = {5, 6};
  EXPECT_EQ(test::Written(tile), Hex("3F 04 12 00 8506"));
}

TEST(MpegDescriptors, J2kStereoscopicAndSegmentation) {
  // With the top bit of the profile clear, a single colour specification byte stands where the
  // extended form has its flags. 7F is 0 1 and padding, interlaced but not still.
  ExpectWire<J2kVideoDescriptor>(Main(0x32, "0102 00000780 00000438 00000003 00000004 0001 0019 03 7F AB"),
                                 "profile_and_level=0x102 NUM_frame_rate=25 color_specification=3 interlaced_video=1 "
                                 "private_data_byte=[0xAB] stripe_flag=-");
  // The top bit of 8102 selects the extended form. All three flags in FF are set, so the stripe,
  // block and mastering parts follow in that order; the rising numbers 1 to 12 in the last part
  // would expose two swapped fields.
  ExpectWire<J2kVideoDescriptor>(
      Main(0x32,
           "8102 00000780 00000438 00000003 00000004 0001 0019 FF BF 09 10 09 FF  03 0010"
           "00000F00 00000870 0780 0438 01 02 03 04  0001 0002 0003 0004 0005 0006 0007 0008 00000009 0000000A 000B "
           "000C"),
      "transfer_characteristics=16 strp_height=16 full_vertical_size=2160 blk_idx_v=4 Y_c2=6 L_min=10 MaxFALL=12");
  ExpectWire<Mpeg2StereoscopicVideoFormatDescriptor>("34 01 83", "arrangement_type=3");
  ExpectWire<Mpeg2StereoscopicVideoFormatDescriptor>("34 01 7F", "arrangement_type=-");
  ExpectWire<StereoscopicProgramInfoDescriptor>("35 01 FA", "stereoscopic_service_type=2");
  ExpectWire<StereoscopicVideoInfoDescriptor>("36 02 FF FF", "leftview_flag=1");
  // FE has its last bit clear, so another byte follows for the upsampling factors, 1 and 2 in 12.
  // With FF, as in the case above, the descriptor ends before it.
  ExpectWire<StereoscopicVideoInfoDescriptor>("36 03 FE FF 12", "usable_as_2D=1 vertical_upsampling_factor=2");
  ExpectWire<VirtualSegmentationDescriptor>(Extension("10 4F 2F3F0807 9F43"),
                                            "partitions.0.boundary_PID=0x100 partitions.1.maximum_duration=3");
  // The first 21 bits of 0AFC87 are 90000. A duration begins in the low five bits of its byte: 51
  // gives 0x11, and four more bytes complete 0x11000003E8. Without a time scale, as in the case
  // above, those five bits are the whole value, 3 from 43.
  ExpectWire<VirtualSegmentationDescriptor>(Extension("10 3F 0AFC87 9F 51 000003E8"),
                                            "ticks_per_second=90000 partitions.0.maximum_duration=0x11000003E8");
}

TEST(MpegDescriptors, MpegH) {
  // ISO/IEC 13818-1, 2.6.106: compatible profile sets behind their flag, then reserved bytes, which are kept.
  const struct {
    const char* wire;
    const char* fields;
  } kAudio[] = {
      {"3F 04 08 0B BFC6",
       "mpegh3daProfileLevelIndication=11 interactivityEnabled=1 referenceChannelLayout=6 "
       "compatibleProfileSetsPresent=0 numCompatibleSets=- reserved_byte=[]"},
      {"3F 0B 08 0F BFC7 06 01 02 03 04 05 11", "referenceChannelLayout=7 reserved_byte=[6,1,2,3,4,5,0x11]"},
      {"3F 0A 08 0F FFC7 03 0A0B0C 0102",
       "compatibleProfileSetsPresent=1 numCompatibleSets=3 CompatibleSetIndication=[10,11,12] reserved_byte=[1,2]"},
      {"3F 05 08 0F 7FC7 00", "numCompatibleSets=0 CompatibleSetIndication=[] reserved_byte=[]"},
      // Set, as earlier editions leave that bit, with no sets behind it.
      {"3F 04 08 01 FFC2", "compatibleProfileSetsPresent=1 numCompatibleSets=- referenceChannelLayout=2"},
      // Set so, with reserved bytes behind it that cannot be the sets it would count.
      {"3F 06 08 0F FFC7 FFFF",
       "compatibleProfileSetsPresent=1 numCompatibleSets=- referenceChannelLayout=7 reserved_byte=[0xFF,0xFF]"},
      {"3F 07 08 0F FFC7 05 0102", "numCompatibleSets=- reserved_byte=[5,1,2]"},
  };
  // The set count is believed only if that many bytes remain. With 03 three sets are read and 0102
  // is kept as reserved; with 05 just two bytes remain, so 05 itself becomes the first reserved
  // byte and the count stays absent.
  for (const auto& c : kAudio) ExpectWire<MpegH3dAudioDescriptor>(c.wire, c.fields);
  ExpectWire<MpegH3dAudioConfigDescriptor>("3F 03 09 AABB", "mpegh3daConfig=[0xAA,0xBB]");
  ExpectWire<MpegH3dAudioCommandDescriptor>("3F 03 0E AABB", "data=[0xAA,0xBB]");
  // The low bit of a group byte tells whether the group is in the main stream. 0B is group 5 with
  // the bit set and needs nothing more; 0C is group 6 with it clear, so a stream id follows, 82
  // for 2.
  ExpectWire<MpegH3dAudioMultiStreamDescriptor>(Extension("0C 81 82 82 0B 0C82 FF"),
                                                "mae_groups.0.mae_group_id=5 mae_groups.1.auxiliary_stream_id=2",
                                                {.lossy_json = true});
  // The length covers just 0C 81. The bytes behind it exist but lie outside the body, so they must
  // not serve as the counts.
  ExpectRefused<MpegH3dAudioMultiStreamDescriptor>("3F 02 0C 81 8280", "", kNotEnoughData);
  // Each language carries three counted lists: groups, switch groups and presets. Their texts have
  // a length byte, which may be 0, as for group 6. The second language has three empty lists, 80
  // E0 E0, which checks that reading resumes at the right byte.
  ExpectWire<MpegH3dAudioTextLabelDescriptor>(
      Extension("0B 07 F2  656E67 82 85 02 4142 86 00 E1 E2 01 43 E1 E3 01 44  646575 80 E0 E0"),
      "description_languages.0.group_descriptions.0.group_description_data=[0x41,0x42] "
      "description_languages.0.switch_group_descriptions.0.mae_description_switch_group_id=2 "
      "description_languages.0.group_preset_descriptions.0.group_preset_description_data=[0x44] "
      "description_languages.1.description_language=0x646575");
  // Member and condition counts are stored less one: E1 stands for the two members 1 and 2, E0 for
  // one. A condition byte is a 7-bit group id and an on bit. 03 is group 1, on, so a flags byte
  // and the values it announces follow, gain 16 first; 06 is group 3, off, and has nothing more.
  ExpectWire<MpegH3dAudioSceneDescriptor>(
      Extension("0A FF 07  82 81 F7 F2 8182E3E4 56 C7E8 656E67  82 E0 F1"
                "E2 8E E1 8182 82  90 E0 83 83  E2 E1 E2 F1 03 F5 10 20 C3 F4 04  E2 E0 F0 06"),
      "groups.0.mae_interactivityMaxDistOffset=6 groups.0.mae_interactivityMaxGain=8 groups.1.mae_contentKind=1 "
      "switchGroups.0.members=[1,2] switchGroups.1.mae_switchGroupID=4 "
      "groupPresets.0.conditions.0.mae_groupPresetGain=16 "
      "groupPresets.0.conditions.0.mae_groupPresetDistFactor=4 groupPresets.1.conditions.0.mae_groupPresetGroupID=3 "
      "numSwitchGroups=2 switchGroups.#=2 reserved_byte=[]");
  // ISO/IEC 23008-3, 15.3: mae_numSwitchGroups counts the switch groups themselves.
  ExpectWire<MpegH3dAudioSceneDescriptor>("3F 0D 0A 5F 07  E2 8E E1 8182 82  90 E0 83 83",
                                          "numSwitchGroups=2 switchGroups.#=2 switchGroups.1.members=[3]");
  // The three top bits of 1F are clear, so no list is present and all bytes after the id are kept
  // as reserved.
  ExpectWire<MpegH3dAudioSceneDescriptor>("3F 06 0A 1F 17 456789",
                                          "_3dAudioSceneInfoID=0x17 reserved_byte=[0x45,0x67,0x89]");
}

TEST(MpegDescriptors, MpegHLoudnessEntriesEndOnByteBoundaries) {
  // The fields take 49 bits up to and including the measurement count of 2, and each measurement
  // takes 18. That makes 49 + 36 = 85 bits, and three set bits fill the eleventh byte.
  test::BitPacker info;
  info.Bits(6, 1).Bits(7, 2).Flag(true).Bits(12, 300).Flag(true).Bits(12, 400).Bits(4, 2).Bits(2, 3).Bits(4, 2);
  for (const int value : {70, 80}) info.Bits(4, 1).Bits(8, value).Bits(4, 2).Bits(2, 1);
  info.Ones(3);
  // The low two bits of an entry's first byte choose the id behind it. FF gives 3 and a preset id
  // follows, E4 for 4; FC gives 0 and the size comes straight away.
  const test::Bytes body = test::Join(
      {Hex("0D FF C2 C2 E2  FE 85 C1 82 EB 8384 0102 10 8B C6 87  FF E4 C2 80 E0 0001 81"),
       test::BitPacker().Raw(Hex("FD 86")).Sized(8, info.bytes()).bytes(), Hex("FC 03 04001F  81 46  82 C2")});
  ExpectWire<MpegH3dAudioDrcLoudnessDescriptor>(
      test::Descriptor(0x3F, body),
      "drc_instructions.0.additional_downmix_ids=[3,4] drc_instructions.0.drc_set_target_loudness_value_lower=6 "
      "drc_instructions.0.depends_on_drc_set=3 drc_instructions.1.mae_group_preset_id=4 "
      "drc_instructions.1.no_independent_use=1 drc_downmix_loop.1.downmix_type=3");
  // Reads the second measurement on its own: 80 appears only if the first was taken with exactly
  // its 18 bits.
  const auto read = test::ReadAs<MpegH3dAudioDrcLoudnessDescriptor>(test::Descriptor(0x3F, body));
  EXPECT_EQ(read.drc_loudness_info_loop.at(0).loudness_info.measurements.at(1).method_value, 80);
}

TEST(MpegDescriptors, MpegHLoudnessEntriesKeepToTheirSizeAndCounts) {
  using Loudness = MpegH3dAudioDrcLoudnessDescriptor;
  // The size says 5, but the content fills three bytes. AABB is stepped over, so the downmix entry
  // 81 46 is still found, and writing stores the size as 3.
  ExpectWire<Loudness>(Extension("0D FF C0 C1 E1  FF E4 05 04001F AABB  81 46"), "drc_downmix_loop.0.downmix_id=1",
                       {.rewritten = Extension("0D FF C0 C1 E1  FF E4 03 04001F  81 46")});
  // Two bytes are 16 bits, fewer than the 19 that an entry without peaks or measurements needs.
  // The third byte lies outside the declared size and is not borrowed.
  ExpectRefused<Loudness>(Extension("0D FF C0 C1 E0  FC 02 04001F"), "", kNotEnoughData);

  Loudness loudness;
  loudness.drc_loudness_info_present = 1;
  // The measurement count has four bits, so 15 is the most that can be written.
  loudness.drc_loudness_info_loop.emplace_back().loudness_info.measurements.resize(16);
  EXPECT_EQ(MeasureResult(loudness), kBadData);
}

TEST(MpegDescriptors, OptionalPartsLeftOut) {
  // 0F gives time base indicator 1, which brings both time values but, unlike indicator 2, no
  // content id.
  ExpectWire<ContentLabelingDescriptor>(Main(0x24, "0100 0F FE00000001 FE00000002"),
                                        "metadata_time_base_value=2 contentId=- private_data_byte=[]");
  ExpectWire<MetadataPointerDescriptor>(Main(0x25, "0100 10 07 5F 0001"), "program_number=1 transport_stream_id=-");
  ExpectWire<HevcVideoDescriptor>(Main(0x38, "01 60000000 90 0000000000 78 0C"), "level_idc=120 temporal_id_min=-");
  ExpectWire<HevcTimingAndHrdDescriptor>(Extension("03 01 FF 00000003"), "N=- num_units_in_tick=3");
  // The top bit of 04 is clear, so the substreams carry no preamble id and begin with the row
  // width: 00 is one per row, and 81 07 is a single row holding 7.
  ExpectWire<HevcSubregionDescriptor>(Extension("13 04 10 99  00 5D 0780 0438 81 07"),
                                      "substreams.0.preamble_substream_id=- substreams.0.substream_offset.0=[7]");
  // The profile still selects the extended form, but 1F clears its three flags. The colour bytes
  // remain, while the stripe, block and mastering parts are all gone.
  ExpectWire<J2kVideoDescriptor>(Main(0x32, "8102 00000780 00000438 00000003 00000004 0001 0019 1F 3F 01 01 01 7F"),
                                 "matrix_coefficients=1 strp_height=- blk_width=- X_c0=- private_data_byte=[]");
  ExpectWire<MpegH3dAudioMultiStreamDescriptor>(Extension("0C 03"), "this_stream_id=3 mae_groups=-");
  ExpectWire<MpegH3dAudioSceneDescriptor>(Extension("0A 1F 07"), "_3dAudioSceneInfoID=7 groups=- switchGroups=-");
  // The low bit that is set in FF is clear in FE. It governs all the lists at once, so the
  // descriptor ends here without even their counts.
  ExpectWire<MpegH3dAudioDrcLoudnessDescriptor>(Extension("0D FE"), "drc_instructions=-");
}

}  // namespace
}  // namespace bitstream
