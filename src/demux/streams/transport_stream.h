// The root of the parser tree for a transport stream: its tables go to the dispatcher, and its PIDs to outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "demux/dispatch.h"
#include "demux/streams/clock_extent.h"
#include "demux/streams/earlier_packet_index.h"
#include "demux/streams/late_stream_budget.h"
#include "demux/streams/listed_pes_stream.h"
#include "demux/streams/retyped_packets.h"
#include "demux/streams/retyping_hold.h"
#include "demux/streams/transport_counters.h"
#include "demux/streams/unlisted_in_start_up.h"
#include "demux/streams/unlisted_packets.h"
#include "platform/compiler.h"
#include "spl/detect/probe_budget.h"
#include "spl/ts/transport_stream.h"

namespace DMX::STREAMS {

class EarlierPackets;

/// Passes each table to the dispatcher and makes the demultiplexer's PID streams. Beside the routing of its base, its
/// jobs lie with collaborators: `EarlierPackets` gives the streams that a PMT lists late in the start-up the detection
/// buffer's earlier packets of their PIDs, `UnlistedPackets` keeps the latest packets of PIDs without a stream,
/// `UnlistedInStartUp` keeps the streams that the tables unlist in the start-up, `RetypedPackets` sorts the PES packets
/// of a PID that a PMT retypes, and `RetypingHold` holds those that come ahead of the PMT that retypes it.
class DTSTransportStream final : public SPL_TS::TSTransportStream {
 public:
  /// Without `auto_create`, a PMT's entries get no PID stream. Without a dispatcher, tables are parsed only.
  void SetDispatcher(IDataDispatcher* dispatcher, bool auto_create) {
    dispatcher_ = dispatcher;
    creates_streams_ = dispatcher && auto_create;
  }
  /// Where the counts are mirrored from now on.
  void SetCounters(TransportCounters* counters) { counters_ = counters; }
  /// From a PMT's stream_type to the one that it is treated as.
  void SetStreamTypeMap(std::map<uint16_t, uint8_t> map) { stream_types_ = std::move(map); }

  void CreateDetectedStreams() override;
  void RemoveChild(SPL::BaseRelation* child) override;
  /// While the outputs read the detection buffer, whose tables have been taken already. An older PMT that the buffer
  /// holds then neither makes its streams again nor ends those that a later one made: they stay as the buffer's last
  /// tables left them.
  void SetReplaying(bool replaying) {
    replaying_ = replaying;
    AskLetGoAgain();
  }
  void Reset() override;
  /// Once the outputs have read the detection buffer: releases the streams whose programme the PAT dropped meanwhile,
  /// as it releases those that are unlisted later. One that a PMT stopped listing meanwhile goes with its
  /// programme's next PMT, unless that lists its PID again, or at once when the input has ended.
  void ReleaseStreamsUnlistedInStartUp();
  /// No more data will come: each PID's streams settle on what they have, and a packet held in doubt goes.
  void EndInput();
  bool IsSupportedStreamType(uint8_t stream_type, SPL_TS::TSTablePMTDescriptors& descriptors) override;
  uint8_t MapStreamType(uint8_t stream_type, uint16_t pid) override;
  /// The base's, with the plain packets of its PES PIDs handed to them in a direct call.
  VELUNDA_INLINE bool TakeInStep(uint64_t position, const uint8_t* data, const uint8_t* end, uint32_t stride) {
    return TakeInStepTo<DTSStreamPID>(position, data, end, stride);
  }

  /// Adopts a stream from `AllocateRegistered` and routes its PID to it.
  template <class Stream>
  Stream* Adopt(Stream* stream) {
    AddChild(stream);
    AddPIDStream(stream);
    return stream;
  }
  /// Gives `target` the library's own stream for each PID of PES packets; `listener` hears their PES layers.
  void CopyPidStreams(SPL_TS::TSTransportStream& target, SPL::StreamStateListener* listener);

  const ClockExtent& GetPCRExtent() const { return pcr_; }
  /// What the PIDs whose streams are probed after start-up hold, together.
  const LateStreamBudget& GetLateStreamBudget() const { return *late_streams_; }
  /// The start-up lasts as long as a stream is awaited, and so may bring each of hundreds of PIDs far more than a
  /// probe needs: their probe buffers share this, beyond the few KiB that each starts with.
  static constexpr size_t kStartUpProbeBytes = 8 * 1024 * 1024;

  /// The bytes of the detection buffer's earlier packets that the streams listed late in the start-up have been given,
  /// all together: the work of giving them.
  uint64_t GetEarlierPacketBytes() const { return earlier_bytes_fed_; }
  /// Once the start-up is over, the latest packets of PIDs that have no stream.
  const UnlistedPackets& GetUnlistedPackets() const { return unlisted_; }

