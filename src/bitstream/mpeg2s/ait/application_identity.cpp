/*
 * Lays out the identifier and the profile field by field. The bits must add up to each type's
 * `kSize` (48 for 6 bytes, 40 for 5), because descriptors size their lists by it.
 */
#include "bitstream/mpeg2s/ait/application_identity.h"

namespace bitstream {

void ApplicationIdentifier::Walk(Pass& s) {
  const NodeGuard node = s.Node("application_identifier");
  Syntax(s);
}

void ApplicationIdentifier::Syntax(Pass& s) {
  const ScopeGuard scope = s.Scope("application_identifier");
  s.Bits(32, FIELD(organization_id));
  s.Bits(16, FIELD(application_id));
}

void ApplicationProfile::Syntax(Pass& s) {
  const ScopeGuard scope = s.Scope();
  s.Bits(16, FIELD(application_profile));
  s.Bits(8, FIELD(version_major));
  s.Bits(8, FIELD(version_minor));
  s.Bits(8, FIELD(version_micro));
}

}  // namespace bitstream
