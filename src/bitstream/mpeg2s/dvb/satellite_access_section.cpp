/*
 * Lays out the satellite access section and compares its parts. The section's Syntax handles the
 * common header, then satellite_table_id selects one of three loops or the time association, and
 * the elements of the loops bring their own Syntax. Mode and flag fields precede what they select,
 * so their order matters in each pass. The equalities repeat the same conditions by means of
 * SameMembers, so a field added to a Syntax method must be added to the matching equality as well.
 */
#include "bitstream/mpeg2s/dvb/satellite_access_section.h"

#include "bitstream/mpeg2s/dvb/same_members.h"

/// The four arguments for the pair of members `name_base` and `name_ext`.
#define CLOCK_FIELDS(name) FIELD(name##_base), FIELD(name##_ext)

namespace bitstream {
namespace {

enum TimePlanMode : uint8_t { kOneTransmission = 0, kBitMap = 1, kGrid = 2 };

// A clock takes 33 + 6 + 9 = 48 bits, or 6 bytes. As with a PCR, its value is base * 300 + ext in
// ticks of 27 MHz: base 2 and ext 5 make 605.
void Clock(Pass& s, const char* base_name, uint64_t& base, const char* ext_name, uint16_t& ext) {
  s.Bits(33, base_name, base);
  s.Reserved(6, 0);
  s.Bits(9, ext_name, ext);
}

}  // namespace

void SatellitePositionV2Info::Syntax(Pass& s) {
  s.Bits(24, FIELD(satellite_id));
  s.Reserved(7, 0);
  s.Bits(1, FIELD(position_system));
  // The two alternatives differ in size: 3 bytes for an orbital position, 43 for the orbit
  // elements (1 + 2 + ten of 4). Any value but 0 selects the elements.
  if (position_system == 0) {
    s.Bits(16, FIELD(orbital_position));
    s.Bits(1, FIELD(west_east_flag));
    s.Reserved(7);
    return;
  }
  s.Bits(8, FIELD(epoch_year));
  s.Bits(16, FIELD(day_of_the_year));
  s.Bits(32, FIELD(day_fraction));
  s.Bits(32, FIELD(mean_motion_first_derivative));
  s.Bits(32, FIELD(mean_motion_second_derivative));
  s.Bits(32, FIELD(drag_term));
  s.Bits(32, FIELD(inclination));
  s.Bits(32, FIELD(right_ascension_of_the_ascending_node));
  s.Bits(32, FIELD(eccentricity));
  s.Bits(32, FIELD(argument_of_perigree));
  s.Bits(32, FIELD(mean_anomaly));
  s.Bits(32, FIELD(mean_motion));
}

void NewDeliverySystemInfo::Syntax(Pass& s) {
  s.Bits(32, FIELD(new_delivery_system_id));
  Clock(s, CLOCK_FIELDS(time_of_application));
}

void ObsolescentDeliverySystemInfo::Syntax(Pass& s) {
  s.Bits(32, FIELD(obsolescent_delivery_system_id));
  Clock(s, CLOCK_FIELDS(time_of_obsolescence));
}

void CellFragmentInfo::Syntax(Pass& s) {
  s.Bits(32, FIELD(cell_fragment_id));
  s.Bits(1, FIELD(first_occurence));
  s.Bits(1, FIELD(last_occurence));
  s.Reserved(4, 0);
  // The fields so far end 6 bits into a byte. This block has 72 bits, a whole 9 bytes, so the
  // 10-bit count that follows ends on a byte boundary with or without it.
  if (first_occurence) {
    s.Bits(18, FIELD(center_latitude));
    s.Reserved(5, 0);
    s.Bits(19, FIELD(center_longitude));
    s.Bits(24, FIELD(max_distance));
    s.Reserved(6, 0);
  }
  // Count is an argument here, so it runs before Values does, which puts the count on the wire
  // ahead of the ids. With 10 bits, it can announce at most 1023.
  s.Values(32, FIELD(delivery_system_ids), s.Count(10, FIELD(delivery_system_id_loop_count), delivery_system_ids));
  s.Reserved(6, 0);
  // The count is taken in a statement of its own, before the list it limits. Each entry then takes
  // 10 bytes: a 32-bit id and a clock.
  const Extent coming = s.Count(10, FIELD(new_delivery_system_id_loop_count), new_delivery_system_ids);
  s.List(FIELD(new_delivery_system_ids), coming, {.item = "new delivery system info"});
  s.Reserved(6, 0);
  const Extent going = s.Count(10, FIELD(obsolescent_delivery_system_id_loop_count), obsolescent_delivery_system_ids);
  s.List(FIELD(obsolescent_delivery_system_ids), going, {.item = "obsolescent_delivery_system_info"});
}

void BeamhoppingTimePlanInfo::Syntax(Pass& s) {
  s.Bits(32, FIELD(beamhopping_time_plan_id));
  s.Reserved(4, 0);
  s.Bits(12, FIELD(beamhopping_time_plan_length));
  s.Reserved(6, 0);
  s.Bits(2, FIELD(time_plan_mode));
  Clock(s, CLOCK_FIELDS(time_of_application));
  Clock(s, CLOCK_FIELDS(cycle_duration));
  // The common part has 19 bytes. Mode 0 adds two clocks (12 bytes), mode 2 adds four (24 bytes),
  // and mode 3 matches no branch, so the plan ends here.
  if (time_plan_mode == kOneTransmission) {
    Clock(s, CLOCK_FIELDS(dwell_duration));
    Clock(s, CLOCK_FIELDS(on_time));
  } else if (time_plan_mode == kBitMap) {
    BitMapSyntax(s);
  } else if (time_plan_mode == kGrid) {
    Clock(s, CLOCK_FIELDS(grid_size));
    Clock(s, CLOCK_FIELDS(revisit_duration));
    Clock(s, CLOCK_FIELDS(sleep_time));
    Clock(s, CLOCK_FIELDS(sleep_duration));
  }
}

void BeamhoppingTimePlanInfo::BitMapSyntax(Pass& s) {
  s.Reserved(1, 0);
  // The size counts slots, that is bits, not bytes; it comes before current_slot, while the map
  // itself comes after.
  const Extent slots = s.Count(15, FIELD(bit_map_size), slot_transmission_on);
  s.Reserved(1, 0);
  s.Bits(15, FIELD(current_slot));
  s.Values(1, FIELD(slot_transmission_on), slots);
  // The outer remainder turns 8 into 0 for a map that already ends on a boundary: 10 slots need 6
  // bits of padding, 16 slots need none.
  const unsigned to_byte_boundary = (8 - bit_map_size % 8) % 8;
  // The list gets its length before the bits are written, so a caller need not fill it in. New
  // elements are 0 and surplus ones are cut off; bits that were already there stay.
  if (s.measuring()) padding.resize(to_byte_boundary);
  s.Values(1, FIELD(padding), to_byte_boundary);
}

void SatelliteAccessSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_satellite_access_section));
  s.RequireEq(FIELD(section_syntax_indicator), FIELD(1));
  s.Bits(1, FIELD(private_indicator));
  s.Reserved(2);
  s.Bits(12, FIELD(section_length));
  s.RequireLe(FIELD(section_length), "1021", kMaxPsiSectionLength);
  // Together with table_count this fills the 16 bits in which other long sections carry their
  // table_id_extension.
  s.Bits(6, FIELD(satellite_table_id));
  s.Bits(10, FIELD(table_count));
  s.Reserved(2);
  CheckedNumbering(s);
  s.Reserved(8, 0);

  // Every pass but printing leaves only the list of this table.
  if (s.filling() || !s.visiting()) DropOtherTables();
  // In JSON, positions and cell fragments go by the same name.
  constexpr const char* kFirstLoop = "satellite_position_v2_info_loop";
  // The three loops run to the end of the section and return. The time association has a fixed
  // size and leaves the switch, as does an id without a case, so that the remaining bytes go to
  // reserved_bytes.
  switch (satellite_table_id) {
    case kPositions:
      return s.List(kFirstLoop, satellite_position_v2_infos, kToEnd);
    case kCellFragments:
      return s.List(kFirstLoop, cell_fragment_infos, kToEnd, {.item = "cell_fragment_info"});
    case kBeamhoppingTimePlans:
      return s.List("beamhopping_time_plan_info_loop", beamhopping_time_plan_infos, kToEnd);
    case kTimeAssociation:
      TimeAssociationSyntax(s);
  }
  // A filling pass must always come here to collect the bytes; the others pass over an empty list.
  if (s.filling() || !reserved_bytes.empty()) s.Rest(FIELD(reserved_bytes));
}

