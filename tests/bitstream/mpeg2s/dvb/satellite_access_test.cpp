/*
 * Checks the satellite access section, whose satellite_table_id decides which kind of body
 * follows. Sat wraps a body in a complete long section, and Expect compares it with the expected
 * fields. Further tests cover what equality and writing do with members that belong to another
 * table id. Because both the wire cases and the hand-built section go through Sat, a change to its
 * header values affects them together.
 */
#include "bitstream/mpeg2s/dvb/satellite_access_section.h"
#include "bitstream/support/wire_check.h"
#include "support/transport.h"

namespace bitstream {
namespace {

test::Bytes Sat(uint8_t satellite_table_id, const std::string& data) {
  // The id fills the top six bits and the table count the low ten: table 1 gives 0x0405. The count
  // of 5 is what Expect looks for in each section.
  const auto extension = static_cast<uint16_t>(satellite_table_id << 10 | 5);
  return test::LongSection({.table_id = 0x4D, .extension = extension, .private_indicator = true},
                           test::Hex("00" + data));
}

void Expect(uint8_t satellite_table_id, const std::string& data, const std::string& fields) {
  test::ExpectWire<SatelliteAccessSection>(Sat(satellite_table_id, data), "table_count=5 " + fields);
}

TEST(SatelliteAccess, Positions) {
  // The lowest bit of the fourth byte selects the form: 00 gives an orbital position, 01 a set of
  // orbital elements with 0100 as day 256.
  Expect(
      0,
      "ABCDEF 00 0192 FF  000002 01 17 0100 00000001 00000002 00000003 00000004 00000005 00000006 00000007 00000008 "
      "00000009 0000000A",
      "satellite_position_v2_info_loop.0.orbital_position=0x192 satellite_position_v2_info_loop.1.day_of_the_year=256 "
      "satellite_position_v2_info_loop.1.argument_of_perigree=8");
}

TEST(SatelliteAccess, CellFragments) {
  // In 83FFFF the top bit marks a first occurrence, which alone brings in the centre and distance;
  // the low 18 bits are the latitude. Times are 48 bits with a 33-bit base, 6 reserved bits and a
  // 9-bit extension, so 800000008005 is 0x100000001 and 5. The second fragment, 4000, has just the
  // last flag and three empty lists.
  Expect(
      1,
      "00000001 83FFFF 040001 000064 0002 0000000A 0000000B 0001 0000000C 800000008005 0001 0000000D 000000010006  "
      "00000002 4000 0000 0000  "
      "00000003 0000 0002 0000000E 000000000001 0000000F 000000000002 0002 00000010 000000000003 00000011 000000000004",
      "satellite_position_v2_info_loop.0.center_latitude=0x3FFFF "
      "satellite_position_v2_info_loop.0.center_longitude=0x40001 "
      "satellite_position_v2_info_loop.0.delivery_system_ids=[10,11] "
      "satellite_position_v2_info_loop.0.new_delivery_system_ids.0.time_of_application_base=0x100000001 "
      "satellite_position_v2_info_loop.0.obsolescent_delivery_system_ids.0.time_of_obsolescence_ext=6 "
      "satellite_position_v2_info_loop.2.new_delivery_system_ids.1.new_delivery_system_id=15 "
      "satellite_position_v2_info_loop.2.obsolescent_delivery_system_ids.1.obsolescent_delivery_system_id=17 "
      "satellite_position_v2_info_loop.1.last_occurence=1");
}

TEST(SatelliteAccess, TimeAssociationAndBytesThatWeDoNotKnow) {
  // 15 is association type 1 followed by the leap bits 0 1 0 1. Type 0 in the next case has no
  // leap bits to report.
  Expect(2, "15 000000010007 8000000000000001 00000009",
         "leap61=1 pastleap59=0 ncr_base=2 ncr_ext=7 association_timestamp_nanoseconds=9 reserved_bytes=-");
  Expect(2, "00 000000010007 0000000000000001 00000009 AABB", "leap61=- reserved_bytes=[0xAA,0xBB]");
  // For an id without a known layout the whole body is kept as reserved bytes.
  Expect(63, "010203", "reserved_bytes=[1,2,3]");
}

TEST(SatelliteAccess, EqualityCountsThePidButNoUnselectedMember) {
  const auto section = test::ReadAs<SatelliteAccessSection>(Sat(0, "ABCDEF 00 0192 FF"));
  SatelliteAccessSection other = section;
  // ncr_base belongs to table 2, and epoch_year to the orbital elements that this entry does not
  // use.
  other.ncr_base = 1;
  other.satellite_position_v2_infos.at(0).epoch_year = 1;
  EXPECT_TRUE(SectionEqual(section, other));
  other.PID = 0x1B;
  EXPECT_FALSE(SectionEqual(section, other));
}

TEST(SatelliteAccess, BeamHoppingPlans) {
  const std::string times = "000000008001 000000010002";
  // Plan lengths count the id and the length field too: 4 + 2 + 1 + 24 is 0x1F. Mode 1 has a bit
  // map: 9 slots from A580 leave 7 bits of padding. Mode 3 shows just the two common times.
  Expect(3,
         "00000001 001F 00" + times + "000000018003 000000020004  00000002 0019 01" + times + "0009 0003 A580" +
             "00000003 002B 02" + times + times + "000000018003 000000020004  00000004 0013 03" + times,
         "beamhopping_time_plan_info_loop.#=4 beamhopping_time_plan_info_loop.0.on_time_base=4 "
         "beamhopping_time_plan_info_loop.1.slot_transmission_on=[1,0,1,0,0,1,0,1,1] "
         "beamhopping_time_plan_info_loop.1.padding.#=7 "
         "beamhopping_time_plan_info_loop.2.sleep_time_ext=3");

  SatelliteAccessSection edited;
  edited.satellite_table_id = SatelliteAccessSection::kBeamhoppingTimePlans;
  edited.table_count = 5;
  edited.current_next_indicator = 1;
  // The slot count and the padding come from the list: three ones give 0003 and a byte 111 00000.
  edited.beamhopping_time_plan_infos.push_back({.time_plan_mode = 1, .slot_transmission_on = {1, 1, 1}});
  test::Bytes bytes;
  EXPECT_EQ(AppendBytes(edited, bytes), kOk);
  EXPECT_EQ(bytes, Sat(3, "00000000 0000 01 000000000000 000000000000 0003 0000 E0"));
}

TEST(SatelliteAccess, WritingKeepsOnlyTheListOfItsTable) {
  SatelliteAccessSection section;
  section.satellite_table_id = SatelliteAccessSection::kPositions;
  section.cell_fragment_infos.resize(1);
  section.beamhopping_time_plan_infos.resize(1);
  // 13 bytes are the 8-byte section header, the zero byte that Sat also puts before the body, and
  // the 4-byte CRC, with no room for an entry of the other lists.
  test::Bytes buffer(13);
  BitstreamContext context = WriteContext(buffer);
  EXPECT_EQ(section.Write(context), kOk);
  EXPECT_TRUE(section.cell_fragment_infos.empty());
  EXPECT_TRUE(section.beamhopping_time_plan_infos.empty());
}

}  // namespace
}  // namespace bitstream
