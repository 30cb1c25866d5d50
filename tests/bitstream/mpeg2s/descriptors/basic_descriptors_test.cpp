/*
 * Checks the basic MPEG-2 systems descriptors against bytes written out by hand. ExpectWire takes
 * a descriptor in hex, tag and length first, and the fields it should yield as name=value text,
 * where "-" marks an absent field; a rewritten option gives the bytes expected when writing does
 * not return the input. ExpectRefused takes bytes that must fail, with a message or a result code.
 * The last two tests start from objects in memory to look at measuring, writing and printing.
 */
#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"

#include "bitstream/support/wire_check.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;

TEST(BasicDescriptors, FixedLayouts) {
  // 1A is 0 0011 0 1 0, so the frame rate code is 3 and MPEG_1_only_flag is 0, which lets two more
  // bytes follow. The top bits 01 of 5F are the chroma format.
  ExpectWire<VideoStreamDescriptor>("02 03 1A 48 5F",
                                    "frame_rate_code=3 MPEG_1_only_flag=0 constrained_parameter_flag=1 "
                                    "profile_and_level_indication=0x48 chroma_format=1 frame_rate_extension_flag=0");
  // A5 is 1 0100 1 0 1. MPEG_1_only_flag is set, so the body ends after one byte and chroma_format
  // is absent.
  ExpectWire<VideoStreamDescriptor>("02 01 A5", "multiple_frame_rate_flag=1 still_picture_flag=1 chroma_format=-");
  ExpectWire<AudioStreamDescriptor>("03 01 67", "free_format_flag=0 ID=1 layer=2 variable_rate_audio_indicator=0");
  ExpectWire<HierarchyDescriptor>("04 04 A3 C5 46 C7",
                                  "no_view_scalability_flag=1 no_temporal_scalability_flag=0 hierarchy_type=3 "
                                  "hierarchy_layer_index=5 tref_present_flag=0 hierarchy_embedded_layer_index=6 "
                                  "hierarchy_channel=7");
  ExpectWire<DataStreamAlignmentDescriptor>("06 01 02", "alignment_type=2");
  // Two 14-bit sizes and a 4-bit ratio run across the byte borders: 0B40 2403 splits into 0x2D0 =
  // 720, 0x240 = 576 and 3.
  ExpectWire<TargetBackgroundGridDescriptor>("07 04 0B40 2403",
                                             "horizontal_size=720 vertical_size=576 aspect_ratio_information=3");
  ExpectWire<VideoWindowDescriptor>("08 04 0004 002F", "horizontal_offset=1 vertical_offset=2 window_priority=15");
  ExpectWire<SystemClockDescriptor>(
      "0B 02 DE 5F", "external_clock_reference_indicator=1 clock_accuracy_integer=30 clock_accuracy_exponent=2");
  ExpectWire<MultiplexBufferUtilizationDescriptor>(
      "0C 04 80B4 8168", "bound_valid_flag=1 LTW_offset_lower_bound=180 LTW_offset_upper_bound=360");
  ExpectWire<MaximumBitrateDescriptor>("0E 03 C001F4", "maximum_bitrate=500");
  ExpectWire<PrivateDataIndicatorDescriptor>("0F 04 DEADBEEF", "private_data_indicator=0xDEADBEEF");
  // Two reserved set bits lead each 22-bit value, so C12345 holds 0x012345 and E00800 holds
  // 0x200800.
  ExpectWire<SmoothingBufferDescriptor>("10 06 C12345 E00800", "sb_leak_rate=0x12345 sb_size=0x200800");
  ExpectWire<StdDescriptor>("11 01 FE", "leak_valid_flag=0");
  ExpectWire<IbpDescriptor>("12 02 800F", "closed_gop_flag=1 identical_gop_flag=0 max_gop_length=15");
  ExpectWire<AfExtensionsDescriptor>("3F 01 04",
                                     "extension_descriptor_tag=4 descriptor_name='af_extensions_descriptor'");
}