// The section's equality compares all three lists whatever the id. A list that is not on the wire
// would therefore make a section differ from the copy read back from it.
void SatelliteAccessSection::DropOtherTables() {
  if (satellite_table_id != kPositions) satellite_position_v2_infos.clear();
  if (satellite_table_id != kCellFragments) cell_fragment_infos.clear();
  if (satellite_table_id != kBeamhoppingTimePlans) beamhopping_time_plan_infos.clear();
}

void SatelliteAccessSection::TimeAssociationSyntax(Pass& s) {
  constexpr uint8_t kUtcWithLeapSeconds = 1;
  // The type and the next 4 bits share a byte, whether these are leap flags or zeros, so the clock
  // starts on a byte boundary either way.
  s.Bits(4, FIELD(association_type));
  if (association_type == kUtcWithLeapSeconds) {
    s.Bits(1, FIELD(leap59));
    s.Bits(1, FIELD(leap61));
    s.Bits(1, FIELD(pastleap59));
    s.Bits(1, FIELD(pastleap61));
  } else {
    s.Reserved(4, 0);
  }
  Clock(s, CLOCK_FIELDS(ncr));
  s.Bits(64, FIELD(association_timestamp_seconds));
  s.Bits(32, FIELD(association_timestamp_nanoseconds));
}

