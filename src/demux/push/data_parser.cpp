#include "demux/push/data_parser.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <new>

#include "demux/log.h"
#include "demux/push/processors.h"
#include "demux/streams/earlier_packets.h"

#define LOG_FAILURE(result) LOG_PUSH(kError, "FAILED hr = 0x%X", static_cast<unsigned>(result))

namespace DMX::PUSH {
namespace {

using enum E_STREAM_TYPE;

constexpr uint32_t kShortestTransportProbe = 7 * SPL_TS::kPacketSize;
/// System and PVA streams list their streams nowhere, so these are given this many bytes to show up.
constexpr int64_t kBytesForStreamsToShow = 500'000;
/// Beyond this position, a program or PVA stream no longer waits for streams that do not settle.
constexpr int64_t kBytesForStreamsToSettle = 4'000'000;
/// A multiplex sends its PAT and each PMT at least every 0.5 s (ETSI TR 101 290, 5.2.1), in 100 ns.
constexpr int64_t kLongestPatInterval = 5'000'000;
/// And a PCR at least every 0.1 s (ISO/IEC 13818-1, 2.7.2): so many bytes without either are 0.1 s of a multiplex
/// of 80 Mbit/s.
constexpr int64_t kBytesWithoutClockOrTables = 1'000'000;
/// A PMT that the PAT names is awaited for longer: it may be lost several times in a row, and some multiplexers send
/// it only about once a second, beyond that interval. Six intervals cover two lost repeats of such a one.
constexpr int64_t kLongestPmtWait = 6 * kLongestPatInterval;
constexpr int64_t kBytesWithoutClockOrPmt = kBytesWithoutClockOrTables * (kLongestPmtWait / kLongestPatInterval);

/// A stream gets its output in the pass in which it settles, also while the container may not finish yet.
bool CreateIfSettled(auto& container, bool last_pass, bool may_finish) {
  if (!container.IsDetected(last_pass) || !may_finish) return false;
  container.CreateDetectedStreams();
  return true;
}

/// A PAT, and a PMT for each of its programmes. A bit error in a table's only section leaves it out.
bool HasEveryTable(const SPL_TS::TSTransportStream& stream) {
  const SPL_TS::TSTablePAT& pat = stream.GetPAT();
  return pat.IsValid() && std::ranges::all_of(pat.programs, [&](const SPL_TS::TSTablePAT::Program& program) {
           return program.program_number == 0 || stream.GetPMTs().contains(program.program_number);
         });
}

/// Whether the PAT names a PMT PID that has brought no PMT yet.
bool AwaitsNamedPmt(const SPL_TS::TSTransportStream& stream) {
  const SPL_TS::TSTablePAT& pat = stream.GetPAT();
  if (!pat.IsValid()) return false;
  std::bitset<SPL_TS::kPidCount> delivered;
  for (const auto& [program_number, pmt] : stream.GetPMTs()) {
    if (pmt.PID < SPL_TS::kPidCount) delivered.set(pmt.PID);
  }
  return std::ranges::any_of(pat.programs, [&](const SPL_TS::TSTablePAT::Program& program) {
    return program.program_number != 0 && program.PID < SPL_TS::kPidCount && !delivered[program.PID];
  });
}

}  // namespace

HRESULT DataParser::InitOnlyTS(int64_t position, const uint8_t* data, uint32_t* size, bool final,
                               const TsInitOptions& options) try {
  if (!GetProcessor()) {
    start_up_.options = options;
    if (*size < kShortestTransportProbe || !(IsTransportProbeDue(position, *size) || final)) return S_FALSE;
    DetectTransportStream(data, *size);
  }
  return GetStreamType() == kTransport ? InitDetectTS(position, data, size, final) : S_FALSE;
} catch (const std::bad_alloc&) {
  LOG_FAILURE(E_OUTOFMEMORY);
  return E_OUTOFMEMORY;
}

bool DataParser::IsTransportProbeDue(int64_t position, uint32_t size) {
  if (position != start_up_.probed_position) start_up_.probes = {};
  start_up_.probed_position = position;
  return start_up_.probes.IsDue(size);
}

HRESULT DataParser::Init(int64_t position, const uint8_t* data, uint32_t* size, bool final) try {
  if (IsDetectionDone() && GetProcessor()) return S_OK;
  if (IsDetectionDone()) return InitConfigured(position, data, size, final);
  const bool starting = !GetProcessor();
  if (const HRESULT result = starting ? InitDetectType(data, *size, final) : S_OK; FAILED(result)) {
    LOG_FAILURE(result);
    return result;
  }
  if (starting && IsBare()) {
    *size = ProcessBare(position, data, *size, final);
  } else {
    InitDetect(position, data, size, final);
  }
  return IsDetectionDone() ? S_OK : S_FALSE;
} catch (const std::bad_alloc&) {
  LOG_FAILURE(E_OUTOFMEMORY);
  return E_OUTOFMEMORY;
}

HRESULT DataParser::InitConfigured(int64_t position, const uint8_t* data, uint32_t* size, bool final) {
  const HRESULT result = InitDetectType(data, *size, final);
  if (result != S_OK) return FAILED(result) ? result : S_FALSE;
  switch (GetStreamType()) {
    case kTransport:
      ConnectTransportStream(false);
      break;
    case kProgram:
      As<ProgramProcessor>().GetStream().SetDispatcher(&dispatcher_, false);
      break;
    case kSystem:
      As<SystemProcessor>().GetStream().SetDispatcher(&dispatcher_, false);
      break;
    case kPva:
      As<PvaProcessor>().GetStream().SetDispatcher(&dispatcher_, false);
      break;
    default:
      break;
  }
  start_up_open_ = false;
  *size = IsBare() ? ProcessBare(position, data, *size, final) : GetProcessor()->Process(position, data, *size, final);
  return S_OK;
}

HRESULT DataParser::InitDetectType(const uint8_t* data, uint32_t size, bool final) {
  if (DetectContainer(data, size) == S_OK || InitDetectTypeAudio(data, size) == S_OK) return S_OK;
  return DetectVideoElementary(data, size, final);
}

HRESULT DataParser::InitDetectTypeAudio(const uint8_t* data, uint32_t size) {
  if (DetectAudioElementary(data, size) != S_OK) return S_FALSE;
  const E_STREAM_TYPE type = GetStreamType();
  LOG_PUSH(kVerbose, "%s only", type == kAc3 ? "AC3" : type == kAac ? "AAC" : "AES");
  return S_OK;
}

// What comes before the access unit of the parameter sets that detection found cannot be decoded, and how much of it
// the detection buffer held would depend on how the input came in blocks.
uint32_t DataParser::ProcessBare(int64_t position, const uint8_t* data, uint32_t size, bool final) {
  const uint32_t skipped = std::min(GetVideoAccessPoint().value_or(0), size);
  return skipped + GetProcessor()->Process(position + skipped, data + skipped, size - skipped, final);
}

bool DataParser::IsBare() const {
  const E_STREAM_TYPE type = GetStreamType();
  return GetProcessor() && type != kTransport && type != kProgram && type != kSystem && type != kPva;
}

void DataParser::InitDetect(int64_t position, const uint8_t* data, uint32_t* size, bool final) {
  const E_STREAM_TYPE type = GetStreamType();
  const uint32_t buffered = *size;
  if (type == kTransport) {
    InitDetectTS(position, data, size, final);
  } else if (type == kProgram || type == kSystem || type == kPva) {
    if (!IsDetectionDone() && type == kProgram) {  // a refused mapping has made the parser
      As<ProgramProcessor>().GetStream().SetDispatcher(&dispatcher_, true);
      SetDetectionDone(true);
      start_up_open_ = true;
    }
    // Once the buffer is gone, a stream that settles later is given the packets that its probe has read.
    ForContainer([](auto& container) { container.KeepProbedPackets(); });
    {
      const HoldingUnits holding(*this);
      GetProcessor()->Process(position, data, buffered, final);
      // The outputs made now show their times in a pass of their own, so that each programme's first unit is placed
      // by all of them.
      if (TryFinishStartUp(position, buffered, final)) {
        GetProcessor()->Reset();
        GetProcessor()->Process(position, data, buffered, final);
      }
    }
    // The outputs made in the first pass read the buffer again from its start, each from its first packet, and the
    // streams that have not settled are not given the same bytes twice: the outputs then get the same, wherever the
    // input was cut.
    ForContainer([end = static_cast<uint64_t>(position) + buffered](auto& container) { container.SetProbedEnd(end); });
    GetProcessor()->Reset();
    const uint32_t consumed = GetProcessor()->Process(position, data, buffered, final);
    ForContainer([](auto& container) { container.HandOverProbedPackets(); });
    // A packet that runs on is continued by the next block, unless some of its bytes are left behind here: then the
    // caller offers them again, with the rest of that packet behind them.
    if (consumed != buffered) {
      GetProcessor()->Reset();
      *size = consumed;
    }
  }
}

HRESULT DataParser::InitDetectTS(int64_t position, const uint8_t* data, uint32_t* size, bool final) {
  const uint32_t buffered = *size;
  STREAMS::DTSTransportStream& stream = ConnectTransportStream(true);
  if (start_up_.parsed_bytes == 0) {
    stream.simple_detection = start_up_.options.simple_ts_detect;
    stream.auto_detect_private = start_up_.options.auto_detect_private;
    stream.forwarded_pids = start_up_.options.forwarded_pids;
  }
  start_up_open_ = true;

  // The last pass reads the buffer again, for the packets that came before their PMT.
  if (final) {
    GetProcessor()->Reset();
    if (!HasEveryTable(stream)) stream.EnableAutoCreate();
  }
  const int64_t parsed_before = final ? 0 : start_up_.processed_position - position;
  const auto skip = static_cast<uint32_t>(std::clamp<int64_t>(parsed_before, 0, *size));
  uint32_t parsed = 0;
  {
    // A stream that a PMT lists now is first given the packets of its PID that the buffer holds before that PMT.
    const STREAMS::EarlierPackets earlier(stream, static_cast<uint64_t>(position), {data, *size},
                                          As<TransportProcessor>().GetConsumer().GetPacketSize());
    parsed = GetProcessor()->Process(position + skip, data + skip, *size - skip, final);
  }
  *size = skip + parsed;
  start_up_.processed_position = position + *size;
  if (!stream.IsAutoCreateEnabled() && IsWithoutTables(stream, start_up_.parsed_bytes + parsed)) {
    stream.EnableAutoCreate();
  }
  if (!TryFinishStartUp(position, parsed, final)) return S_FALSE;
  ReplayDetectionBuffer(position, data, buffered, size, final);
  return S_OK;
}

HRESULT DataParser::EndStartUpWithSettledStreams(int64_t position, const uint8_t* data, uint32_t* size) {
  if (!start_up_open_ || GetStreamType() != kTransport) return S_FALSE;
  STREAMS::DTSTransportStream& stream = As<TransportProcessor>().GetStream();
  // The detectors' last pass: each settles on what it has, if that is enough.
  if (!stream.IsDetectionComplete(true)) return S_FALSE;
  stream.CreateDetectedStreams();
  start_up_open_ = false;
  ReplayDetectionBuffer(position, data, *size, size, false);
  return S_OK;
}

bool DataParser::AwaitsTables() {
  if (!start_up_open_ || IsDetectionDone() || !GetProcessor() || GetStreamType() != kTransport) return false;
  const STREAMS::DTSTransportStream& stream = As<TransportProcessor>().GetStream();
  // Until the stream is taken for one without tables, its PIDs' packets are those of streams not known yet: the first
  // pictures among them are not sent again for a picture group or more.
  return !HasEveryTable(stream) && (stream.HasSeenSpoiltTable() || !stream.IsAutoCreateEnabled());
}

void DataParser::ReplayDetectionBuffer(int64_t position, const uint8_t* data, uint32_t buffered, uint32_t* size,
                                       bool final) {
  STREAMS::DTSTransportStream& stream = As<TransportProcessor>().GetStream();
  SetDetectionDone(true);
  // The outputs have just been made, or, with simple detection, while the buffer was parsed; none has been given a
  // unit yet. They read the buffer from its start, each from its first PES packet: when detection is seen to end
  // depends on where the input was cut, and what they get must not.
  // Every whole packet of the buffer has been counted already.
  SPL_TS::TSTransportStream::Counts counts;
  stream.GetCounts(counts);
  const bool auto_create = stream.IsAutoCreateEnabled();
  stream.SetReplaying(true);
  {
    // A first pass shows the outputs' times only, so that each programme's first unit is placed by all of them.
    const HoldingUnits holding(*this);
    GetProcessor()->Reset();
    if (auto_create) stream.EnableAutoCreate();
    GetProcessor()->Process(position, data, buffered, final);
  }
  GetProcessor()->Reset();
  if (auto_create) stream.EnableAutoCreate();
  *size = GetProcessor()->Process(position, data, buffered, final);
  stream.SetReplaying(false);
  stream.RestoreCounts(counts);
  stream.ReleaseStreamsUnlistedInStartUp();
}

// A recording of a few PIDs has no tables, so its PIDs are known only by the PES headers they carry.
bool DataParser::IsWithoutTables(const STREAMS::DTSTransportStream& stream, int64_t parsed_bytes) {
  if (HasEveryTable(stream)) return false;
  const bool awaits_pmt = AwaitsNamedPmt(stream);
  const STREAMS::ClockExtent& pcr = stream.GetPCRExtent();
  if (!pcr.first.IsValid()) return parsed_bytes >= (awaits_pmt ? kBytesWithoutClockOrPmt : kBytesWithoutClockOrTables);
  return std::abs(pcr.last.time - pcr.first.time) >= (awaits_pmt ? kLongestPmtWait : kLongestPatInterval);
}

STREAMS::DTSTransportStream* DataParser::Transport() {
  return GetStreamType() == kTransport && GetProcessor() ? &As<TransportProcessor>().GetStream() : nullptr;
}

void DataParser::BeginLookAhead() {
  STREAMS::DTSTransportStream* const stream = Transport();
  looking_ahead_ = stream != nullptr;
  if (stream) stream->GetCounts(look_ahead_counts_);
}

uint32_t DataParser::LookAhead(int64_t position, const uint8_t* data, uint32_t size, bool final) {
  const HoldingUnits holding(*this);
  CommonDataParser::ProcessData(position, data, &size, final);
  return size;
}

void DataParser::EndLookAhead() {
  // The first bytes may have made the parser anew for the kind of input that they show.
  STREAMS::DTSTransportStream* const stream = Transport();
  if (looking_ahead_ && stream) stream->RestoreCounts(look_ahead_counts_);
  looking_ahead_ = false;
  Flush();
}

void DataParser::ProcessData(int64_t position, const uint8_t* data, uint32_t* size, bool final) {
  CommonDataParser::ProcessData(position, data, size, final);
  if (start_up_open_) [[unlikely]] {
    TryFinishStartUp(position, *size, final);
  }
}

bool DataParser::TryFinishStartUp(int64_t position, uint32_t parsed, bool final) {
  start_up_.parsed_bytes += parsed;
  if (!start_up_.tests.IsDue(start_up_.parsed_bytes) && !final) return false;
  start_up_open_ = !CreateStreamsIfSettled(position, final);
  return !start_up_open_;
}

bool DataParser::CreateStreamsIfSettled(int64_t position, bool final) {
  const bool all_shown = final || position >= kBytesForStreamsToShow;
  const bool waited_enough = final || position > kBytesForStreamsToSettle;
  switch (GetStreamType()) {
    case kProgram:
      return CreateIfSettled(As<ProgramProcessor>().GetStream(), waited_enough, true);
    case kSystem:
      return CreateIfSettled(As<SystemProcessor>().GetStream(), final, all_shown);
    case kPva:
      return CreateIfSettled(As<PvaProcessor>().GetStream(), waited_enough, all_shown);
    default:
      STREAMS::DTSTransportStream& stream = As<TransportProcessor>().GetStream();
      if (!stream.IsDetectionComplete(final)) return false;
      stream.CreateDetectedStreams();
      return true;
  }
}

void DataParser::ForContainer(const auto& act) {
  switch (GetStreamType()) {
    case kProgram:
      return act(As<ProgramProcessor>().GetStream());
    case kSystem:
      return act(As<SystemProcessor>().GetStream());
    case kPva:
      return act(As<PvaProcessor>().GetStream());
    default:
      return;
  }
}

void DataParser::Reset() {
  CommonDataParser::Reset();
  start_up_ = {};
}

void DataParser::RestartStartUp() {
  start_up_ = {.options = start_up_.options};
  Flush();
}

void DataParser::ResetParser() {
  Reset();
  SetDetectionDone(true);
}

}  // namespace DMX::PUSH
