// The root of the parser tree for a transport stream: its tables go to the dispatcher, and its PIDs to outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "demux/dispatch.h"
#include "demux/streams/clock_extent.h"
#include "demux/streams/earlier_packet_index.h"
#include "demux/streams/late_stream_budget.h"
#include "demux/streams/listed_pes_stream.h"
#include "demux/streams/transport_counters.h"
#include "demux/streams/unlisted_in_start_up.h"
#include "demux/streams/unlisted_packets.h"
#include "spl/detect/audio_frames.h"
#include "spl/detect/probe_budget.h"
#include "spl/ts/transport_stream.h"

namespace DMX::STREAMS {

class EarlierPackets;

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
  const SPL::ProbeBudget& GetStartUpProbeBudget() const { return *start_up_probes_; }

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
  /// Of a PID that carries streams of more than one codec for a programme: each PES packet goes to the stream of the
  /// codec whose frame begins its payload, where that is not the codec of the stream listed now. The others go by
  /// the PMT. While the outputs read the detection buffer, those before the first that goes so, whose payload begins
  /// with another codec's frame, go as packets of no stream.
  void DeliverSorted(const SPL_TS::TSPacketDelivery& delivery) override;
  /// Of a PID whose packets are sorted: where the packets of its current PES packet go.
  struct Sorting {
    SPL_TS::TSStreamPIDBase* taking = nullptr;  // in the start-up; null where the PMT decides
    bool without_stream = false;                // offered as packets of no stream
    bool head = true;                           // no PES packet of the PID has gone by the PMT yet in this pass
    // After the start-up, each programme's stream kept for its frames that takes the packets in place of the one
    // that its PMT lists, and those of the PES packet before.
    std::vector<SPL_TS::TSStreamPIDBase*> in_place;
    std::vector<SPL_TS::TSStreamPIDBase*> in_place_before;
  };
  /// Sorts the PES packet which begins with `payload`.
  void SortPesPacket(uint16_t pid, std::span<const uint8_t> payload, Sorting& sorting);
  /// After the start-up, of each programme of the PID apart: sorts the PES packet whose data follow its header, or
  /// whose header does not parse.
  void SortInPlace(uint16_t pid, std::optional<std::span<const uint8_t>> data, Sorting& sorting);
  /// Hands the packet to the PID's listed streams but those whose programme's kept stream takes it in their place,
  /// and to those.
  void DeliverInPlace(uint16_t pid, const Sorting& sorting, const SPL_TS::TSPacketDelivery& delivery);
  /// Once the start-up is over, a stream of audio whose PID a PMT gives another stream_type takes the PES packets
  /// that still begin with its codec's frame and not with that of the type listed, as a multiplexer that announces
  /// the change ahead of it sends them. It goes at the first that does not. Until its output has a codec, the one
  /// that its stream_type names is its own: its frames may not have come yet.
  bool KeepsForItsFrames(SPL_TS::TSStreamPIDBase& stream) override;
  bool IsKeptForFrames(const SPL_TS::TSStreamPIDBase* stream) const;
  /// Whether a stream of the programme kept for its frames takes the PID's packets in place of the listed one.
  bool IsTakenInPlace(const Sorting& sorting, uint32_t program) const;
  /// `stream` takes them so, unless one of its programme does already.
  void TakeInPlace(Sorting& sorting, SPL_TS::TSStreamPIDBase& stream);
  /// Those of the PID that `KeepsForItsFrames` kept, but those of the programmes of `staying`. The PID's packets
  /// are sorted no more once none is kept.
  void ReleaseKeptForFrames(uint16_t pid, std::span<SPL_TS::TSStreamPIDBase* const> staying = {});
  /// Releases a stream that was kept for its frames and is no more, unless a PMT has listed it again.
  void ReleaseKept(const PesStreamNode& kept);

