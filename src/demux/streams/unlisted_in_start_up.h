// The streams that the tables unlist while a transport stream's start-up parses the detection buffer, or while the
// outputs read it: they keep what they have had until the outputs have read the buffer, and go then.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "spl/ts/pid_stream_base.h"
#include "spl/ts/psi_tables.h"

namespace DMX::STREAMS {

class DTSTransportStream;

/// Owned by a transport stream, which asks it in `LetGo` until the start-up is over and the outputs have read the
/// buffer. A stream that it keeps is kept (its PID and programme are noted) and, unless superseded, set aside: it
/// takes none of its PID's packets from where the start-up's parse had reached, until a PMT lists it again. Once the
/// outputs have read the buffer (`Release`), each kept stream goes, or, where nothing in the tables says whether it
/// is still listed, awaits its programme's next PMT (`ReleaseStillUnlisted`). The transport stream also hands it
/// each PMT (`GiveSetAsidePackets`): the stream that takes a set-aside PID's packets now is given those that it missed.
class UnlistedInStartUp {
 public:
  explicit UnlistedInStartUp(DTSTransportStream& stream) : stream_(stream) {}
  UnlistedInStartUp(const UnlistedInStartUp&) = delete;
  UnlistedInStartUp& operator=(const UnlistedInStartUp&) = delete;

  /// Of a stream that the tables unlist before the outputs have read the buffer: true, as `LetGo`, only for one that
  /// has had no payload while the start-up parses it; the outputs are then made from all that the detection buffer
  /// holds. The others are kept.
  bool LetGo(SPL_TS::TSStreamPIDBase& stream);
  /// Once the outputs have read the detection buffer: releases the streams whose programme the PAT dropped meanwhile,
  /// as it releases those that are unlisted later. One that a PMT stopped listing meanwhile goes with its
  /// programme's next PMT, unless that lists its PID again, or at once when the input has ended.
  void Release();
  /// Of the streams unlisted in the start-up that await a PMT of `program`, which has just come: those that the
  /// programme's PMT does not list.
  void ReleaseStillUnlisted(uint16_t program);
  /// Of the PIDs that the PMT lists, whose stream kept in the start-up has taken none of their packets since it was
  /// set aside: the stream that takes them now is given those.
  void GiveSetAsidePackets(const SPL_TS::TSTablePMT& pmt);

 private:
  DTSTransportStream& stream_;
  std::set<std::pair<uint16_t, uint32_t>> kept_;          // PID and programme of the streams kept
  std::set<std::pair<uint16_t, uint16_t>> awaiting_pmt_;  // of those, still unlisted when the start-up ended
  // By PID and programme, of a stream kept in the start-up that takes its PID's packets no more: where those that the
  // stream which a PMT lists next is given begin, as the detection buffer's start-up parses it.
  std::map<std::pair<uint16_t, uint32_t>, uint64_t> set_aside_;
};

}  // namespace DMX::STREAMS
