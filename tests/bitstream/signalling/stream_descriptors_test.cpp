/*
 * Checks the data broadcast and ATSC descriptors of elementary streams and services, from their
 * packed bit fields to the bytes written back. Many of them may end early or carry extra bytes, so
 * the tests pair input with the fields that are then absent, shown as a dash, and with the shorter
 * form that is written. The refusals give a length that ends before a required field, often with
 * the missing bytes right behind it.
 */
#include "bitstream/mpeg2s/atsc/ac3_audio_stream_descriptor.h"
#include "bitstream/mpeg2s/atsc/user_private_descriptors.h"
#include "bitstream/mpeg2s/dvb/data_broadcast_descriptors.h"
#include "bitstream/support/wire_check.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;

TEST(DataBroadcastDescriptors, Fields) {
  ExpectWire<DataBroadcastDescriptor>("64 0C 0005 07 02 D701 656E67 02 4869",
                                      "component_tag=7 selector_byte=[0xD7,1] text.text='Hi'");
  // This is the content of a selector and not a descriptor, so it has no tag or length. D7 is 110
  // 1 0 111 in binary: range 6, mapping 1, alignment 0 and reserved ones.
  ExpectWire<MultiprotocolEncapsulationInfo>(
      "D7 01", "MAC_address_range=6 MAC_IP_mapping_flag=1 alignment_indicator=0 max_sections_per_datagram=1");
  // An entry takes 3 bytes, so the single 55 is dropped and the length becomes 3.
  ExpectWire<ApplicationSignallingDescriptor>(
      "6F 04 8010 E3 55", "entries.#=1 entries.0.application_type=16 entries.0.AIT_version_number=3",
      {.rewritten = "6F 03 8010 E3"});
  // The frame size is the low three bits of BB, and the average rate is the upper half of 52.
  ExpectWire<TimeSliceFecIdentifierDescriptor>(
      "77 04 BB 10 52 AA", "time_slicing=1 mpe_fec=1 frame_size=3 max_average_rate=5 id_selector_byte=[0xAA]");
  ExpectWire<XaitLocationDescriptor>("7D 05 0001 0002 1A",
                                     "xait_service_id=2 xait_version_number=3 xait_update_policy=2");
  ExpectWire<XaitPidDescriptor>("7F 03 0C 1FFC", "xait_PID=0x1FFC");

  // The length of 8 ends after the text's length byte, so the two characters belong to whatever
  // follows.
  ExpectRefused<DataBroadcastDescriptor>("64 08 0005 07 00 656E67 02 4869", "", kNotEnoughData);
  ExpectRefused<TimeSliceFecIdentifierDescriptor>("77 02 BB 10 52", "", kNotEnoughData);
}

TEST(DataBroadcastDescriptors, AnMhpIdHasAnyNumberOfApplicationTypes) {
  ExpectWire<DataBroadcastIdDescriptor>("66 02 00F0", "application_type=- id_selector_byte=-");
  ExpectWire<DataBroadcastIdDescriptor>("66 04 00F0 8010", "application_type=16 further_application_types=-");
  // The identifiers 00F0 and 00F1 are followed by application types. The first has a field of its
  // own and the others form a list, while the next case, 0005, keeps plain selector bytes.
  ExpectWire<DataBroadcastIdDescriptor>("66 08 00F1 8001 8002 8003",
                                        "application_type=1 further_application_types=[2,3]");
  ExpectWire<DataBroadcastIdDescriptor>("66 04 0005 D701", "application_type=- id_selector_byte=[0xD7,1]");
  ExpectRefused<DataBroadcastIdDescriptor>("66 01 00 06", "descriptor_length(1) >= ((16) / 8)(2)");
}

