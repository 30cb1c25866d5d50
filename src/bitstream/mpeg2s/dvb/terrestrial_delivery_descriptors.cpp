/*
 * Lays out the descriptors that carry tuning parameters for terrestrial, T2 and SH delivery, and
 * the one for T2-MI streams. A Syntax method names its fields in stream order, and the Pass it
 * receives decides whether they are read, written or shown, so one description serves all these
 * uses. Nested structures carry on with the same Pass and so continue at its current position.
 * Flags and lengths steer the parts that come after them, so the order of the calls is the format
 * itself.
 */
#include "bitstream/mpeg2s/dvb/terrestrial_delivery_descriptors.h"
#include "bitstream/common/log_sources.h"

#include <utility>

namespace bitstream {

TerrestrialDeliverySystemDescriptor::TerrestrialDeliverySystemDescriptor(
    uint8_t length, uint32_t frequency, uint8_t bandwidth_code, uint8_t high_priority, uint8_t time_slicing,
    uint8_t mpe_fec, uint8_t constellation_code, uint8_t hierarchy, uint8_t hp_rate, uint8_t lp_rate, uint8_t guard,
    uint8_t mode, uint8_t other_frequency)
    : DescriptorOf(length),
      centre_frequency(frequency),
      bandwidth(bandwidth_code),
      priority(high_priority),
      time_slicing_indicator(time_slicing),
      mpe_fec_indicator(mpe_fec),
      constellation(constellation_code),
      hierarchy_information(hierarchy),
      code_rate_hp_stream(hp_rate),
      code_rate_lp_stream(lp_rate),
      guard_interval(guard),
      transmission_mode(mode),
      other_frequency_flag(other_frequency) {}

// The fields add up to 88 bits, or 11 bytes: 32 for the frequency, 24 for the codes and flags with
// their two reserved bits, and 32 reserved at the end.
void TerrestrialDeliverySystemDescriptor::Syntax(Pass& s) {
  s.Bits(32, FIELD(centre_frequency));
  s.Bits(3, FIELD(bandwidth));
  s.Bits(1, FIELD(priority));
  s.Bits(1, FIELD(time_slicing_indicator));
  s.Bits(1, FIELD(mpe_fec_indicator));
  s.Reserved(2);
  s.Bits(2, FIELD(constellation));
  s.Bits(3, FIELD(hierarchy_information));
  s.Bits(3, FIELD(code_rate_hp_stream));
  s.Bits(3, FIELD(code_rate_lp_stream));
  s.Bits(2, FIELD(guard_interval));
  s.Bits(2, FIELD(transmission_mode));
  s.Bits(1, FIELD(other_frequency_flag));
  s.Reserved(32);
}

// The optional ends up present whatever the length says, so Syntax handles the parameters even if
// length is 4.
T2DeliverySystemDescriptor::T2DeliverySystemDescriptor(uint8_t length, uint8_t plp, uint16_t system_id,
                                                       UniqueT2Params params)
    : DescriptorOf(length), plp_id(plp), t2_system_id(system_id), unique_t2_params(std::move(params)) {}

void T2DeliverySystemDescriptor::Syntax(Pass& s) {
  // One byte of extension tag, one of plp_id and two of t2_system_id.
  constexpr uint8_t kShortFormLength = 4;
  s.Bits(8, FIELD(plp_id));
  s.Bits(16, FIELD(t2_system_id));
  const bool has_room = descriptor_length > kShortFormLength;
  // Drops what an earlier Read left, so that a short descriptor read into the same object ends up
  // without parameters. This has to come before the presence test on the next line.
  if (s.reading()) unique_t2_params.reset();
  if (has_room && !unique_t2_params && (s.filling() || !s.visiting())) unique_t2_params = UniqueT2Params();
  if (unique_t2_params) {
    unique_t2_params->Syntax(s);
  } else if (has_room) {
    // A pass that only visits must not change the descriptor, so it walks a temporary instead of
    // filling the optional.
    UniqueT2Params().Syntax(s);
  }
}

void T2DeliverySystemDescriptor::UniqueT2Params::Syntax(Pass& s) {
  s.Bits(2, FIELD(siso_miso));
  s.Bits(4, FIELD(bandwidth));
  s.Reserved(2);
  s.Bits(3, FIELD(guard_interval));
  s.Bits(3, FIELD(transmission_mode));
  s.Bits(1, FIELD(other_frequency_flag));
  s.Bits(1, FIELD(tfs_flag));
  // The cells have no count in the stream and run to the end. tfs_flag is already known here, and
  // it picks the same form for each cell.
  s.List(FIELD(cells), kToEnd, {.item = "cell"}, [&](Cell& c) {
    s.Bits(16, FIELD(c.cell_id));
    if (tfs_flag) {
      // The region ends with this block, so kToEnd stops the frequencies at the loop length and
      // the subcell loop stays outside it. A length of 12 holds three frequencies of 4 bytes.
      const Pass::Region loop = s.Length(8, FIELD(c.frequency_loop_length));
      s.LogAs(log_sources::kMpeg2sDescriptors, "operator ()");
      s.RequireGe(FIELD(c.frequency_loop_length), "((32) / 8)", 4);
      s.LogAs(log_sources::kMpeg2sDescriptors);
      s.Values(32, FIELD(c.centre_frequencies), kToEnd);
    } else {
      s.Bits(32, FIELD(c.centre_frequency));
    }
    SubcellLoop(s, c.subcell_info_loop_length, c.subcells);
  });
}

void ShDeliverySystemDescriptor::Tdm::Syntax(Pass& s) {
  const auto group = s.Group("TDM");
  s.Bits(2, FIELD(polarization));
  s.Bits(2, FIELD(roll_off));
  s.Bits(2, FIELD(modulation_mode));
  s.Bits(4, FIELD(code_rate));
  s.Bits(5, FIELD(symbol_rate));
  s.Reserved(1);
}

void ShDeliverySystemDescriptor::Ofdm::Syntax(Pass& s) {
  const auto group = s.Group("OFDM");
  s.Bits(3, FIELD(bandwidth));
  s.Bits(1, FIELD(priority));
  s.Bits(3, FIELD(constellation_and_hierarchy));
  s.Bits(4, FIELD(code_rate));
  s.Bits(2, FIELD(guard_interval));
  s.Bits(2, FIELD(transmission_mode));
  s.Bits(1, FIELD(common_frequency));
}

void ShDeliverySystemDescriptor::Interleaver::Syntax(Pass& s, bool short_form) {
  const auto group = s.Group("interleaver");
  s.Bits(6, FIELD(common_multiplier));
  // The short form is 6 + 2 bits, one byte. The long form is 6 + 6 + 6 + 8 + 6 = 32 bits, four
  // bytes.
  if (short_form) {
    s.Reserved(2);
    return;
  }
  s.Bits(6, FIELD(nof_late_taps));
  s.Bits(6, FIELD(nof_slices));
  s.Bits(8, FIELD(slice_distance));
  s.Bits(6, FIELD(non_late_increments));
}

void ShDeliverySystemDescriptor::Modulation::Syntax(Pass& s) {
  s.Bits(1, FIELD(modulation_type));
  s.Bits(1, FIELD(interleaver_presence));
  s.Bits(1, FIELD(interleaver_type));
  s.Reserved(5);
  // Both alternatives take 16 bits, so an entry has 3 bytes without an interleaver, 4 with the
  // short form and 7 with the long one. The alternative that is not chosen is left untouched.
  modulation_type ? ofdm.Syntax(s) : tdm.Syntax(s);
  if (interleaver_presence) interleaver.Syntax(s, interleaver_type);
}

void ShDeliverySystemDescriptor::Syntax(Pass& s) {
  s.Bits(4, FIELD(diverisy_mode));
  s.Reserved(4);
  s.List(FIELD(modulation_loop), kToEnd, {.item = "modulation"});
}

T2MI_descriptor::T2MI_descriptor(uint8_t length, uint8_t stream_id, uint8_t streams_minus_one, uint8_t common_clock)
    : DescriptorOf(length),
      t2mi_stream_id(stream_id),
      num_t2mi_streams_minus_one(streams_minus_one),
      pcr_iscr_common_clock_flag(common_clock) {}

void T2MI_descriptor::Syntax(Pass& s) {
  // The 4 is the extension tag byte plus the 24 bits laid out below.
  RequireLength(s, "payload_len", 4);
  s.Reserved(5, 0);
  s.Bits(3, FIELD(t2mi_stream_id));
  s.Reserved(5, 0);
  s.Bits(3, FIELD(num_t2mi_streams_minus_one));
  s.Reserved(7, 0);
  s.Bits(1, FIELD(pcr_iscr_common_clock_flag));
}

}  // namespace bitstream
