/*
 * Ties the PSI sections to their table_ids, one each.
 */
#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows PsiSectionRows() {
  // The program association section has table_id 0, which works as a first tag: a last_tag of 0
  // means the same as the first, so the range is 0 to 0.
  static constexpr Row kRows[] = {
      RowOf<ProgramAssociationSection>(),
      RowOf<CA_section>(),
      RowOf<ProgramMapSection>(),
      RowOf<TsDescriptionSection>(),
  };
  return kRows;
}

}  // namespace bitstream
