#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows PsiSectionRows() {
  static constexpr Row kRows[] = {
      RowOf<ProgramAssociationSection>(),
      RowOf<CA_section>(),
      RowOf<TsDescriptionSection>(),
  };
  return kRows;
}

}  // namespace bitstream
