// The container of an MPEG-2 program stream, which is also the PES layer of each PID of a transport stream.
#pragma once

#include <cstdint>

#include "spl/detect/packet_container.h"
#include "spl/ps/consumer.h"
#include "spl/ps/pes_stream.h"

namespace SPL_PS {

using PackEvent = SPL::BaseEventParser<PSPackHeader>;
using SystemHeaderEvent = SPL::BaseEventParser<PSHdrSysPack>;

/// The first three come with their header's event as the item.
enum class E_ProgramStreamState : uint32_t {
  kPacket,
  kPackHeader,
  kSystemHeader,
  kStreamAdded,
  kCurrentStreamChanged,
};

class PSProgramStream : public SPL::PacketContainer<PSPESStream, E_ProgramStreamState> {
 public:
  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override;
  virtual bool OnPackHeader(PackEvent* event, SPL::SkipInfo* skip);
  virtual bool OnPESPacket(PesEvent* event, SPL::SkipInfo* skip);
  virtual bool OnSystemHeader(SystemHeaderEvent* event, SPL::SkipInfo* skip);

  /// Gives `target` a fresh stream for each created one, chosen by its descriptor.
  virtual void CopyStreamsTo(PSProgramStream* target);
  /// An extension point. Nothing here calls it: a derived stream may give it a use and call it.
  virtual void OnHook7() {}
  /// The PID that carries the packets; 0 outside a transport stream.
  virtual uint32_t GetPID() const { return 0; }
  /// Starts detection for `id` before any of its packets, unless it has a detector already.
  virtual void AddStreamDetector(const StreamIdentifier& id, SPL::ESType requested);
  /// Turns a packet's stream_id and sub-stream id into the identifier of the stream that takes it.
  virtual void PrepareStreamId(StreamIdentifier* id);

  Detector* CreateStreamForId(const StreamIdentifier& id) override;
  Detector* CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) override;
};

}  // namespace SPL_PS
