#include "demux/streams/unlisted_in_start_up.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "demux/streams/earlier_packets.h"
#include "demux/streams/transport_stream.h"

namespace DMX::STREAMS {

using SPL_TS::TSStreamPIDBase;
using SPL_TS::TSTablePMT;

bool UnlistedInStartUp::LetGo(TSStreamPIDBase& stream) {
  if (!stream.HasSeenPayload() && !stream_.replaying_) return true;
  kept_.emplace(stream.GetPID(), stream.GetProgramNumber());
  // It takes none of the PID's packets from here on, until a PMT lists it again.
  if (!stream.IsSuperseded()) {
    set_aside_.insert_or_assign({stream.GetPID(), stream.GetProgramNumber()},
                                stream_.earlier_packets_ ? stream_.earlier_packets_->GetCurrent() : 0);
  }
  return false;
}

void UnlistedInStartUp::Release() {
  for (const auto& [pid, program] : std::exchange(kept_, {})) {
    if (program > UINT16_MAX) continue;
    // A later PMT may have listed it again, unless the PAT has dropped its programme since.
    const auto pmt = stream_.GetPMTs().find(static_cast<uint16_t>(program));
    if (stream_.IsPATWhole() && stream_.IsUnlistedProgram(program)) {
      stream_.OnStreamUnlisted(pid, static_cast<uint16_t>(program), false);
    } else if (pmt != stream_.GetPMTs().end() && pmt->second.FindEntry(pid)) {
      // Listed under another stream_type, the stream of its earlier type goes, now that its output has had the
      // buffer's data.
      if (stream_.HasSupersededStream(pid)) stream_.OnStreamUnlisted(pid, static_cast<uint16_t>(program), false);
    } else {
      // Where the buffer ends is where the input was cut, and a multiplexer may send a stream's data back on its PID
      // a little before the PMT that lists it there again: the programme's next PMT decides, as it would have had
      // the buffer gone on. At the end of the input none comes.
      if (stream_.input_ended_) {
        stream_.OnStreamUnlisted(pid, static_cast<uint16_t>(program), false);
      } else {
        awaiting_pmt_.emplace(pid, static_cast<uint16_t>(program));
      }
    }
  }
  // Only those that still await a PMT may take their PID's packets again.
  std::erase_if(set_aside_, [this](const auto& entry) {
    const auto [pid, program] = entry.first;
    return program > UINT16_MAX || !awaiting_pmt_.contains({pid, static_cast<uint16_t>(program)});
  });
}

void UnlistedInStartUp::ReleaseStillUnlisted(uint16_t program) {
  if (awaiting_pmt_.empty()) return;
  // By the PMT held, which a PMT of the same number on another PID does not replace.
  const auto pmt = stream_.GetPMTs().find(program);
  for (auto awaiting = awaiting_pmt_.begin(); awaiting != awaiting_pmt_.end();) {
    const auto [pid, number] = *awaiting;
    if (number != program) {
      ++awaiting;
      continue;
    }
    awaiting = awaiting_pmt_.erase(awaiting);
    const bool listed = pmt != stream_.GetPMTs().end() && pmt->second.FindEntry(pid);
    if (!listed) set_aside_.erase({pid, program});
    // Listed again, under another stream_type than a stream kept meanwhile, the PID keeps the stream of that type.
    if (!listed || stream_.HasSupersededStream(pid)) {
      stream_.OnStreamUnlisted(pid, program, false);
    }
  }
}

void UnlistedInStartUp::GiveSetAsidePackets(const TSTablePMT& pmt) {
  if (set_aside_.empty()) return;
  for (const TSTablePMT::PMTEntry& entry : pmt.entries) {
    const uint16_t pid = entry.elementary_PID;
    const auto set_aside = set_aside_.find({pid, pmt.program_number});
    if (set_aside == set_aside_.end()) continue;
    const uint64_t from = set_aside->second;
    set_aside_.erase(set_aside);
    if (stream_.IsSectionPID(pid)) continue;
    // The kept stream again, if the PMT gives the PID its type, else the one made for the type that it gives.
    std::vector<TSStreamPIDBase*> taking;
    for (TSStreamPIDBase* const stream : stream_.StreamsOf(pid)) {
      if (!stream->IsSuperseded() && stream->GetProgramNumber() == pmt.program_number) taking.push_back(stream);
    }
    if (stream_.started_up_) {
      for (TSStreamPIDBase* const stream : taking) stream_.unlisted_.GiveTo(*stream);
    } else if (stream_.earlier_packets_) {
      stream_.earlier_packets_->Feed(taking, from);
    }
  }
}

}  // namespace DMX::STREAMS
