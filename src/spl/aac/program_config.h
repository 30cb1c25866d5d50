// The program_config_element, which lists the channels of an AAC stream (ISO/IEC 14496-3, 4.4.1.1).
// Twin of bitstream/aac/program_config.h: that one has the whole syntax to print and write, this one what the
// demultiplexer needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/frame/bit_writer.h"

namespace SPL_AAC {

/// ID_PCE, the syntactic element that introduces it in a raw data block (table 4.85).
inline constexpr uint32_t kProgramConfigElementId = 5;

/// The comment is aligned to the start of the reader's or writer's buffer.
struct ProgramConfigElement {
  struct Element {
    uint8_t flag{};  ///< is_cpe; is_ind_sw for a coupling channel; not coded for LFE and data elements.
    uint8_t tag_select{};
  };
  struct ElementList {
    uint8_t count{};
    std::array<Element, 16> elements{};
  };

  /// False when the data end early or list no channel.
  bool Read(SPL::BitstreamReader& bits);
  void Write(SPL::BitstreamWriter& bits) const;

  uint8_t GetChannelCount() const;

  uint8_t element_instance_tag{};
  uint8_t object_type{};
  uint8_t sampling_frequency_index{};
  uint8_t mono_mixdown_present{};
  uint8_t mono_mixdown_element_number{};
  uint8_t stereo_mixdown_present{};
  uint8_t stereo_mixdown_element_number{};
  uint8_t matrix_mixdown_idx_present{};
  uint8_t matrix_mixdown_idx{};
  uint8_t pseudo_surround_enable{};
  ElementList front;
  ElementList side;
  ElementList back;
  ElementList lfe;
  ElementList assoc_data;
  ElementList valid_cc;
  uint8_t comment_field_bytes{};
  std::array<uint8_t, 256> comment_field_data{};
};

}  // namespace SPL_AAC
