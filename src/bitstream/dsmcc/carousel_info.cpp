#include "bitstream/dsmcc/carousel_info.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

void ServiceGatewayInfo::Syntax(Pass& s) {
  s.LogAs(log_sources::kDsmccHeaders);
  {
    const auto group = s.Group("IOP_IOR");
    s.Nested(IOP_IOR);
  }
  s.List(FIELD(downloadTaps), s.Count(8, FIELD(downloadTaps_count), downloadTaps), {.item = "download_tap"});
  s.Bits(8, FIELD(serviceContextList_count));
  s.RequireEq(FIELD(serviceContextList_count), FIELD(0));
  s.Bits(16, FIELD(userInfoLength));
  s.RequireEq(FIELD(userInfoLength), FIELD(0));
}

void HbbtvBiopModuleInfo::Syntax(Pass& s) {
  s.LogAs(log_sources::kDsmccHeaders);
  const ScopeGuard scope = s.Scope();
  s.Bits(32, FIELD(moduleTimeOut));
  s.Bits(32, FIELD(blockTimeOut));
  s.Bits(32, FIELD(minBlockTime));
  s.List(FIELD(taps), s.Count(8, FIELD(taps_count), taps));
  const Pass::Region loop = s.Length(8, FIELD(userInfoLength), {.checked = true});
  BiopDescriptorLoop(s, descriptors);
}

}  // namespace bitstream