TEST(BasicDescriptors, VariableLayouts) {
  ExpectWire<RegistrationDescriptor>("05 06 48455643 0102",
                                     "format_identifier=0x48455643 additional_identification_info=[1,2]");
  ExpectWire<CaDescriptor>("09 04 0B00 E100", "CA_system_ID=0x0B00 CA_PID=0x100 private_data_byte=[]");
  ExpectWire<Iso639LanguageDescriptor>("0A 08 656E67 00 646575 03",
                                       "entries.#=2 entries.0.ISO_639_language_code=0x656E67 entries.1.audio_type=3");
  ExpectWire<CopyrightDescriptor>("0D 05 00000001 AA", "copyright_identifier=1 additional_copyright_info=[0xAA]");
  ExpectWire<TransportProfileDescriptor>("37 02 01 07", "transport_profile=1 private_data=[7]");
  ExpectWire<UserPrivateDescriptor>("80 03 010203",
                                    "descriptor_data=[1,2,3] descriptor_name='user_defined_descriptor'");
}

TEST(BasicDescriptors, SurplusBytesAndReservedBitsAreNotKept) {
  // One entry takes four bytes. The two left over cannot make another, so they are dropped and the
  // length is rewritten from 6 to 4.
  ExpectWire<Iso639LanguageDescriptor>("0A 06 656E67 00 6465", "entries.#=1", {.rewritten = "0A 04 656E67 00"});
  // The reserved top bits arrive as 00 and are written as 11, which turns 00 into C0; the surplus
  // 99 goes.
  ExpectWire<MaximumBitrateDescriptor>("0E 04 0001F4 99", "maximum_bitrate=500", {.rewritten = "0E 03 C001F4"});
}

TEST(BasicDescriptors, ShortBodiesAreRefused) {
  ExpectRefused<RegistrationDescriptor>("05 03 484556", "descriptor_length(3) >= ((32) / 8)(4)");
  ExpectRefused<CaDescriptor>("09 02 0B00", "descriptor_length(2) >= ((16+3+13) / 8)(4)");
  ExpectRefused<Iso639LanguageDescriptor>("0A 00", "descriptor_length(0) >= ((24+8) / 8)(4)");
  ExpectRefused<TransportProfileDescriptor>("37 00", "descriptor_length(0) >= ((8) / 8)(1)");
  // The declared length decides. It is 2 here, so the third byte of the rate is not taken although
  // it follows.
  ExpectRefused<MaximumBitrateDescriptor>("0E 02 C001 F4", "descriptor_length(2) >= N(3)");
  // Here the length is sufficient, but the input ends one byte early, which is a different result
  // from a body declared too short.
  ExpectRefused<MaximumBitrateDescriptor>("0E 03 C001", "", kNotEnoughData);
}

TEST(BasicDescriptors, ABodyOver255BytesFailsMeasure) {
  // 251 private bytes and 4 for system ID and PID make a body of 255, the most that the 8-bit
  // length can hold. Tag and length bring it to 257 bytes; one more private byte makes the body
  // 256.
  CaDescriptor ca(0, 0x0B00, 0x100, std::vector<uint8_t>(251));
  EXPECT_EQ(test::Written(ca).size(), 257U);
  ca.private_data_byte.push_back(0);
  EXPECT_EQ(test::MeasureResult(ca), kBadData);
}

TEST(BasicDescriptors, PrintAsHeldWithoutBeingMeasured) {
  // The entry would need a body of four bytes, yet the length prints as the 0 given here: printing
  // shows the stored value and does not work it out.
  const Iso639LanguageDescriptor languages(0, {{0x656E67, 1}});
  EXPECT_EQ(to_string(&languages, VisitMode::kText),
            "ISO_639_language_descriptor\n"
            "    descriptor_tag = 0xA (10)\n"
            "    descriptor_length = 0x0 (0)\n"
            "    ISO_639_language_code = 0x656E67 (6647399)\n"
            "    audio_type = 0x1 (1)");
  EXPECT_EQ(to_string(&languages, VisitMode::kHex), "\nISO_639_language_descriptor: 0x0A, 0x00, { 0x656E67, 0x01, },");
  EXPECT_EQ(to_string(&languages, VisitMode::kJsonWrite),
            R"({"descriptor_name":"ISO_639_language_descriptor","descriptor_tag":10,"descriptor_length":0,)"
            R"("entries":[{"ISO_639_language_code":6647399,"audio_type":1}]})");
}

}  // namespace
}  // namespace bitstream