TEST(AtscDescriptors, Ac3MayEndAfterAnyStretch) {
  const std::pair<const char*, const char*> kStretches[] = {
      {"28 3A 01", "sample_rate_code=1 bsid=8 bit_rate_code=14 surround_mode=2 full_svc=1 langcod=-"},
      {"09", "langcod=9 langcod2=-"},
      {"0A", "langcod2=10 mainid=-"},
      {"6F", "mainid=3 priority=1 textlen=-"},
      {"05 4869", "text_code=1 text=[0x48,0x69] language_flag=-"},
      {"FF", "language_flag_2=1 language=-"},
      {"656E67", "language=0x656E67 language_2=-"},
      {"646575", "language_2=0x646575 additional_info=[]"},
      {"0102", "additional_info=[1,2]"},
  };
  // Grows by one stretch in each round, so every case holds all bytes before it. Each one also
  // expects the first field of the next stretch to be absent.
  test::Bytes body;
  for (const auto& [bytes, fields] : kStretches) {
    test::Append(body, test::Hex(bytes));
    ExpectWire<Ac3AudioStreamDescriptor>(test::Descriptor(0x81, body), fields);
  }
  // With num_channels 2 there is no langcod2, unlike with the 0 used above, and bsmod 2 puts
  // asvcflags in the place of mainid.
  ExpectWire<Ac3AudioStreamDescriptor>("81 05 08 38 44 FF 81", "bsmod=2 num_channels=2 langcod2=- asvcflags=0x81");
  ExpectRefused<Ac3AudioStreamDescriptor>("81 02 08 38 44", "descriptor_length(2) >= N(3)");
}

TEST(AtscDescriptors, Ac3JsonKeepsFieldsBehindOneThatIsLeftOut) {
  Ac3AudioStreamDescriptor descriptor;
  ASSERT_EQ(from_string(descriptor, R"({"num_channels": 2, "text": [65]})"), kOk);
  // The text lies behind langcod and the mainid byte, so both are written with zero values, as 00
  // and 07 with its reserved ones. textlen 1 is shifted past text_code and becomes 02.
  EXPECT_EQ(test::Written(descriptor), test::Hex("81 07 00 00 04 00 07 02 41"));
}

TEST(AtscDescriptors, Others) {
  ExpectWire<CaptionServiceDescriptor>("86 0D E2 656E67 C5 BFFF 737061 7F 7FFF",
                                       "entries.0.caption_service_number=5 entries.0.easy_reader=1 "
                                       "entries.1.line21_field=1 entries.1.wide_aspect_ratio=1");
  // A service's number or field goes where its digital_cc puts it.
  CaptionServiceDescriptor captions(0, 0, {{0x656E67, 1, 5, 1, 0}, {0x737061, 0, 1, 0, 1}});
  EXPECT_EQ(test::Written(captions), test::Hex("86 0D E2 656E67 C5 BFFF 737061 7F 7FFF"));
  ExpectWire<CueIdentifierDescriptor>("8A 01 02", "cue_stream_type=2");
  // The class keeps no body, so two bytes are read over and none are written.
  ExpectWire<ScteAdaptationFieldDataDescriptor>("97 02 0102", "descriptor_length=2", {.rewritten = "97 00"});
  ExpectWire<AncDataDescriptor>("C4 02 0102", "descriptor=[1,2]");

  // The count is the low five bits of F1, 0x11 = 17.
  ExpectRefused<CaptionServiceDescriptor>("86 01 F1", "number_of_services(17) not in range [1(1), 16(16)]");
  ExpectRefused<CaptionServiceDescriptor>("86 01 E1 656E67 C5 BFFF", "", kNotEnoughData);
  ExpectRefused<CueIdentifierDescriptor>("8A 00 02", "", kNotEnoughData);
}

TEST(AtscDescriptors, EncoderBoundaryPoints) {
  ExpectWire<EbpDescriptor>("E9 00", "num_partitions=-");
  ExpectWire<EbpDescriptor>("E9 04 08 83 02 41", "partitions.0.EBP_distance=2 partitions.0.SAP_type_max=2");
  // 0AFC81 holds 21 bits of ticks, 0x15F90 = 90000, and three bits that here go with a distance of
  // two bytes. The second partition has a PID instead of a distance: 0808 shifted right by 3 is
  // 0x101.
  ExpectWire<EbpDescriptor>(
      "E9 13 14 0AFC81 84 0102 01 46 0808 8000000000000001",
      "ticks_per_second=90000 partitions.0.EBP_distance=0x102 partitions.0.SAP_type_max=- "
      "partitions.0.acquisition_time_flag=1 partitions.1.partition_id=3 partitions.1.EBP_PID=0x101 "
      "partitions.1.representation_id=0x8000000000000001");
  ExpectRefused<EbpDescriptor>("E9 02 08 83 02 41", "", kNotEnoughData);
}

}  // namespace
}  // namespace bitstream