bool SatellitePositionV2Info::operator==(const SatellitePositionV2Info& other) const {
  using T = SatellitePositionV2Info;
  const SameMembers same{*this, other};
  if (!same(&T::satellite_id, &T::position_system)) return false;
  // Both objects have the same position_system by now, so testing that of one is enough.
  if (position_system == 0) return same(&T::orbital_position, &T::west_east_flag);
  return same(&T::epoch_year, &T::day_of_the_year, &T::day_fraction, &T::mean_motion_first_derivative,
              &T::mean_motion_second_derivative, &T::drag_term, &T::inclination,
              &T::right_ascension_of_the_ascending_node, &T::eccentricity, &T::argument_of_perigree, &T::mean_anomaly,
              &T::mean_motion);
}

bool CellFragmentInfo::operator==(const CellFragmentInfo& other) const {
  using T = CellFragmentInfo;
  const SameMembers same{*this, other};
  // The flag itself is among the members compared, so the last condition holds for both objects:
  // without first_occurence, a leftover center or distance does not count.
  return same(&T::cell_fragment_id, &T::first_occurence, &T::last_occurence, &T::delivery_system_id_loop_count,
              &T::delivery_system_ids, &T::new_delivery_system_id_loop_count, &T::new_delivery_system_ids,
              &T::obsolescent_delivery_system_id_loop_count, &T::obsolescent_delivery_system_ids) &&
         (!first_occurence || same(&T::center_latitude, &T::center_longitude, &T::max_distance));
}

bool BeamhoppingTimePlanInfo::operator==(const BeamhoppingTimePlanInfo& other) const {
  using T = BeamhoppingTimePlanInfo;
  const SameMembers same{*this, other};
  if (!same(&T::beamhopping_time_plan_id, &T::beamhopping_time_plan_length, &T::time_plan_mode,
            &T::time_of_application_base, &T::time_of_application_ext, &T::cycle_duration_base,
            &T::cycle_duration_ext)) {
    return false;
  }
  switch (time_plan_mode) {
    case kOneTransmission:
      return same(&T::dwell_duration_base, &T::dwell_duration_ext, &T::on_time_base, &T::on_time_ext);
    case kBitMap:
      return same(&T::bit_map_size, &T::current_slot, &T::slot_transmission_on, &T::padding);
    case kGrid:
      return same(&T::grid_size_base, &T::grid_size_ext, &T::revisit_duration_base, &T::revisit_duration_ext,
                  &T::sleep_time_base, &T::sleep_time_ext, &T::sleep_duration_base, &T::sleep_duration_ext);
    // Mode 3 has no fields of its own, so the common part decides.
    default:
      return true;
  }
}

bool SatelliteAccessSection::operator==(const SatelliteAccessSection& other) const {
  using T = SatelliteAccessSection;
  const SameMembers same{*this, other};
  if (!same(&T::table_id, &T::section_syntax_indicator, &T::section_length, &T::version_number,
            &T::current_next_indicator, &T::section_number, &T::last_section_number, &T::CRC_32, &T::PID,
            &T::private_indicator, &T::satellite_table_id, &T::table_count, &T::satellite_position_v2_infos,
            &T::cell_fragment_infos, &T::beamhopping_time_plan_infos, &T::reserved_bytes)) {
    return false;
  }
  // For the other tables the time association members are not on the wire, and DropOtherTables
  // does not reset them, so they must not count.
  if (satellite_table_id != kTimeAssociation) return true;
  return same(&T::association_type, &T::ncr_base, &T::ncr_ext, &T::association_timestamp_seconds,
              &T::association_timestamp_nanoseconds) &&
         (association_type == 0 || same(&T::leap59, &T::leap61, &T::pastleap59, &T::pastleap61));
}

}  // namespace bitstream
