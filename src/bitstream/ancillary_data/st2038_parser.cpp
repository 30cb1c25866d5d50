/*
 * Gathers the bytes of a payload, parses them and delivers them together with the parsed packets.
 * A payload ends when its announced length is reached, at the next start, or at `Flush`, and each
 * of these leads to `Complete`.
 */
#include "bitstream/ancillary_data/st2038_parser.h"

#include <utility>

namespace bitstream {

ST2038Parser::ST2038Parser(Handler* handler, const ParserSettings& settings)
    : ParserBase(FORMAT_ST2038, handler, settings), time_(settings.no_time) {
  client_.pid = 0;
}

Result ST2038Parser::Put(const ParserUnit& unit) {
  // An announced length is for the one unit that follows it, whether that unit is taken or not.
  const uint32_t expected = std::exchange(expected_size_, 0);
  Result failure = kOk;
  if (StartsUnit(unit)) {
    // A payload of unknown length ends only here, where the next one starts. If it fails, the new
    // unit is still taken, and the failure is returned afterwards.
    failure = CatchOutOfMemory([&] { return Complete(); });
    if (failure != kOk) Lose();
    LatchPosition();
    if (!std::exchange(started_, true)) {
      Raise(SR_EVENT_SYNC_FOUND);
      if (!started_) return failure;  // The handler has reset the parser.
    }
  }
  if (!started_) return kOk;
  if (const Result result = CatchOutOfMemory([&] { return Take(unit, expected); })) {
    Lose();
    return result;
  }
  return failure;
}

Result ST2038Parser::Take(const ParserUnit& unit, uint32_t expected) {
  if (HasTime(unit)) time_ = unit.time;
  const std::span<const uint8_t> bytes = unit.bytes();
  // The buffer never grows beyond the limit, so the subtraction cannot wrap.
  if (bytes.size() > kMaxPayloadSize - buffer_.size()) return kBadData;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  // A length of 0 means that none was announced. If 300 bytes are announced and the unit brings
  // 184, the payload waits for the next start or `Flush`.
  if (expected == 0 || buffer_.size() < expected) return kOk;
  return Complete();
}

Result ST2038Parser::Complete() {
  if (buffer_.empty()) return kOk;
  BitstreamContext context = ReadContext(buffer_);
  if (const Result result = packet_.Read(context)) return result;
  const ParserUnit unit{.time = time_, .format = FORMAT_ST2038, .data = buffer_.data(), .size = buffer_.size()};
  // A refused payload stays in the buffer only until the caller drops it, through `Lose` or
  // `Reset`.
  if (const int32_t answer = Deliver(unit, &packet_)) return answer;
  Drop();
  return kOk;
}

void ST2038Parser::Drop() {
  buffer_.clear();
  time_ = settings().no_time;
}

void ST2038Parser::Lose() {
  Reset();
  buffer_.shrink_to_fit();
  LatchPosition();
  Raise(SR_EVENT_SYNC_LOST);
}

Result ST2038Parser::Flush() {
  if (buffer_.empty()) return kOk;  // Nothing ends here: a packet that came whole has been delivered already.
  CatchOutOfMemory([&] { return Complete(); });
  return Reset();
}

Result ST2038Parser::Reset() {
  started_ = false;
  Drop();
  return kOk;
}

Result ST2038Parser::SetParamI32(uint32_t id, uint32_t value) {
  if (id != SR_PARAM_TS_PES_PAYLOAD_LENGTH) return ParserBase::SetParamI32(id, value);
  return Keep(expected_size_, value);
}

}  // namespace bitstream
