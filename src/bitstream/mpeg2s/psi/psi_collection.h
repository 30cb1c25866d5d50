// All PSI and DVB SI tables of one transport stream.
#pragma once

#include "bitstream/mpeg2s/psi/psi_table.h"
#include "bitstream/mpeg2s/psi/table_mask.h"

namespace bitstream {

/// A copy shares its sections with the collection that it was made from.
struct ProgramSpecificInformation final : IStream {
  /// Indexes a table that exists for this transport stream and for others.
  enum Group : size_t { kActual, kOther };

  PsiTable pat;
  PsiTable cat;
  PsiTableMap pmt;  ///< By program_number.
  PsiTable tsdt;
  std::array<PsiTableMap, 2> nit;            ///< By network_id.
  PsiTableMap sat;                           ///< By satellite_table_id and table_count.
  PsiTableMap bat;                           ///< By bouquet_id.
  std::array<PsiTableMap, 2> sdt;            ///< By original_network_id and transport_stream_id.
  std::array<PsiTableMap, 2> eit_pf;         ///< By those two and service_id.
  std::array<PsiTableMap, 32> eit_schedule;  ///< Likewise; one map for each table_id from 0x50 on.
  // The latest section of each.
  Shared<Section> rst;
  Shared<Section> tdt;
  Shared<Section> tot;
  PsiTableMap ait;  ///< By application_type.

  uint64_t program_count = 0;
  uint64_t video_program_count = 0;
  uint64_t audio_program_count = 0;  ///< With audio and no video.
  uint64_t other_program_count = 0;
  uint64_t bitrate = 0;  ///< Of the reader's input, in bit/s of wall-clock time.
  /// The kinds that have been stored, and the only ones that are output: narrow it in a copy to get a subset.
  uint32_t table_mask = 0;

  /// Replaces everything with the current sections in the data, up to the first that is cut short.
  Result Read(BitstreamContext& context) override;
  /// The current sections, back to back; never those of the SAT, RST or AIT.
  Result Write(BitstreamContext& context) override;
  Result Measure(BitstreamContext& context) override;
  /// Text and hex show what `Write` emits. For JSON see psi_json.h.
  Result Visit(BitstreamContext& context) override;

  /// Whether the mandatory tables are there, and all that the PAT points to. Logs the first that is not.
  bool IsValid() const;
  /// Leaves out the SAT, the RST, the counts, the bitrate and the mask.
  bool operator==(const ProgramSpecificInformation& other) const;
};

/// Compares only what describes this transport stream now: the current PAT, CAT, TSDT, PMTs, NIT, BAT and SDT.
bool EqualCurrentTables(const ProgramSpecificInformation& a, const ProgramSpecificInformation& b);

}  // namespace bitstream
