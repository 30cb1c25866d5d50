// What the client may ask and set. While an attached parser's or reader's event is handled, that one answers.
#include "bitstream/readers/ts/ts_stream_reader.h"

namespace bitstream::stream_reader::ts {
namespace {

/// Unlike an object, a stored address is an answer even when it is null.
Result AnswerAddress(uint64_t& first, uint64_t& second, uint64_t address) {
  first = address;
  return Answer(second, 1);
}

}  // namespace

Result TsStreamReader::GetData(const StreamReaderChunk*& chunk) {
  // A nested reader is asked before a parser. With neither, output_ is given, but only while a
  // packet is being handled; otherwise packet_ is empty.
  if (delegate_.nested) return delegate_.nested->GetData(chunk);
  if (!delegate_.parser) return packet_.empty() ? kNotAvailable : Answer(chunk, &output_);
  ParserUnit unit;
  if (const Result result = delegate_.parser->GetData(&unit, delegate_.value)) return result;
  // Kept in delegate_ because the client gets a pointer to it, which a local chunk would not
  // outlive.
  delegate_.output = {unit.data, unit.size, unit.time};
  return Answer(chunk, &delegate_.output);
}

Result TsStreamReader::SetParamI32(uint32_t id, uint32_t value) {
  // While a delegate is active it gets every id, so this reader's own parameters cannot be set
  // then, not even SR_PARAM_TS_CURRENT_PID.
  if (Params* delegate = delegate_.params()) return delegate->SetParamI32(id, value);
  switch (id) {
    case SR_PARAM_TS_CURRENT_PID:
      return SelectPid(value);
    case SR_PARAM_TS_PID_FORMAT:
      // Stored twice: as the PID's present format, which GetParamI32 returns, and as the forced
      // one.
      pids_[current_pid_].format = value;
      return Keep(pids_[current_pid_].forced_format, value);
    case SR_PARAM_TS_REQUIRED_TABLES:
      return Keep(required_tables_, value);
    case SR_PARAM_INDEX_ENABLE:
      return Keep(index_.enabled, value != 0);
    default:
      return WithClientValues::SetParamI32(id, value);
  }
}

Result TsStreamReader::SetParamI64(uint32_t id, uint64_t value) {
  if (Params* delegate = delegate_.params()) return delegate->SetParamI64(id, value);
  return WithClientValues::SetParamI64(id, value);
}

Result TsStreamReader::SetParamPair(uint32_t id, uint64_t first, uint64_t second) {
  if (Params* delegate = delegate_.params()) return delegate->SetParamPair(id, first, second);
  // The address travels in the first value alone; the second is ignored.
  if (id == SR_PARAM_REPORT_CALLBACK) return Keep(report_callback_, first);
  if (id == SR_PARAM_REPORT_USER) return Keep(report_user_, first);
  return WithClientValues::SetParamPair(id, first, second);
}

Result TsStreamReader::GetParamI32(uint32_t id, uint32_t& value) {
  if (Params* delegate = delegate_.params()) return delegate->GetParamI32(id, value);
  // The PID of the packet being handled, or the one that the client chose with
  // SR_PARAM_TS_CURRENT_PID. The per-PID answers below follow that choice.
  const TsPidState& state = pids_[current_pid_];
  switch (id) {
    case SR_PARAM_FORMAT:
      return Answer(value, FORMAT_M2TS);
    case SR_PARAM_TS_PES_PAYLOAD_LENGTH:
      // ProcessPayload drops the header at each PES unit start, so there is no length until the
      // new header has been read.
      return state.pes_header ? Answer(value, state.pes_header->payload_length) : kNotAvailable;
    case SR_PARAM_TS_PACKET_SIZE:
      return Answer(value, framer_.packet_size());
    case SR_PARAM_TS_CURRENT_PID:
      return Answer(value, current_pid_);
    case SR_PARAM_TS_PID_FORMAT:
      return Answer(value, state.format);
    case SR_PARAM_TS_STREAM_TYPE:
      return Answer(value, state.stream_type);
    case SR_PARAM_TS_REQUIRED_TABLES:
      return Answer(value, required_tables_);
    case SR_PARAM_INDEX_ENABLE:
      return Answer(value, index_.enabled);
    default:
      return WithClientValues::GetParamI32(id, value);
  }
}

Result TsStreamReader::GetParamI64(uint32_t id, uint64_t& value) {
  if (Params* delegate = delegate_.params()) {
    const Result result = delegate->GetParamI64(id, value);
    // A nested reader that does not know the id leaves the answer to this reader. Its other
    // refusals stand, and so does anything a parser says. The 32-bit and pair getters have no such
    // second try.
    if (delegate_.parser || result != kUnknownParam) return result;
  }
  const TsPidState& state = pids_[current_pid_];
  switch (id) {
    case SR_PARAM_POSITION:
      return Answer(value, framer_.position());
    case SR_PARAM_BITRATE:
      return Answer(value, RefreshBitrate());
    case SR_PARAM_TS_PACKET_INDEX:
      // Counted from 0. OnPacket has already added the current packet, so during the first one
      // packets_read_ is 1 and the answer is 0.
      return Answer(value, packets_read_ - 1);
    case SR_PARAM_TS_PCR:
      return GetPcr(value);
    case SR_PARAM_TS_PCR_JITTER:
      // Needs a PCR in the PID's latest packet, not just in an earlier one, and a clock that has a
      // jitter value.
      if (!state.HasPcr() || !state.clock || !state.clock->jitter) return kNotAvailable;
      return Answer(value, ToInteger(std::round(*state.clock->jitter)));
    case SR_PARAM_TS_PID_BITRATE:
      return Answer(value, state.bitrate);
    case SR_PARAM_TS_PID_ES_BITRATE:
      return Answer(value, state.es_bitrate);
    case SR_PARAM_TS_PID_CC_ERRORS:
      return Answer(value, state.cc_errors);
    case SR_PARAM_TS_CC_ERRORS:
      return Answer(value, continuity_errors_);
    case SR_PARAM_TS_CLOCK:
      // Uses the first PID that ever carried a PCR, whichever PID is selected, and carries its
      // clock on to the framer's position.
      return pcr_pids_.empty() ? kNotAvailable : Answer(value, ExtrapolatePcr(pcr_pids_.front(), framer_.position()));
    case SR_PARAM_TS_PID_PACKETS:
      return Answer(value, state.packets);
    default:
      return WithClientValues::GetParamI64(id, value);
  }
}

Result TsStreamReader::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  if (Params* delegate = delegate_.params()) return delegate->GetParamPair(id, first, second);
  const TsPidState& state = pids_[current_pid_];
  switch (id) {
    case SR_PARAM_REPORT_CALLBACK:
      return AnswerAddress(first, second, report_callback_);
    case SR_PARAM_REPORT_USER:
      return AnswerAddress(first, second, report_user_);
    case SR_PARAM_TS_PES_HEADER:
      return AnswerObject(first, second, state.pes_header ? &*state.pes_header : nullptr);
    case SR_PARAM_TS_PROGRAMS:
      return AnswerObject(first, second, &state.programs);
    case SR_PARAM_TS_PID_STATE:
      return AnswerObject(first, second, &state);
    case SR_PARAM_TS_PACKET:
      // A view of the packet being handled, not a copy. Its bytes lie in the pushed chunk or in
      // the framer's buffer, so the client must not keep the address.
      return AnswerObject(first, second, packet_.data(), packet_.size());
    case SR_PARAM_TS_PAYLOAD:
      return AnswerObject(first, second, payload_.data(), payload_.size());
    case SR_PARAM_TS_SECTION:
      return AnswerObject(first, second, section_.get());
    case SR_PARAM_TS_SECTION_BYTES:
      return AnswerObject(first, second, section_bytes_.data(), section_bytes_.size());
    case SR_PARAM_TS_PSI:
      // Brings the bitrate inside psi_ up to date before its address is given out.
      RefreshBitrate();
      return AnswerObject(first, second, &psi_);
    case SR_PARAM_TS_DELAY_STATS:
      return AnswerObject(first, second, &state.delay_stats);
    case SR_PARAM_INDEX:
      // Converted here because the client gets a bare address and must find an index::Index at it.
      return AnswerObject(first, second, static_cast<const index::Index*>(&index_));
    default:
      return WithClientValues::GetParamPair(id, first, second);
  }
}

