// The cells of a network: their extent, their frequencies and the changes planned for them (EN 300 468, 6.2 and 6.4.9).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// A subcell that is served on a frequency of its own.
struct TransposerSubcell {
  // Size in bytes, 8+32 bits. SubcellLoop divides its loop by it, so it must change together with
  // Syntax.
  static constexpr unsigned kSize = 5;

  uint8_t cell_id_extension{};
  uint32_t transposer_frequency{};

  void Syntax(Pass& s);
  bool operator==(const TransposerSubcell&) const = default;
};

// Shared by the cell list and the cell frequency link. A Subcell type must offer kSize and a
// Syntax of its own. The length counts bytes, not entries: 15 stands for three TransposerSubcell
// records of 5 bytes.
template <class Subcell>
void SubcellLoop(Pass& s, uint8_t& subcell_info_loop_length, std::vector<Subcell>& subcells) {
  // Kept as a named local so that the region still bounds the list on the next line.
  const Pass::Region loop = s.Length(8, FIELD(subcell_info_loop_length));
  s.List(FIELD(subcells), Fitting(Subcell::kSize), {.item = "subcell"});
}

/// The further frequencies on which a multiplex is sent.
struct FrequencyListDescriptor : DescriptorOf<FrequencyListDescriptor, TAG_frequency_list_descriptor> {
  // Two bits on the wire, so 0 to 3.
  uint8_t coding_type{};
  // Raw 32-bit values; no unit is applied to them here.
  std::vector<uint32_t> centre_frequencies;

  FrequencyListDescriptor() = default;
  FrequencyListDescriptor(uint8_t length, uint8_t coding, std::vector<uint32_t> frequencies);
  void Syntax(Pass& s) override;
  bool operator==(const FrequencyListDescriptor&) const = default;
};

struct CellListDescriptor : DescriptorOf<CellListDescriptor, TAG_cell_list_descriptor> {
  struct Subcell {
    // Size in bytes: 8+16+16+12+12 bits make 64.
    static constexpr unsigned kSize = 8;

    uint8_t cell_id_extension{};
    // The raw 16 bits, held unsigned; Syntax applies neither sign nor scale.
    uint16_t subcell_latitude{};
    uint16_t subcell_longitude{};
    // Twelve bits on the wire, so at most 4095, as for the next member.
    uint16_t subcell_extent_of_latitude{};
    uint16_t subcell_extent_of_longitude{};

    void Syntax(Pass& s);
    bool operator==(const Subcell&) const = default;
  };

  // Has no Syntax of its own: the lambda in CellListDescriptor::Syntax lists its fields, so a new
  // member needs a line there too.
  struct Cell {
    uint16_t cell_id{};
    uint16_t cell_latitude{};
    uint16_t cell_longitude{};
    uint16_t cell_extent_of_latitude{};
    uint16_t cell_extent_of_longitude{};
    // Bytes taken by the subcells. It takes part in the comparison, so cells with equal subcells
    // but different stored lengths are unequal.
    uint8_t subcell_info_loop_length{};
    std::vector<Subcell> subcells;
    bool operator==(const Cell&) const = default;
  };

  std::vector<Cell> cells;

  void Syntax(Pass& s) override;
  bool operator==(const CellListDescriptor&) const = default;
};

struct CellFrequencyLinkDescriptor : DescriptorOf<CellFrequencyLinkDescriptor, TAG_cell_frequency_link_descriptor> {
  using Subcell = TransposerSubcell;

  struct Cell {
    uint16_t cell_id{};
    uint32_t frequency{};
    uint8_t subcell_info_loop_length{};
    std::vector<Subcell> subcells;
    bool operator==(const Cell&) const = default;
  };

  std::vector<Cell> cells;

  CellFrequencyLinkDescriptor() = default;
  // Takes the cells as they are, including the loop length stored in each.
  CellFrequencyLinkDescriptor(uint8_t length, std::vector<Cell> linked_cells);
  void Syntax(Pass& s) override;
  bool operator==(const CellFrequencyLinkDescriptor&) const = default;
};

struct NetworkChangeNotifyDescriptor
    : DescriptorOf<NetworkChangeNotifyDescriptor, TAG_network_change_notify_descriptor, DvbExtensionDescriptor> {
  struct NetworkChange {
    uint8_t network_change_id{};
    uint8_t network_change_version{};
    uint64_t start_time_of_change{};  ///< MJD and BCD.
    uint32_t change_duration{};       ///< BCD.
    uint8_t reciever_category{};
    // Decides whether the two invariant_ts ids are on the wire. The comparison looks at those ids
    // whatever the flag says.
    uint8_t invariant_ts_present{};
    uint8_t change_type{};
    uint8_t message_id{};
    uint16_t invariant_ts_tsid{};
    uint16_t invariant_ts_onid{};

    void Syntax(Pass& s);
    bool operator==(const NetworkChange&) const = default;
  };

  struct Cell {
    uint16_t cell_id{};
    // Bytes, not changes: one change without the ids and one with them give 12+16 = 28.
    uint8_t loop_length{};
    std::vector<NetworkChange> network_changes;
    bool operator==(const Cell&) const = default;
  };

  std::vector<Cell> cells;

  void Syntax(Pass& s) override;
  bool operator==(const NetworkChangeNotifyDescriptor&) const = default;
};

}  // namespace bitstream
