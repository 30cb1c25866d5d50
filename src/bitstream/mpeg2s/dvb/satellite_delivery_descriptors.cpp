/*
 * Lays out the satellite delivery descriptors, from the plain one to S2X version 2, and compares
 * the last three. Flags and modes near the start of each Syntax decide which later fields are
 * present. A field that does not apply is either left out, which shortens the descriptor, or
 * replaced by zero bits of the same width through BitsIf. Both S2X descriptors share the mode
 * values and end with ReservedTail, which has to stay last because it deals with what the known
 * fields leave over.
 */
#include "bitstream/mpeg2s/dvb/satellite_delivery_descriptors.h"

#include "bitstream/mpeg2s/descriptors/reserved_tail.h"
#include "bitstream/mpeg2s/dvb/same_members.h"

namespace bitstream {
namespace {

// S2X_mode has 2 bits and reaches only the first three of these; S2Xv2_mode has 4 bits and can
// take them all.
enum S2xMode : uint8_t { kS2x = 1, kTimeSlicing = 2, kChannelBonding = 3, kSuperframe = 4, kTimeSlicedSuperframe = 5 };

/// A field whose place is reserved, and zero, while it does not apply.
void BitsIf(Pass& s, bool applies, unsigned bits, const char* name, uint8_t& value) {
  // Both ways pass the same number of bits, so later fields keep their place. When the field does
  // not apply, value is not touched and may still hold an old setting.
  if (applies) return s.Bits(bits, name, value);
  s.Reserved(bits, 0);
}

/// What an S2X descriptor says of its own channel and of each bonded one.
void S2xChannel(Pass& s, auto& c, const char* flag_name, uint8_t& multiple_input_streams) {
  // One channel takes 11 bytes, or 12 with its stream identifier. The flag comes in as a name and
  // a reference because the descriptor and ChannelBonding call that member differently; the other
  // members have the same names in both.
  s.Bits(32, FIELD(c.frequency));
  s.Bits(16, FIELD(c.orbital_position));
  s.Bits(1, FIELD(c.west_east_flag));
  s.Bits(2, FIELD(c.polarization));
  s.Bits(1, flag_name, multiple_input_streams);
  s.Reserved(1, 0);
  s.Bits(3, FIELD(c.roll_off));
  s.Reserved(4, 0);
  s.Bits(28, FIELD(c.symbol_rate));
  if (multiple_input_streams) s.Bits(8, FIELD(c.input_stream_identifier));
}

}  // namespace

// The arguments are the coded values, and they do not follow the wire order: roll_off_code comes
// last, although its bits precede those of system and modulation.
SatelliteDeliverySystemDescriptor::SatelliteDeliverySystemDescriptor(uint8_t length, uint32_t bcd_frequency,
                                                                     uint16_t position, uint8_t east, uint8_t polarity,
                                                                     uint8_t system, uint8_t modulation, uint32_t rate,
                                                                     uint8_t fec, uint8_t roll_off_code)
    : DescriptorOf(length),
      frequency(bcd_frequency),
      orbital_position(position),
      west_east_flag(east),
      polarization(polarity),
      roll_off(roll_off_code),
      modulation_system(system),
      modulation_type(modulation),
      symbol_rate(rate),
      FEC_inner(fec) {}

void SatelliteDeliverySystemDescriptor::Syntax(Pass& s) {
  s.Bits(32, FIELD(frequency));
  s.Bits(16, FIELD(orbital_position));
  // roll_off comes before the bit that says whether it applies, so input takes that bit first.
  if (s.reading_json()) s.Bits(1, FIELD(modulation_system));
  // The 48 bits before this leave the cursor at the byte that holds modulation_system in bit 2,
  // under 1 + 2 + 2 other bits. For 0xA6, 0xA6 >> 2 is 0x29, whose lowest bit gives 1. The test
  // for bytes left keeps front() from being called on an empty range.
  if (s.reading() && s.BytesLeft() > 0) modulation_system = RemainingBytes(s.context()).front() >> 2 & 1;
  s.Bits(1, FIELD(west_east_flag));
  s.Bits(2, FIELD(polarization));
  BitsIf(s, modulation_system, 2, FIELD(roll_off));
  // Looking ahead did not move the cursor, so the bit is still taken in its own place, which is
  // also where it gets written.
  s.Bits(1, FIELD(modulation_system));
  s.Bits(2, FIELD(modulation_type));
  s.Bits(28, FIELD(symbol_rate));
  s.Bits(4, FIELD(FEC_inner));
}

void S2SatelliteDeliverySystemDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(scrambling_sequence_selector));
  s.Bits(1, FIELD(multiple_input_stream_flag));
  s.Reserved(1, 0);
  s.Bits(1, FIELD(not_timeslice_flag));
  s.Reserved(2);
  s.Bits(2, FIELD(TS_GS_mode));
  if (scrambling_sequence_selector) {
    s.Reserved(6);
    s.Bits(18, FIELD(scrambling_sequence_index));
  }
  if (multiple_input_stream_flag) s.Bits(8, FIELD(input_stream_identifier));
  // The flag is inverted: the number is present when it is 0. A descriptor with all its optional
  // fields has 1 + 3 + 1 + 1 = 6 bytes.
  if (!not_timeslice_flag) s.Bits(8, FIELD(timeslice_number));
}