  struct AudioWatch;
  /// After a hold that the listed codec's own frames end, the PID's next PES packets hold nothing: at first so many,
  /// twice as many after each such hold, up to the most, and again so few once as many as the most have gone by
  /// without one.
  static constexpr uint32_t kFirstQuiet = 16;
  static constexpr uint32_t kMostQuiet = 65'536;
  /// After the start-up, the unit starts of each PID whose one listed stream is of a codec in `Framed` are watched.
  void Watch(SPL_TS::TSStreamPIDBase& stream);
  /// A multiplexer may send the frames of a PID's new codec a little ahead of the PMT that gives the PID its new
  /// stream_type. Where a PES packet that follows one begun with the listed codec's frame begins with another codec's
  /// instead, the packets from it on are held, for the stream that the PMT makes. The listed stream is given them
  /// back, in order, with the first PES packet that begins with its codec's frame again, where they would pass the
  /// bounds of what is held, or where a PMT gives the PID a stream of no codec in `Framed`.
  void DeliverWatched(AudioWatch& watch, const SPL_TS::TSPacketDelivery& delivery);
  /// Holds the packet, or, where there is no room, gives those held back, and it after them.
  void HoldOrGiveBack(AudioWatch& watch, const SPL_TS::TSPacketDelivery& delivery);
  /// Gives each held PID that `of` picks its packets back to the stream that they are held from.
  void GiveBackHeld(const std::function<bool(uint16_t)>& of);
  /// Gives the PID's held packets to `stream`, and holds no more.
  void EndHold(AudioWatch& watch, uint16_t pid, SPL_TS::TSStreamPIDBase& stream);
  /// Holds no more, whatever becomes of what is held.
  void StopHolding(AudioWatch& watch, uint16_t pid);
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
  bool input_ended_ = false;            // since the last reset
  bool replayed_pmt_ = false;           // a PMT is being read while replaying
  bool pmt_read_ = false;               // a PMT is being read
  std::map<uint16_t, Sorting> sorted_;  // of the PIDs whose packets are sorted
  friend class EarlierPackets;          // and the collaborator below, which follows its state
  friend class UnlistedInStartUp;
  const EarlierPackets* earlier_packets_ = nullptr;  // lent while the start-up parses the detection buffer
  EarlierPacketIndex earlier_index_;                 // of the packets that it has parsed
  /// Of a PID of audio after the start-up, whose PES packets begin with frames of its listed stream's codec.
  struct AudioWatch {
    DTSStreamPID* listed = nullptr;  // the stream whose codec `codec` is, or null if none or several are listed
    uint64_t members_changes = 0;    // when that was known
    bool settled = false;            // whether it had its output then
    SPL::Framed codec = SPL::Framed::kNone;
    bool aligned = false;                   // the PID's last PES packet began with a frame of that codec
    PesStreamNode holder;                   // the listed stream, while the PID's packets are held from it
    SPL::Framed held = SPL::Framed::kNone;  // the codec whose frame began them
    uint32_t quiet = 0;                     // PES packets to come before the next hold
    uint32_t backoff = kFirstQuiet;         // those after the next hold that its codec's own frames end
    uint32_t since = 0;                     // PES packets since the last such hold, up to beyond `kMostQuiet`
  };
  std::vector<PesStreamNode> added_;            // of PES packets, by the PMT being read, while packets are lent or kept
  std::vector<PesStreamNode> kept_for_frames_;  // by KeepsForItsFrames
  std::vector<PesStreamNode> stale_;            // of those, ones without payload that go once the PMT has been read
  uint64_t earlier_bytes_fed_ = 0;              // to all of them
  UnlistedPackets unlisted_;                    // kept from the end of the start-up on
  UnlistedInStartUp unlisted_in_start_up_{*this};
  std::map<uint16_t, AudioWatch> watches_;
  std::vector<AudioWatch*> watch_of_pid_;  // by PID, from the first watch on
  AudioWatch* FindWatch(uint16_t pid) const { return watch_of_pid_.empty() ? nullptr : watch_of_pid_[pid]; }
  /// A change of codec comes on a few PIDs at once, of the programmes that it begins.
  static constexpr size_t kMostHeldPids = 16;
  std::vector<uint16_t> held_pids_;  // of `watches_`, those whose packets are held
  // A codec's frames may come ahead of their PMT by up to a second, up to as many packets as all may be kept of one.
  UnlistedPackets ahead_of_pmt_{UnlistedPackets::kMostPackets};
  // Shared with the PID streams, which a release of the relation graph may end after this.
  std::shared_ptr<LateStreamBudget> late_streams_ = std::make_shared<LateStreamBudget>();
  std::shared_ptr<SPL::ProbeBudget> start_up_probes_ = std::make_shared<SPL::ProbeBudget>(kStartUpProbeBytes);
};

}  // namespace DMX::STREAMS
