#include "bitstream/mpeg2s/psi/psi_origin_info.h"

#include "bitstream/common/pass.h"

namespace bitstream {

void PsiOriginInfo::Syntax(Pass& s) {
  constexpr char kNode[] = "psi_origin_info";
  if (!s.visiting()) return;
  if (s.writing_json() && source_url.empty() && original_PID == 0) return;
  if (s.reading_json() && !JsonHasMember(s.context(), kNode)) {
    source_url.clear();
    original_PID = 0;
    return;
  }
  const NodeGuard node = s.Node(kNode);
  s.JsonString(FIELD(source_url));
  s.Bits(13, FIELD(original_PID));
}

}  // namespace bitstream
