// Sorts the PES packets of a PID whose stream_type a PMT has changed, between the stream that the PMT lists now and
// the one of the former type, which is kept for frames of its own that may still come.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "demux/streams/listed_pes_stream.h"
#include "spl/ts/pid_stream_base.h"

namespace DMX::STREAMS {

class DTSTransportStream;

/// Owned by a transport stream, for the PIDs whose packets it has sent to its `DeliverSorted` with `SortPackets`. Such
/// a PID is sorted in one of two ways, and goes by the PMT again once it is not:
/// - in the start-up, as the outputs read the detection buffer at its end: each PES packet goes to a superseded
///   stream of the listed one's programme whose codec's frame begins it, where that is not the listed stream's codec;
///   those at the head of the buffer that begin with another codec's frame go as packets of no stream;
/// - in place, once the start-up is over: of each programme apart, a stream that a PMT retyped and that is kept for
///   its frames takes the PES packets that begin with them in place of the listed one, and goes at the first that
///   begins with the listed codec's frame.
/// The transport stream sorts the PIDs with a superseded or framed stream at the end of the start-up
/// (`SortRetypedPids`) and stops once the outputs have read the buffer (`StopSorting`); hands over each packet of a
/// sorted PID (`Deliver`), each stream that a PMT retypes (`Keeps`), and the end of each PMT (`ReleaseStale`); and
/// calls `Restart` when it resets and `Forget` when a stream leaves the relation graph.
class RetypedPackets {
 public:
  explicit RetypedPackets(DTSTransportStream& stream) : stream_(stream) {}
  RetypedPackets(const RetypedPackets&) = delete;
  RetypedPackets& operator=(const RetypedPackets&) = delete;

  /// At the end of the start-up: the packets of each PID that has a superseded stream, or one whose output has a
  /// codec in `Framed`, are sorted while the outputs read the detection buffer.
  void SortRetypedPids();
  /// Once they have read it: each PID's packets go by the PMT.
  void StopSorting();
  bool IsSorted(uint16_t pid) const { return sorted_.contains(pid); }
  /// Of a PID that carries streams of more than one codec for a programme: each PES packet goes to the stream of the
  /// codec whose frame begins its payload, where that is not the codec of the stream listed now. The others go by
  /// the PMT. While the outputs read the detection buffer, those before the first that goes so, whose payload begins
  /// with another codec's frame, go as packets of no stream.
  void Deliver(const SPL_TS::TSPacketDelivery& delivery);
  /// Once the start-up is over, a stream of audio whose PID a PMT gives another stream_type takes the PES packets
  /// that still begin with its codec's frame and not with that of the type listed, as a multiplexer that announces
  /// the change ahead of it sends them. It goes at the first that does not. Until its output has a codec, the one
  /// that its stream_type names is its own: its frames may not have come yet. `held`: the PID's packets are held for
  /// the stream that the PMT makes, which then takes the rest of the PES packet under way.
  bool Keeps(SPL_TS::TSStreamPIDBase& stream, bool held);
  bool IsKeptForFrames(const SPL_TS::TSStreamPIDBase* stream) const;
  /// Of a sorted PID, `stream`, if it is kept for its frames, takes the rest of the PES packet under way.
  void KeepTaking(uint16_t pid, SPL_TS::TSStreamPIDBase& stream);
  /// Once a PMT has been read: those kept for their frames that a later one of their PID has taken the place of,
  /// still without frames of their own, go.
  void ReleaseStale();
  /// The input starts again, or the buffer is parsed again from its start: the PIDs stay sorted, but from no PES
  /// packet.
  void Restart();
  /// The stream of `node` is leaving the relation graph.
  void Forget(const SPL::BaseRelation* node);

 private:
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
  /// Whether a stream of the programme kept for its frames takes the PID's packets in place of the listed one.
  bool IsTakenInPlace(const Sorting& sorting, uint32_t program) const;
  /// `stream` takes them so, unless one of its programme does already.
  void TakeInPlace(Sorting& sorting, SPL_TS::TSStreamPIDBase& stream);
  /// Those of the PID that `Keeps` kept, but those of the programmes of `staying`. The PID's packets are sorted no
  /// more once none is kept.
  void ReleaseKeptForFrames(uint16_t pid, std::span<SPL_TS::TSStreamPIDBase* const> staying = {});
  /// Releases a stream that was kept for its frames and is no more, unless a PMT has listed it again.
  void ReleaseKept(const PesStreamNode& kept);

  DTSTransportStream& stream_;
  std::map<uint16_t, Sorting> sorted_;          // of the PIDs whose packets are sorted
  std::vector<PesStreamNode> kept_for_frames_;  // by Keeps
  std::vector<PesStreamNode> stale_;            // of those, ones without payload that go once the PMT has been read
};

}  // namespace DMX::STREAMS
