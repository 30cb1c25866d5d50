// Holds the packets of a PID of audio whose PES packets turn to another codec ahead of the PMT that gives the PID its
// new stream_type, for the stream that this PMT makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "demux/streams/listed_pes_stream.h"
#include "demux/streams/unlisted_packets.h"
#include "spl/ts/pid_stream_base.h"

namespace DMX::STREAMS {

class DTSTransportStream;
class RetypedPackets;

/// A multiplexer may send the frames of a PID's new codec a little ahead of the PMT that gives the PID its new
/// stream_type. Once the start-up is over, the unit starts of each PID whose one listed stream is of a codec in
/// `Framed` are watched. Where a PES packet that follows one begun with the listed codec's frame begins with another
/// codec's instead, the packets from it on are held, for the stream that the PMT makes. The listed stream is given
/// them back, in order, with the first PES packet that begins with its codec's frame again, where they would pass the
/// bounds of what is held, or where a PMT gives the PID a stream of no codec in `Framed`.
///
/// Owned by a transport stream. A watched PID is aligned (its last PES packet began with the listed codec's frame),
/// not aligned, held (its packets wait here, and all of them come to `Deliver`), or quiet (after a hold that the
/// listed codec's own frames ended, its next PES packets hold nothing). The transport stream has a stream watched as
/// it comes after the start-up (`Watch`), hands over the unit starts of a watched PID whose packets are not sorted
/// (`Deliver`), gives a PMT's new streams what is held for them (`GiveHeldTo`, `EndHoldsOfSuperseded`), lets a stream
/// go only after what is held from it (`EndHoldOf`), tells each PCR (`Pass`, `Clock`), and calls `GiveBackAll` at the
/// end of the input, `Restart` when it resets and `Forget` when a stream leaves the relation graph.
class RetypingHold {
 public:
  /// The sorting of the PID, once its packets are not held, takes them again.
  RetypingHold(DTSTransportStream& stream, RetypedPackets& sorting) : stream_(stream), sorting_(sorting) {}
  RetypingHold(const RetypingHold&) = delete;
  RetypingHold& operator=(const RetypingHold&) = delete;

  /// After a hold that the listed codec's own frames end, the PID's next PES packets hold nothing: at first so many,
  /// twice as many after each such hold, up to the most, and again so few once as many as the most have gone by
  /// without one.
  static constexpr uint32_t kFirstQuiet = 16;
  static constexpr uint32_t kMostQuiet = 65'536;
  /// A change of codec comes on a few PIDs at once, of the programmes that it begins.
  static constexpr size_t kMostHeldPids = 16;

  /// The unit starts of the stream's PID are watched, if it is listed and of a codec in `Framed`.
  void Watch(SPL_TS::TSStreamPIDBase& stream);
  /// Of a PID whose packets are not sorted: false, taking nothing, if it is not watched.
  bool Deliver(const SPL_TS::TSPacketDelivery& delivery);
  bool IsHolding(uint16_t pid) const {
    const AudioWatch* const watch = FindWatch(pid);
    return watch && watch->holder.stream;
  }
  /// A PMT has just made `stream`: it is given what is held of its PID for its programme, if it takes that codec.
  void GiveHeldTo(DTSStreamPID& stream);
  /// A PMT that gives the PID a stream that does not take them leaves them to the former one.
  void EndHoldsOfSuperseded();
  /// What is held of the stream's PID from it goes out to it before it goes.
  void EndHoldOf(SPL_TS::TSStreamPIDBase& stream);
  /// The multiplex has reached stream position `position`.
  void Pass(uint64_t position) { ahead_of_pmt_.Pass(position); }
  /// A PCR of `pid`, which a PMT names as its PCR_PID, as its 90 kHz base. Those held of a PID that has gone quiet do
  /// not wait for its next packet.
  void Clock(uint16_t pid, uint64_t clock, bool discontinuity);
  /// No more data will come: what is held goes back to the streams that it is held from.
  void GiveBackAll();
  /// What is held goes with the rest of what was under way: a host flushes after it has begun a new segment, which
  /// packets of the old one must not reach.
  void Restart();
  /// The stream of `node` is leaving the relation graph: what it did not give out goes with it.
  void Forget(const SPL::BaseRelation* node);

 private:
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

  AudioWatch* FindWatch(uint16_t pid) const { return watch_of_pid_.empty() ? nullptr : watch_of_pid_[pid]; }
  void DeliverWatched(AudioWatch& watch, const SPL_TS::TSPacketDelivery& delivery);
  /// Holds the packet, or, where there is no room, gives those held back, and it after them.
  void HoldOrGiveBack(AudioWatch& watch, const SPL_TS::TSPacketDelivery& delivery);
  /// Gives each held PID that `of` picks its packets back to the stream that they are held from.
  void GiveBackHeld(const std::function<bool(uint16_t)>& of);
  /// Gives the PID's held packets to `stream`, and holds no more.
  void EndHold(AudioWatch& watch, uint16_t pid, SPL_TS::TSStreamPIDBase& stream);
  /// Holds no more, whatever becomes of what is held.
  void StopHolding(AudioWatch& watch, uint16_t pid);

  DTSTransportStream& stream_;
  RetypedPackets& sorting_;
  std::map<uint16_t, AudioWatch> watches_;
  std::vector<AudioWatch*> watch_of_pid_;  // by PID, from the first watch on
  std::vector<uint16_t> held_pids_;        // of `watches_`, those whose packets are held
  // A codec's frames may come ahead of their PMT by up to a second, up to as many packets as all may be kept of one.
  UnlistedPackets ahead_of_pmt_{UnlistedPackets::kMostPackets};
};

}  // namespace DMX::STREAMS
