// What an object carousel puts into the raw bytes of its download messages (TR 101 202, clause 4.7).
#pragma once

#include "bitstream/dsmcc/descriptors.h"
#include "bitstream/dsmcc/object_reference.h"

namespace bitstream {

/// Read refuses service contexts and user information.
struct ServiceGatewayInfo : SyntaxObject {
  IopIor IOP_IOR;
  uint8_t downloadTaps_count{};
  std::vector<DsmTap> downloadTaps;
  uint8_t serviceContextList_count{};
  uint16_t userInfoLength{};

  void Syntax(Pass& s) override;
  bool operator==(const ServiceGatewayInfo&) const = default;
};

struct HbbtvBiopModuleInfo : SyntaxObject {
  uint32_t moduleTimeOut{};
  uint32_t blockTimeOut{};
  uint32_t minBlockTime{};
  uint8_t taps_count{};
  std::vector<Tap> taps;
  uint8_t userInfoLength{};
  BiopDescriptorList descriptors;

  void Syntax(Pass& s) override;
  bool operator==(const HbbtvBiopModuleInfo&) const = default;
};

}  // namespace bitstream
