// The tuning parameters of DVB-S, S2, S2X and S2Xv2 (EN 300 468, 6.2.13 and 6.4.6). All values stay as coded.
// Equality leaves out a scrambling sequence index and bonded channels that are not selected.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct SatelliteDeliverySystemDescriptor
    : DescriptorOf<SatelliteDeliverySystemDescriptor, TAG_satellite_delivery_system_descriptor> {
  // Eight digits with the point after the third, in GHz: 0x01222700 is 12.227 GHz. Arithmetic on
  // the raw value goes wrong, since 0x10 stands for ten and not for sixteen.
  uint32_t frequency{};         ///< BCD.
  // Four digits with one decimal, in degrees. 0x0192 with west_east_flag 1 is 19.2 degrees east.
  uint16_t orbital_position{};  ///< BCD.
  uint8_t west_east_flag{};
  uint8_t polarization{};
  uint8_t roll_off{};  ///< Only with modulation_system 1.
  uint8_t modulation_system{};
  uint8_t modulation_type{};
  // Seven digits with the point after the third, in Msymbol/s: 0x0275000 is 27.5 Msymbol/s.
  uint32_t symbol_rate{};  ///< BCD.
  uint8_t FEC_inner{};

  SatelliteDeliverySystemDescriptor() = default;
  // Takes the roll-off last, although the member stands ahead of modulation_system. The
  // neighbouring uint8_t arguments convert freely into each other, so a swapped pair still
  // compiles.
  SatelliteDeliverySystemDescriptor(uint8_t length, uint32_t bcd_frequency, uint16_t position, uint8_t east,
                                    uint8_t polarity, uint8_t system, uint8_t modulation, uint32_t rate, uint8_t fec,
                                    uint8_t roll_off_code);
  void Syntax(Pass& s) override;
  // Counts roll_off whatever modulation_system is, unlike the hand-written comparisons of the
  // later types.
  bool operator==(const SatelliteDeliverySystemDescriptor&) const = default;
};

// Has no frequency or symbol rate of its own. Those come from the
// SatelliteDeliverySystemDescriptor that accompanies it.
struct S2SatelliteDeliverySystemDescriptor
    : DescriptorOf<S2SatelliteDeliverySystemDescriptor, TAG_S2_satellite_delivery_system_descriptor> {
  uint8_t scrambling_sequence_selector{};
  uint8_t multiple_input_stream_flag{};
  // Inverted: 0 means that timeslice_number is present.
  uint8_t not_timeslice_flag{};
  uint8_t TS_GS_mode{};
  uint32_t scrambling_sequence_index{};
  uint8_t input_stream_identifier{};
  uint8_t timeslice_number{};

  void Syntax(Pass& s) override;
  // Written by hand because the index can hold a value that the selector rules out. A defaulted
  // comparison would take in a new member by itself; here it has to be considered in the
  // definition.
  bool operator==(const S2SatelliteDeliverySystemDescriptor& other) const;
};

// The tag is an extension tag, sent behind the common DVB extension tag, so its number may
// coincide with that of an ordinary descriptor.
struct S2xSatelliteDeliverySystemDescriptor
    : DescriptorOf<S2xSatelliteDeliverySystemDescriptor, TAG_S2X_satellite_delivery_system_descriptor,
                   DvbExtensionDescriptor> {
  // The tuning of one further channel. Each has its own stream flag and identifier, independent of
  // those of the main channel.
  struct ChannelBonding {
    uint32_t frequency{};
    uint16_t orbital_position{};
    uint8_t west_east_flag{};
    uint8_t polarization{};
    uint8_t bonded_channel_multiple_input_stream_flag{};
    uint8_t roll_off{};
    uint32_t symbol_rate{};
    uint8_t input_stream_identifier{};
    bool operator==(const ChannelBonding&) const = default;
  };

  uint8_t reciever_profiles{};
  uint8_t S2X_mode{};
  uint8_t scrambling_sequence_selector{};
  uint8_t TS_GS_S2X_mode{};
  uint32_t scrambling_sequence_index{};
  uint32_t frequency{};
  uint16_t orbital_position{};
  uint8_t west_east_flag{};
  uint8_t polarization{};
  uint8_t multiple_input_stream_flag{};
  uint8_t roll_off{};
  uint32_t symbol_rate{};
  uint8_t input_stream_identifier{};
  uint8_t timeslice_number{};
  uint8_t num_channel_bonds_minus_one{};
  std::vector<ChannelBonding> channel_bondings;
  std::vector<uint8_t> reserved_bytes;  ///< Only their number counts.

  void Syntax(Pass& s) override;
  bool operator==(const S2xSatelliteDeliverySystemDescriptor& other) const;
};

struct S2xv2SatelliteDeliverySystemDescriptor
    : DescriptorOf<S2xv2SatelliteDeliverySystemDescriptor, TAG_S2Xv2_satellite_delivery_system_descriptor,
                   DvbExtensionDescriptor> {
  uint32_t delivery_system_id{};
  uint8_t S2Xv2_mode{};
  uint8_t multiple_input_stream_flag{};
  uint8_t roll_off{};
  uint8_t postamble_PLI{};
  uint8_t NCR_reference{};
  uint8_t NCR_version{};
  uint8_t channel_bond{};
  uint8_t polarization{};
  uint8_t scrambling_sequence_selector{};
  uint8_t TS_GS_S2X_mode{};
  uint8_t reciever_profiles{};
  uint32_t satellite_id{};
  uint32_t frequency{};
  uint32_t symbol_rate{};
  uint8_t input_stream_identifier{};
  uint32_t scrambling_sequence_index{};
  uint8_t timeslice_number{};
  uint8_t num_channel_bonds_minus_one{};
  // Bonded channels are referred to by delivery_system_id, where the S2X descriptor spells out the
  // tuning of each.
  std::vector<uint32_t> secondary_delivery_system_id;
  uint8_t SOSF_WH_sequence_number{};
  uint8_t SFFI_selector{};
  uint8_t beam_hopping_time_plan_selector{};
  uint32_t reference_scrambling_index{};
  uint8_t SFFI{};
  uint32_t payload_scrambling_index{};
  uint32_t beamhopping_time_plan_id{};
  uint8_t superframe_pilots_WH_sequence_number{};
  std::vector<uint8_t> reserved_bytes;  ///< Only their number counts.

  void Syntax(Pass& s) override;
  bool operator==(const S2xv2SatelliteDeliverySystemDescriptor& other) const;

 private:
  void SuperframeSyntax(Pass& s);
};

}  // namespace bitstream
