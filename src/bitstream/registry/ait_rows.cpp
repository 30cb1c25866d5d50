#include "bitstream/mpeg2s/ait/application_information_section.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows AitRows() {
  static constexpr Row kRows[] = {
      RowOf<ApplicationInformationSection>(),
  };
  return kRows;
}

}  // namespace bitstream