void S2xSatelliteDeliverySystemDescriptor::Syntax(Pass& s) {
  s.Bits(5, FIELD(reciever_profiles));
  s.Reserved(3, 0);
  s.Bits(2, FIELD(S2X_mode));
  s.Bits(1, FIELD(scrambling_sequence_selector));
  s.Reserved(3, 0);
  s.Bits(2, FIELD(TS_GS_S2X_mode));
  if (scrambling_sequence_selector) {
    s.Reserved(6, 0);
    s.Bits(18, FIELD(scrambling_sequence_index));
  }
  // The descriptor passes itself as the first channel; bonded ones go through the same function
  // below.
  S2xChannel(s, *this, FIELD(multiple_input_stream_flag));
  if (S2X_mode == kTimeSlicing) s.Bits(8, FIELD(timeslice_number));
  if (S2X_mode == kChannelBonding) {
    s.Reserved(7, 0);
    // The field holds the number of bonds less one, hence the last argument. Its single bit allows
    // one bond (0) or two (1), but not none.
    const Extent bonds = s.Count(1, FIELD(num_channel_bonds_minus_one), channel_bondings, 1);
    s.List(FIELD(channel_bondings), bonds, {.item = "channel_bonding"},
           [&](ChannelBonding& c) { S2xChannel(s, c, FIELD(c.bonded_channel_multiple_input_stream_flag)); });
  }
  ReservedTail(s, FIELD(reserved_bytes), 0);
}

void S2xv2SatelliteDeliverySystemDescriptor::Syntax(Pass& s) {
  s.Bits(32, FIELD(delivery_system_id));
  s.Bits(4, FIELD(S2Xv2_mode));
  s.Bits(1, FIELD(multiple_input_stream_flag));
  s.Bits(3, FIELD(roll_off));
  s.Reserved(1, 0);  // EN 300 468 (V1.17.1), 6.4.6.5.4
  s.Bits(1, FIELD(postamble_PLI));
  s.Bits(1, FIELD(NCR_reference));
  s.Bits(1, FIELD(NCR_version));
  s.Bits(2, FIELD(channel_bond));
  s.Bits(2, FIELD(polarization));
  // In the other modes the selector's bit is a reserved zero and the member keeps whatever it
  // held. That is why the index below depends on this condition as well as on the selector.
  const bool may_be_scrambled = S2Xv2_mode == kS2x || S2Xv2_mode == kTimeSlicing;
  BitsIf(s, may_be_scrambled, 1, FIELD(scrambling_sequence_selector));
  s.Bits(2, FIELD(TS_GS_S2X_mode));
  s.Bits(5, FIELD(reciever_profiles));
  s.Bits(24, FIELD(satellite_id));
  s.Bits(32, FIELD(frequency));
  s.Bits(32, FIELD(symbol_rate));
  if (multiple_input_stream_flag) s.Bits(8, FIELD(input_stream_identifier));
  if (may_be_scrambled && scrambling_sequence_selector) {
    s.Reserved(6, 0);
    s.Bits(18, FIELD(scrambling_sequence_index));
  }
  // Mode 5 is both time sliced and a superframe, so it has this number and also the superframe
  // fields further down.
  if (S2Xv2_mode == kTimeSlicing || S2Xv2_mode == kTimeSlicedSuperframe) s.Bits(8, FIELD(timeslice_number));
  // Only the value 1 brings the list of secondary systems, again one or two of them, with 4 bytes
  // each.
  if (channel_bond == 1) {
    s.Reserved(7, 0);
    const Extent bonds = s.Count(1, FIELD(num_channel_bonds_minus_one), secondary_delivery_system_id, 1);
    s.Values(32, FIELD(secondary_delivery_system_id), bonds);
  }
  if (S2Xv2_mode == kSuperframe || S2Xv2_mode == kTimeSlicedSuperframe) SuperframeSyntax(s);
  ReservedTail(s, FIELD(reserved_bytes), 0);
}