  /// Puts back the counts taken before bytes were parsed again, and shows them to the host.
  void RestoreCounts(const Counts& counts);

  bool simple_detection = false;      ///< The PMT is believed without probing.
  bool auto_detect_private = false;   ///< Private and metadata streams of unknown kind get an output.
  std::set<uint16_t> forwarded_pids;  ///< Their packets go out whole.

 private:
  SPL_TS::TSStreamPIDBase* CreatePIDStreamObject(uint16_t pid, uint16_t program_number, uint8_t stream_type,
                                                 SPL::ESType requested, const SPL_TS::TSTablePMTDescriptors&) override;
  void OnPCRPacket(const SPL_TS::TSPacketEvent& packet) override;
  void OnPacketWithoutStream(const SPL_TS::TSPacketDelivery& delivery) override { unlisted_.Keep(delivery); }
  /// Hands the packet to the retyping hold where it watches the PID, else to the sorting of retyped PIDs.
  void DeliverSorted(const SPL_TS::TSPacketDelivery& delivery) override;
  /// See `RetypedPackets::Keeps`.
  bool KeepsForItsFrames(SPL_TS::TSStreamPIDBase& stream) override;
  /// Before the start-up ends, only a stream that has had no payload: the outputs are then made from all that the
  /// detection buffer holds. The others go once their outputs have read it.
  bool LetGo(SPL_TS::TSStreamPIDBase& stream) override;
  /// After start-up, a stream that is not probed (sections, splice information, a sync layer) gets its output at
  /// once, as the others got theirs at the end of start-up.
  void AddPIDStream(SPL_TS::TSStreamPIDBase* stream) override;
  /// Mirrors the counts.
  void OnCountsChanged(uint16_t pid) override;

  void OnPAT(const SPL_TS::TSTablePAT& pat) override;
  /// A PMT's new streams are first given the packets of their PIDs that came before it: in the start-up those of the
  /// detection buffer, after it those kept of PIDs without a stream.
  void OnPMT(const SPL_TS::TSTablePMT& pmt) override;
  void OnNIT(const SPL_TS::TSTableNIT& nit) override { Pass(&IDataDispatcher::OnNIT, nit); }
  void OnSDT(const SPL_TS::TSTableSDT& sdt) override { Pass(&IDataDispatcher::OnSDT, sdt); }
  void OnEIT(const SPL_TS::TSTableEIT& eit) override { Pass(&IDataDispatcher::OnEIT, eit); }
  void OnTOT(const SPL_TS::TSTable& tot) override { Pass(&IDataDispatcher::OnTOT, tot); }
  void OnTDT(const SPL_TS::TSTable& tdt) override { Pass(&IDataDispatcher::OnTDT, tdt); }
  void Pass(auto hook, const auto& table) {
    if (dispatcher_) (dispatcher_->*hook)(table);
  }

  /// The start-up is over and the outputs do not read the detection buffer: packets come as the multiplex sends them.
  bool IsLive() const { return started_up_ && !replaying_; }

  IDataDispatcher* dispatcher_ = nullptr;
  bool creates_streams_ = false;
  TransportCounters* counters_ = nullptr;
  std::map<uint16_t, uint8_t> stream_types_;
  ClockExtent pcr_;
  bool started_up_ = false;  // a PID stream made from now on probes its data as they come
  bool replaying_ = false;
  bool input_ended_ = false;    // since the last reset
  bool replayed_pmt_ = false;   // a PMT is being read while replaying
  bool pmt_read_ = false;       // a PMT is being read
  friend class EarlierPackets;  // and the collaborators below, which follow its state
  friend class RetypedPackets;
  friend class RetypingHold;
  friend class UnlistedInStartUp;
  const EarlierPackets* earlier_packets_ = nullptr;  // lent while the start-up parses the detection buffer
  EarlierPacketIndex earlier_index_;                 // of the packets that it has parsed
  // Of PES packets, by the PMT being read, while packets are lent or kept.
  std::vector<PesStreamNode> added_;
  uint64_t earlier_bytes_fed_ = 0;  // to all of them
  UnlistedPackets unlisted_;        // kept from the end of the start-up on
  UnlistedInStartUp unlisted_in_start_up_{*this};
  RetypedPackets retyped_{*this};
  RetypingHold hold_{*this, retyped_};
  // Shared with the PID streams, which a release of the relation graph may end after this.
  std::shared_ptr<LateStreamBudget> late_streams_ = std::make_shared<LateStreamBudget>();
  std::shared_ptr<SPL::ProbeBudget> start_up_probes_ = std::make_shared<SPL::ProbeBudget>(kStartUpProbeBytes);
};

}  // namespace DMX::STREAMS