Result TsStreamReader::SelectPid(uint32_t pid) {
  if (pid >= kPidCount) {
    // Any value from kPidCount up ends the selection and returns to the saved PID. Without a saved
    // one, the current PID stays and the answer is still kOk.
    current_pid_ = saved_pid_.value_or(current_pid_);
    saved_pid_.reset();
    return kOk;
  }
  // Selections do not nest. With PID 256 current, choosing 512 saves 256; choosing 768 is then
  // refused until the client has gone back to 256.
  if (saved_pid_) return kNotAvailable;
  saved_pid_ = current_pid_;
  return Keep(current_pid_, pid);
}

Result TsStreamReader::GetPcr(uint64_t& value) {
  const TsPidState& state = pids_[current_pid_];
  // The exact value, read from the PID's latest packet. Otherwise the clock of the PID named by
  // pcr_pid gives an estimate for the framer's position.
  if (state.HasPcr()) return Answer(value, state.packet.adaptation_field.PCR);
  const Result result = Answer(value, ExtrapolatePcr(state.pcr_pid, framer_.position()));
  // A distinct code tells an estimate from a PCR that was read. The value is set in both cases, so
  // a caller that accepts only kOk misses the estimates.
  return result == kOk ? kExtrapolated : result;
}

// Worked out when asked, as of now, and also stored in psi_. The steady clock keeps changes of the
// system time out of the rate.
uint64_t TsStreamReader::RefreshBitrate() { return psi_.bitrate = meter_.Bitrate(std::chrono::steady_clock::now()); }

}  // namespace bitstream::stream_reader::ts
