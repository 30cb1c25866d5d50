// The container of an MPEG-1 system stream.
#pragma once

#include <cstdint>

#include "spl/detect/packet_container.h"
#include "spl/ss/consumer.h"
#include "spl/ss/es_stream.h"

namespace SPL_SS {

using PackEvent = SPL::BaseEventParser<SSHdrPack>;
using SystemHeaderEvent = SPL::BaseEventParser<SPL_PS::PSHdrSysPack>;

/// The first three come with their header's event as the item.
enum class E_SystemStreamState : uint32_t { kPacket, kPackHeader, kSystemHeader, kStreamAdded, kCurrentStreamChanged };

/// Only audio and video get a detector; other packets are passed over unless a stream was added for them.
class SSSystemStream : public SPL::PacketContainer<SSESStream, E_SystemStreamState> {
 public:
  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override;
  virtual bool OnPackHeader(PackEvent* event, SPL::SkipInfo* skip);
  virtual bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip);
  virtual bool OnSystemHeader(SystemHeaderEvent* event, SPL::SkipInfo* skip);

  /// Turns a packet's stream_id into the identifier of the stream that takes it.
  virtual void PrepareStreamId(StreamIdentifier* id);
  Detector* CreateStreamForId(const StreamIdentifier& id) override;
  Detector* CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) override;
};

}  // namespace SPL_SS
