// The satellite access table (EN 300 468, 5.2.11): positions, cells, clock association and beam hopping plans.
//
// All values stay as coded. Each `_base` and `_ext` pair is a network clock reference, coded like a PCR.
// Equality leaves out the members of the alternatives that are not selected.
#pragma once

#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

struct SatellitePositionV2Info {
  uint32_t satellite_id{};
  uint8_t position_system{};  ///< 0 for a geostationary position, 1 for the orbit elements.
  uint16_t orbital_position{};
  uint8_t west_east_flag{};
  uint8_t epoch_year{};
  uint16_t day_of_the_year{};
  // The bits of IEEE 754 single-precision numbers.
  uint32_t day_fraction{};
  uint32_t mean_motion_first_derivative{};
  uint32_t mean_motion_second_derivative{};
  uint32_t drag_term{};
  uint32_t inclination{};
  uint32_t right_ascension_of_the_ascending_node{};
  uint32_t eccentricity{};
  uint32_t argument_of_perigree{};
  uint32_t mean_anomaly{};
  uint32_t mean_motion{};

  void Syntax(Pass& s);
  bool operator==(const SatellitePositionV2Info& other) const;
};

struct NewDeliverySystemInfo {
  uint32_t new_delivery_system_id{};
  uint64_t time_of_application_base{};
  uint16_t time_of_application_ext{};

  void Syntax(Pass& s);
  bool operator==(const NewDeliverySystemInfo&) const = default;
};

struct ObsolescentDeliverySystemInfo {
  uint32_t obsolescent_delivery_system_id{};
  uint64_t time_of_obsolescence_base{};
  uint16_t time_of_obsolescence_ext{};

  void Syntax(Pass& s);
  bool operator==(const ObsolescentDeliverySystemInfo&) const = default;
};

struct CellFragmentInfo {
  uint32_t cell_fragment_id{};
  uint8_t first_occurence{};
  uint8_t last_occurence{};
  uint32_t center_latitude{};   ///< 18 bits of two's complement, not extended.
  uint32_t center_longitude{};  ///< Likewise, 19 bits.
  uint32_t max_distance{};
  uint16_t delivery_system_id_loop_count{};
  std::vector<uint32_t> delivery_system_ids;
  uint16_t new_delivery_system_id_loop_count{};
  std::vector<NewDeliverySystemInfo> new_delivery_system_ids;
  uint16_t obsolescent_delivery_system_id_loop_count{};
  std::vector<ObsolescentDeliverySystemInfo> obsolescent_delivery_system_ids;

  void Syntax(Pass& s);
  bool operator==(const CellFragmentInfo& other) const;
};

struct BeamhoppingTimePlanInfo {
  uint32_t beamhopping_time_plan_id{};
  uint16_t beamhopping_time_plan_length{};  ///< Carried, but neither used nor set.
  uint8_t time_plan_mode{};
  uint64_t time_of_application_base{};
  uint16_t time_of_application_ext{};
  uint64_t cycle_duration_base{};
  uint16_t cycle_duration_ext{};
  // Mode 0.
  uint64_t dwell_duration_base{};
  uint16_t dwell_duration_ext{};
  uint64_t on_time_base{};
  uint16_t on_time_ext{};
  // Mode 1; the lists hold one bit in each element.
  uint16_t bit_map_size{};
  uint16_t current_slot{};
  std::vector<uint8_t> slot_transmission_on;
  std::vector<uint8_t> padding;
  // Mode 2.
  uint64_t grid_size_base{};
  uint16_t grid_size_ext{};
  uint64_t revisit_duration_base{};
  uint16_t revisit_duration_ext{};
  uint64_t sleep_time_base{};
  uint16_t sleep_time_ext{};
  uint64_t sleep_duration_base{};
  uint16_t sleep_duration_ext{};

  void Syntax(Pass& s);
  bool operator==(const BeamhoppingTimePlanInfo& other) const;

 private:
  void BitMapSyntax(Pass& s);
};

/// Only the members of the table that `satellite_table_id` names are on the wire.
struct SatelliteAccessSection : SectionOf<SatelliteAccessSection, TABLE_ID_satellite_access_section> {
  enum TableId : uint8_t { kPositions = 0, kCellFragments = 1, kTimeAssociation = 2, kBeamhoppingTimePlans = 3 };

  uint8_t private_indicator = 1;
  uint8_t satellite_table_id{};
  uint16_t table_count{};

  std::vector<SatellitePositionV2Info> satellite_position_v2_infos;
  std::vector<CellFragmentInfo> cell_fragment_infos;
  std::vector<BeamhoppingTimePlanInfo> beamhopping_time_plan_infos;

  uint8_t association_type{};
  uint8_t leap59{};
  uint8_t leap61{};
  uint8_t pastleap59{};
  uint8_t pastleap61{};
  uint64_t ncr_base{};
  uint16_t ncr_ext{};
  uint64_t association_timestamp_seconds{};
  uint32_t association_timestamp_nanoseconds{};

  /// What follows the time association, or all of a table that we do not know.
  std::vector<uint8_t> reserved_bytes;

  void Syntax(Pass& s) override;
  /// Unlike that of other sections, it compares `PID` too.
  bool operator==(const SatelliteAccessSection& other) const;

 private:
  void DropOtherTables();
  void TimeAssociationSyntax(Pass& s);
};

}  // namespace bitstream