// These fields take 8 bytes, or 12 with a beam hopping plan. An SFFI that is not selected still
// occupies its 4 bits.
void S2xv2SatelliteDeliverySystemDescriptor::SuperframeSyntax(Pass& s) {
  s.Bits(8, FIELD(SOSF_WH_sequence_number));
  s.Bits(1, FIELD(SFFI_selector));
  s.Bits(1, FIELD(beam_hopping_time_plan_selector));
  s.Reserved(2, 0);
  s.Bits(20, FIELD(reference_scrambling_index));
  BitsIf(s, SFFI_selector, 4, FIELD(SFFI));
  s.Bits(20, FIELD(payload_scrambling_index));
  if (beam_hopping_time_plan_selector) s.Bits(32, FIELD(beamhopping_time_plan_id));
  s.Bits(5, FIELD(superframe_pilots_WH_sequence_number));
  s.Reserved(3);
}

bool S2SatelliteDeliverySystemDescriptor::operator==(const S2SatelliteDeliverySystemDescriptor& other) const {
  using T = S2SatelliteDeliverySystemDescriptor;
  const SameMembers same{*this, other};
  // Only the scrambling index depends on its flag. The stream identifier and the timeslice number
  // count even when they are not on the wire, so leftovers there make two descriptors differ.
  return DescriptorOf::operator==(other) &&
         same(&T::scrambling_sequence_selector, &T::multiple_input_stream_flag, &T::not_timeslice_flag, &T::TS_GS_mode,
              &T::input_stream_identifier, &T::timeslice_number) &&
         (!scrambling_sequence_selector || same(&T::scrambling_sequence_index));
}

bool S2xSatelliteDeliverySystemDescriptor::operator==(const S2xSatelliteDeliverySystemDescriptor& other) const {
  using T = S2xSatelliteDeliverySystemDescriptor;
  const SameMembers same{*this, other};
  // Besides the scrambling index, the bonds and their count are left out unless the mode is
  // channel bonding; timeslice_number counts in every mode.
  return DescriptorOf::operator==(other) &&
         same(&T::reciever_profiles, &T::S2X_mode, &T::scrambling_sequence_selector, &T::TS_GS_S2X_mode, &T::frequency,
              &T::orbital_position, &T::west_east_flag, &T::polarization, &T::multiple_input_stream_flag, &T::roll_off,
              &T::symbol_rate, &T::input_stream_identifier, &T::timeslice_number, &T::reserved_bytes) &&
         (!scrambling_sequence_selector || same(&T::scrambling_sequence_index)) &&
         (S2X_mode != kChannelBonding || same(&T::num_channel_bonds_minus_one, &T::channel_bondings));
}

bool S2xv2SatelliteDeliverySystemDescriptor::operator==(const S2xv2SatelliteDeliverySystemDescriptor& other) const {
  using T = S2xv2SatelliteDeliverySystemDescriptor;
  const SameMembers same{*this, other};
  // The superframe members count in all modes, while the secondary systems count only when
  // channel_bond is 1, the same test that puts them on the wire.
  return DescriptorOf::operator==(other) &&
         same(&T::delivery_system_id, &T::S2Xv2_mode, &T::multiple_input_stream_flag, &T::roll_off, &T::postamble_PLI,
              &T::NCR_reference, &T::NCR_version, &T::channel_bond, &T::polarization, &T::scrambling_sequence_selector,
              &T::TS_GS_S2X_mode, &T::reciever_profiles, &T::satellite_id, &T::frequency, &T::symbol_rate,
              &T::input_stream_identifier, &T::timeslice_number, &T::SOSF_WH_sequence_number, &T::SFFI_selector,
              &T::beam_hopping_time_plan_selector, &T::reference_scrambling_index, &T::SFFI,
              &T::payload_scrambling_index, &T::beamhopping_time_plan_id, &T::superframe_pilots_WH_sequence_number,
              &T::reserved_bytes) &&
         (!scrambling_sequence_selector || same(&T::scrambling_sequence_index)) &&
         (channel_bond != 1 || same(&T::num_channel_bonds_minus_one, &T::secondary_delivery_system_id));
}

}  // namespace bitstream
