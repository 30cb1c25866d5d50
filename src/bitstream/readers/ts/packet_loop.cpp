// The reader's input side, and the work that every packet gets.
#include <algorithm>
#include <functional>

#include "bitstream/readers/ts/scoped_value.h"
#include "bitstream/readers/ts/ts_stream_reader.h"
#include "platform/big_endian.h"

namespace bitstream {

const StreamReaderApi* GetTsStreamReaderApi() { return ApiOf<stream_reader::ts::TsStreamReader>(); }

}  // namespace bitstream

namespace bitstream::stream_reader::ts {
namespace {

/// The PIDs that ISO/IEC 13818-1 (table 2-3), EN 300 468 (table 1) and ATSC A/65 set aside for tables.
constexpr bool IsTablePid(uint16_t pid) {
  return pid <= 0x0004 || (pid >= 0x0010 && pid <= 0x0014) || pid == 0x001E || pid == 0x001F || pid == 0x1FFB;
}

// In units of 100 ns since the system clock's epoch, so one second is 10,000,000.
int64_t WallTime() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TsStreamReader::TsStreamReader(const Client& client) : WithClientValues(client), output_{.time = client.no_time} {
  client_.pid = ClientValues::kNoPid;
}

// The time argument is not used. input_ is set before the framer runs, so that KeepPayload can
// tell payloads in the caller's memory from those in the framer's buffer.
Result TsStreamReader::PutData(Bytes bytes, int64_t) {
  meter_.Add(bytes.size());
  // The input is the caller's only while this call lasts, however it ends.
  struct Keeper {
    ~Keeper() { reader.KeepLastPayloads(); }
    TsStreamReader& reader;
  } const keeper{*this};
  input_ = bytes;
  framer_.Push(bytes);
  return kOk;
}

// Copies once per push and PID: a PID with a hundred payloads in one chunk costs one copy here,
// not a hundred. The next push can then still compare its first packet with the last payload of
// this one.
void TsStreamReader::KeepLastPayloads() {
  for (const uint16_t pid : payloads_in_input_) {
    TsPidState& state = pids_[pid];
    // The last payload was already copied by KeepPayload, or the PID is listed twice because a
    // buffered payload came between two from the input, and the first visit has done the work.
    if (!state.payload_in_input) continue;
    state.kept_payload.assign(state.last_payload.begin(), state.last_payload.end());
    state.last_payload = state.kept_payload;
    state.payload_in_input = false;
  }
  payloads_in_input_.clear();
  input_ = {};
}

Result TsStreamReader::Flush() {
  // Goes first, since held packets may still bring payload for the parsers and nested readers that
  // are flushed below.
  framer_.Finish();
  for (const uint16_t pid : attached_pids_) {
    const ScopedValue current(current_pid_, pid);
    const TsPidState& state = pids_[pid];
    // The result is dropped, so a failure code from one PID does not keep the others, or the end
    // event, from following.
    CatchOutOfMemory([&] { return state.parser ? state.parser->Flush() : state.nested->Flush(); });
  }
  Raise(SR_EVENT_END_OF_STREAM);
  return kOk;
}

Result TsStreamReader::Reset() {
  // Only the bytes held by the framer go. PID states, counters, clocks and attached parsers stay
  // as they are.
  framer_.DropHeldBytes();
  return kOk;
}

bool TsStreamReader::OnPacket(Bytes bytes) {
  // The PID is taken from the raw bytes because the packet is read into that PID's own state. The
  // modulo leaves out the flag bits above it and keeps the index in range.
  current_pid_ = platform::LoadBe16(&bytes[1]) % kPidCount;
  TsPidState& state = pids_[current_pid_];
  TransportPacket& packet = state.packet;
  // Saved now, as Read overwrites the counter that the continuity and duplicate checks need.
  const uint8_t previous_counter = packet.continuity_counter;
  BitstreamContext context = ReadContext(bytes);
  if (packet.Read(context) != kOk) return false;

  const ScopedValue current_packet(packet_, bytes);
  const ScopedValue current_payload(payload_, RemainingBytes(context).first(packet.payload_size));
  ++packets_read_;
  ++state.packets;
  // Counts the whole packet with its added bytes, so 192 and not 188 in a stream with time stamps.
  state.bytes += framer_.packet_size();
  state.payload_bytes += packet.payload_size;
  // Comes before SR_EVENT_TS_PACKET, so the clock is current in that event and is fed by skipped
  // packets too.
  if (state.HasPcr()) ProcessPcr(state);

  if (state.kind == PayloadKind::kNone && IsTablePid(packet.PID)) state.kind = PayloadKind::kSection;
  if (state.kind != PayloadKind::kNone) packet.payload_kind = state.kind;
  // A skipped packet gets no continuity check, but its counter is already in the state. The next
  // packet is compared with it, so skipping alone causes no error.
  if (Raise(SR_EVENT_TS_PACKET) == SR_RESULT_SKIP_PACKET) return true;

  CheckContinuity(state, previous_counter);
  if (packet.transport_scrambling_control) {
    ++state.scrambled_packets;
  } else if (state.kind != PayloadKind::kNone) {
    if (!payload_.empty()) {
      // A packet may be sent twice (ISO/IEC 13818-1, 2.4.3.3); its payload counts once.
      if (packet.continuity_counter == previous_counter && std::ranges::equal(payload_, state.last_payload))
        return true;
      KeepPayload(state);
    }
    ProcessPayload(state, payload_);
  }
  return true;
}

void TsStreamReader::KeepPayload(TsPidState& state) {
  // Orders pointers into unrelated arrays too, for which the built-in operator gives an
  // unspecified result.
  const std::less_equal<> not_after;
  if (!input_.empty() && not_after(input_.data(), payload_.data()) &&
      not_after(payload_.data() + payload_.size(), input_.data() + input_.size())) {
    state.last_payload = payload_;
    if (!std::exchange(state.payload_in_input, true)) payloads_in_input_.push_back(current_pid_);
    return;
  }
  // A packet that straddled two pushes lies in the framer's buffer, which the next packet may overwrite.
  state.kept_payload.assign(payload_.begin(), payload_.end());
  state.last_payload = state.kept_payload;
  state.payload_in_input = false;
}

void TsStreamReader::ProcessPcr(TsPidState& state) {
  // A new sync may bring another packet size, and a clock is made for one size. It is then
  // replaced, but the PID is not listed again.
  if (!state.clock || state.clock->packet_size() != framer_.packet_size()) {
    const bool first = !state.clock;
    state.clock = std::make_unique<PcrClock>(framer_.packet_size());
    if (first) pcr_pids_.push_back(state.packet.PID);
  }
  state.clock->AddSample({.pcr = static_cast<int64_t>(state.packet.adaptation_field.PCR),
                          .position = framer_.position(),
                          .packet_index = packets_read_ - 1,
                          .wall_time = WallTime()},
                         state.HasDiscontinuity());
  state.UpdateRates();
  Raise(SR_EVENT_TS_PCR);
}

void TsStreamReader::CheckContinuity(TsPidState& state, uint8_t previous_counter) {
  const TransportPacket& packet = state.packet;
  if (state.HasDiscontinuity()) {
    ++state.discontinuities;
    return;
  }
  // Packets without payload do not advance the counter, and null packets have no meaningful one. A
  // PID's first packet, already counted here, has nothing to be compared with.
  if (packet.PID == kNullPid || !packet.HasPayload() || state.packets < 2) return;
  if ((previous_counter + 1) % 16 == packet.continuity_counter) return;
  ++continuity_errors_;
  ++state.cc_errors;
  // Clocks of all PIDs are told, whichever PID had the gap. Each listed PID has one, as ProcessPcr
  // makes the clock before it lists the PID.
  for (const uint16_t pid : pcr_pids_) pids_[pid].clock->OnContinuityError();
  Raise(SR_EVENT_TS_CC_ERROR);
}

void TsStreamReader::ProcessPayload(TsPidState& state, Bytes payload) {
  if (state.packet.payload_unit_start_indicator) {
    state.unit_position = framer_.position() + framer_.packet_size();
    // True for the first unit and again for the first after FailUnit, so a client can get
    // SR_EVENT_TS_PID_START more than once per PID.
    if (!std::exchange(state.started, true)) {
      state.unit_buffer.clear();
      Raise(SR_EVENT_TS_PID_START);
    }
    // A PES packet begins afresh at each unit start. A section may end in the payload where the
    // next one starts, so its buffer is kept.
    if (state.kind == PayloadKind::kPes) {
      state.unit_buffer.clear();
      state.pes_header.reset();
      state.pts = state.dts = std::nullopt;
    }
  }
  // Before the first unit start, the payload is the middle of something whose beginning was not
  // seen.
  if (!state.started || payload.empty()) return;
  if (state.kind == PayloadKind::kPes) {
    ProcessPesPacket(state, payload);
  } else if (state.kind == PayloadKind::kSection) {
    AssembleSections(state, payload);
  }
}

void TsStreamReader::FailUnit(TsPidState& state) {
  // The PID's payload is ignored from here until a packet with payload_unit_start_indicator set.
  state.started = false;
  Raise(SR_EVENT_TS_UNIT_ERROR);
}

std::optional<int64_t> TsStreamReader::ExtrapolatePcr(std::optional<uint16_t> pcr_pid, uint64_t position) {
  if (!pcr_pid || !pids_[*pcr_pid].clock) return std::nullopt;
  return pids_[*pcr_pid].clock->ExtrapolatePcr(position);
}

}  // namespace bitstream::stream_reader::ts
