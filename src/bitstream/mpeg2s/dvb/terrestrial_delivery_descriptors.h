// The tuning parameters of DVB-T, T2 and SH (EN 300 468, 6.2.13.4 and 6.4.6), and T2-MI streams (6.4.14).
#pragma once

#include <optional>

#include "bitstream/mpeg2s/dvb/cell_descriptors.h"

namespace bitstream {

// Has a fixed layout without optional parts. The codes are kept as the raw numbers of the stream,
// not turned into units or rates.
struct TerrestrialDeliverySystemDescriptor
    : DescriptorOf<TerrestrialDeliverySystemDescriptor, TAG_terrestrial_delivery_system_descriptor> {
  // A value of 50,000,000 stands for 500 MHz.
  uint32_t centre_frequency{};  ///< In 10 Hz.
  uint8_t bandwidth{};
  uint8_t priority{};
  uint8_t time_slicing_indicator{};
  uint8_t mpe_fec_indicator{};
  uint8_t constellation{};
  uint8_t hierarchy_information{};
  uint8_t code_rate_hp_stream{};
  uint8_t code_rate_lp_stream{};
  uint8_t guard_interval{};
  uint8_t transmission_mode{};
  uint8_t other_frequency_flag{};

  TerrestrialDeliverySystemDescriptor() = default;
  // After length, the parameters follow the order of the stream. Apart from frequency they all
  // share one type, so the compiler does not notice two that are swapped.
  TerrestrialDeliverySystemDescriptor(uint8_t length, uint32_t frequency, uint8_t bandwidth_code, uint8_t high_priority,
                                      uint8_t time_slicing, uint8_t mpe_fec, uint8_t constellation_code,
                                      uint8_t hierarchy, uint8_t hp_rate, uint8_t lp_rate, uint8_t guard, uint8_t mode,
                                      uint8_t other_frequency);
  void Syntax(Pass& s) override;
  bool operator==(const TerrestrialDeliverySystemDescriptor&) const = default;
};

struct T2DeliverySystemDescriptor
    : DescriptorOf<T2DeliverySystemDescriptor, TAG_T2_delivery_system_descriptor, DvbExtensionDescriptor> {
  using Subcell = TransposerSubcell;

  // Which frequency member counts depends on tfs_flag in the enclosing parameters, so a cell
  // cannot be interpreted on its own.
  struct Cell {
    uint16_t cell_id{};
    // Counts bytes, not frequencies. Syntax requires at least 4, and since the field has 8 bits,
    // at most 63 whole frequencies (252 bytes) fit.
    uint8_t frequency_loop_length{};
    std::vector<uint32_t> centre_frequencies;  ///< With time-frequency slicing.
    uint32_t centre_frequency{};               ///< Without.
    uint8_t subcell_info_loop_length{};
    std::vector<Subcell> subcells;
    bool operator==(const Cell&) const = default;
  };

  // The optional tail of the descriptor: two bytes of codes and flags, then the cells.
  struct UniqueT2Params {
    uint8_t siso_miso = 0;
    uint8_t bandwidth = 0;
    uint8_t guard_interval = 0;
    uint8_t transmission_mode = 0;
    uint8_t other_frequency_flag = 0;
    // Applies to all cells at once: 1 selects the list of frequencies, 0 the single one.
    uint8_t tfs_flag = 0;
    std::vector<Cell> cells;

    void Syntax(Pass& s);
    bool operator==(const UniqueT2Params&) const = default;
  };

  uint8_t plp_id{};
  uint16_t t2_system_id{};
  /// Made present, as zeros, when descriptor_length has room for it; printing shows those zeros and keeps it absent.
  std::optional<UniqueT2Params> unique_t2_params;

  T2DeliverySystemDescriptor() = default;
  // Takes params by value and moves it in, so a caller can hand over its cells without copying
  // them.
  T2DeliverySystemDescriptor(uint8_t length, uint8_t plp, uint16_t system_id, UniqueT2Params params);
  void Syntax(Pass& s) override;
  bool operator==(const T2DeliverySystemDescriptor&) const = default;
};

// Holds a list of modulations, each of which states its own type and whether an interleaver
// follows.
struct ShDeliverySystemDescriptor
    : DescriptorOf<ShDeliverySystemDescriptor, TAG_SH_delivery_system_descriptor, DvbExtensionDescriptor> {
  struct Tdm {
    uint8_t polarization{};
    uint8_t roll_off{};
    uint8_t modulation_mode{};
    uint8_t code_rate{};
    uint8_t symbol_rate{};

    void Syntax(Pass& s);
    bool operator==(const Tdm&) const = default;
  };

  struct Ofdm {
    uint8_t bandwidth{};
    uint8_t priority{};
    uint8_t constellation_and_hierarchy{};
    uint8_t code_rate{};
    uint8_t guard_interval{};
    uint8_t transmission_mode{};
    uint8_t common_frequency{};

    void Syntax(Pass& s);
    bool operator==(const Ofdm&) const = default;
  };

  // The short form carries common_multiplier alone. Syntax then leaves the other four members as
  // they were.
  struct Interleaver {
    uint8_t common_multiplier{};
    uint8_t nof_late_taps{};
    uint8_t nof_slices{};
    uint8_t slice_distance{};
    uint8_t non_late_increments{};

    void Syntax(Pass& s, bool short_form);
    bool operator==(const Interleaver&) const = default;
  };

  // tdm and ofdm are both stored, but modulation_type decides which one Syntax handles. Likewise,
  // interleaver is used just when interleaver_presence is set.
  struct Modulation {
    uint8_t modulation_type{};  ///< 0 for TDM, 1 for OFDM.
    uint8_t interleaver_presence{};
    uint8_t interleaver_type{};  ///< 1 for the short form.
    Tdm tdm;
    Ofdm ofdm;
    Interleaver interleaver;

    void Syntax(Pass& s);
    // Compares all members, including the alternative that modulation_type does not select, so
    // leftovers there make two entries unequal.
    bool operator==(const Modulation&) const = default;
  };

  uint8_t diverisy_mode{};
  // Has no count in the stream: entries follow one another up to the end of the descriptor.
  std::vector<Modulation> modulation_loop;

  void Syntax(Pass& s) override;
  bool operator==(const ShDeliverySystemDescriptor&) const = default;
};

// The body is three bytes, each with reserved zero bits above its field.
struct T2MI_descriptor : DescriptorOf<T2MI_descriptor, TAG_T2MI_descriptor, DvbExtensionDescriptor> {
  uint8_t t2mi_stream_id{};
  // One less than the number of streams: 0 means one stream, and the largest 3-bit value, 7, means
  // eight.
  uint8_t num_t2mi_streams_minus_one{};
  uint8_t pcr_iscr_common_clock_flag{};

  T2MI_descriptor() = default;
  T2MI_descriptor(uint8_t length, uint8_t stream_id, uint8_t streams_minus_one, uint8_t common_clock);
  void Syntax(Pass& s) override;
  bool operator==(const T2MI_descriptor&) const = default;
};

}  // namespace bitstream
