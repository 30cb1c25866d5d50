// The container of a PVA stream.
#pragma once

#include <cstdint>

#include "spl/detect/packet_container.h"
#include "spl/pva/es_stream.h"

namespace SPL_PVA {

/// `kPacket` comes with the header's event as the item.
enum class E_PVAStreamState : uint32_t { kPacket, kStreamAdded, kCurrentStreamChanged };

class PVAStream : public SPL::PacketContainer<PVAEStream, E_PVAStreamState> {
 public:
  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override;
  virtual bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip);

  /// Gives `target` a fresh parser stream for each created stream of MPEG video or MPEG audio.
  virtual void CopyStreamsTo(PVAStream* target);

  Detector* CreateStreamForId(const StreamIdentifier& id) override;
  Detector* CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) override;
};

}  // namespace SPL_PVA
