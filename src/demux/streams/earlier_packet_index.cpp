/*
 * Keeps, for each PID, an ascending list of packet offsets counted from a movable base. Add
 * appends to a list, PacketsOf cuts a range out of it by binary search, and BeginAt shifts the
 * lists when the buffer moves on. One end mark shared by all PIDs keeps repeated passes from
 * noting a packet twice.
 */
#include "demux/streams/earlier_packet_index.h"

#include <algorithm>

#include "spl/ts/packet.h"
#include "standards/mpeg2_ts.h"

namespace DMX::STREAMS {

void EarlierPacketIndex::Add(uint16_t pid, uint64_t position, bool of_pmts) {
  // Positions must rise across all PIDs; this also keeps each list sorted, which the binary
  // searches rely on.
  if (position < end_ || position < base_ || pid == standards::mpeg2_ts::kNullPid) return;
  if (list_of_pid_.empty()) list_of_pid_.resize(SPL_TS::kPidCount);
  uint16_t& list = list_of_pid_[pid];
  if (list == 0) {
    lists_.emplace_back();
    list = static_cast<uint16_t>(lists_.size());
  }
  // The packet keeps its offset in 31 bits beside the flag, so offsets have to stay below 2^31.
  lists_[list - 1].emplace_back(static_cast<uint32_t>(position - base_), of_pmts);
  end_ = position + 1;
}

void EarlierPacketIndex::BeginAt(uint64_t position) {
  if (position == base_) return;
  if (position < base_) {
    // The input has started again.
    Clear();
    // Lowering the end too lets Add accept the positions of the new run.
    base_ = end_ = position;
    return;
  }
  // A buffer that drops its first half, whenever it fills, is read through here once each time.
  const uint64_t dropped = position - base_;
  // With base 1000 and offsets 0, 188 and 376, a move to 1188 drops the first and turns the others
  // into 0 and 188.
  for (std::vector<Packet>& list : lists_) {
    const auto kept = std::ranges::lower_bound(list, dropped, {}, &Packet::GetOffset);
    list.erase(list.begin(), kept);
    for (Packet& packet : list) packet.MoveBack(static_cast<uint32_t>(dropped));
  }
  base_ = position;
  end_ = std::max(end_, position);
}

std::span<const EarlierPacketIndex::Packet> EarlierPacketIndex::PacketsOf(uint16_t pid, uint64_t from,
                                                                          uint64_t to) const {
  // A start before the base would wrap in the unsigned subtraction below.
  if (list_of_pid_.empty() || list_of_pid_[pid] == 0 || to <= from || from < base_) return {};
  const std::vector<Packet>& list = lists_[list_of_pid_[pid] - 1];
  const auto first = std::ranges::lower_bound(list, from - base_, {}, &Packet::GetOffset);
  const auto last = std::ranges::lower_bound(first, list.end(), to - base_, {}, &Packet::GetOffset);
  // The span points into the list, so it is good only until the index is next changed.
  return {first, last};
}

void EarlierPacketIndex::Clear() {
  list_of_pid_ = {};
  lists_ = {};
  end_ = base_;
}

}  // namespace DMX::STREAMS
