// The dispatcher's output side: new streams get a pin, and their units get their adjusted times.
#include <atomic>
#include <vector>

#include "demux/log.h"
#include "demux/push/data_dispatcher.h"

namespace DMX::PUSH {
namespace {

/// A decoder holds back at most 16 pictures for their presentation (the largest picture buffer of H.264 and HEVC),
/// and presents none before it decodes it. With a still every 5 s, as a radio service's slides come, that is 80 s: a
/// stream of one picture in 5 s with three B-pictures between its references already shows each reference 25 s after
/// its decode time. A DTS further before its PTS, or one after it, is what a bit error leaves: it is dropped, and the
/// unit goes on as one without.
constexpr int64_t kLongestDecodeDelay = 80 * kUnitsPerSecond;

}  // namespace

IDataDispatcherCallback* DataDispatcher::CreateOutputStream(const wchar_t* name, const StreamIdentifier& id,
                                                            const SPL::BaseStreamDescriptor* descriptor,
                                                            const DispatcherInfo& info) {
  if (ElementaryStream* const record = streams_.TakeVacant(id, info.stream_type, descriptor)) {
    time_.AddStream(*record);
    record->GetPin()->Resume();
    return record;
  }
  // A PMT has moved a stream that the host receives to another PID: its pin goes on with it, where one for each
  // move would add a pin, and a thread, for the rest of the run.
  if (ElementaryStream* const record = streams_.TakeOver(name, id, info, descriptor)) {
    time_.AddStream(*record);
    record->GetPin()->Resume();
    return record;
  }
  IDemuxerPinOutput* pin = callback_.CreateOutputPin(name, info.language, id, descriptor, info.data_offset);
  if (!pin) return nullptr;
  ElementaryStream* const record = streams_.AddStream(*this, id, pin, info);
  if (!record) return nullptr;
  record->SetReusable();
  time_.AddStream(*record);
  return record;
}

IDataDispatcherCallback* DataDispatcher::AddStream(const StreamIdentifier& id, IDemuxerPinOutput* pin,
                                                   const DispatcherInfo& info) {
  ElementaryStream* record = streams_.AddStream(*this, id, pin, info);
  if (!record) return nullptr;
  time_.AddStream(*record);
  // A map made while the input runs: the pin's next unit follows others of another stream, or none for a while.
  record->MarkDiscontinuity(parsed_since_start_);
  return record;
}

void DataDispatcher::RemoveStream(IDataDispatcherCallback& sink) {
  auto& record = static_cast<ElementaryStream&>(sink);
  // A host that changes its maps for months, as a viewer changes channel, would otherwise leave a record for each,
  // which every time stamp of its programme looks at. Its time line stays for the stream of its kind that comes next.
  time_.RemoveStream(record);
  clock_.RemoveStream(record.GetId());
  streams_.Remove(record);
}

void DataDispatcher::OnOutputsLeft(uint32_t pid, uint32_t program_number,
                                   std::span<const IDataDispatcherCallback* const> fed,
                                   std::span<const IDataDispatcherCallback* const> still_fed) {
  // The time supervisors look at every stream that they hold for each time stamp, so those that left go.
  // A pin that the host has not connected would wait for its stream's return for the rest of the run: each move of a
  // stream to another PID, each stream that junk tables declare, would add one.
  std::vector<IDemuxerPinOutput*> unconnected;
  streams_.Vacate(pid, program_number, fed, still_fed, [&](ElementaryStream& record) {
    time_.RemoveStream(record);
    clock_.RemoveStream(record.GetId());
    if (IDemuxerPinOutput* const pin = record.GetPin(); pin && !pin->IsConnected()) unconnected.push_back(pin);
  });
  // Asked once the records are left alone, as the host's removal may look at them.
  for (IDemuxerPinOutput* const pin : unconnected) {
    if (callback_.RemoveOutputPin(pin)) streams_.DetachPin(pin);
  }
}

void DataDispatcher::OnPMT(const SPL_TS::TSTablePMT& pmt) {
  streams_.UpdateProgramNumbers(pmt);
  // From its next unit on, the stream is on the programme's time line: one that the PMT makes joins it there.
  streams_.JoinProgram(pmt, [&pmt](ElementaryStream& record) {
    if (IDemuxerPinOutput* const pin = record.GetPin()) pin->JoinProgram(pmt.program_number);
  });
  programs_.OnPMT(pmt);
}

// Defined here, so that each unit reaches the pin in one call from its stream object.
void ElementaryStream::OnData(const StreamIdentifier& id, const Unit& unit) { dispatcher_.OnData(*this, id, unit); }
void ElementaryStream::OnUntimedData(const StreamIdentifier& id, const Unit& unit) {
  dispatcher_.OnUntimedData(*this, id, unit);
}

inline void DataDispatcher::OnData(ElementaryStream& record, const StreamIdentifier& id, const Unit& unit) {
  if (unit.size == 0) return;
  // Most units have neither a time to adjust nor a section to rewrite, and have a pin. Apart, they need less kept
  // across the calls.
  if (unit.pts != kNoTime) [[unlikely]] {
    if (IDemuxerPinOutput* const pin = record.GetPin()) DeliverAdjusted(*pin, record, id, unit);
    return;
  }
  OnUntimedData(record, id, unit);
}

inline void DataDispatcher::OnUntimedData(ElementaryStream& record, const StreamIdentifier& id, const Unit& unit) {
  if (record.IsOutOfLine()) [[unlikely]] {
    if (IDemuxerPinOutput* const pin = record.GetPin()) DeliverAdjusted(*pin, record, id, unit);
    return;
  }
  IDemuxerPinOutput& pin = *record.GetPin();
  if (IsDeliverable(pin)) pin.OnData(unit.data, unit.size, unit);
}

inline bool DataDispatcher::IsDeliverable(IDemuxerPinOutput& pin) {
  // Until detection ends, the detection buffer is parsed again and again; its end hands each output the buffer once.
  // The pin is asked last, so that only what its next call needs is kept across this one.
  return parser_.DeliversUnits() && pin.IsConnected();
}

void DataDispatcher::DeliverAdjusted(IDemuxerPinOutput& pin, ElementaryStream& record, const StreamIdentifier& id,
                                     const Unit& unit) {
  if (parser_.IsHoldingUnits() && IsTimeProcessingOn()) [[unlikely]] {
    time_.NoteHeldTime(unit.pts, record);
    return;
  }
  if (!IsDeliverable(pin)) return;
  const uint8_t* data = unit.data;
  if (record.GetStreamType() == OutputType::kSpliceInfo) [[unlikely]] {
    // A mapped PID learns its programme from the PMT, and only the record is told.
    if (!AdjustSpliceSection(unit, record.GetId().program_number)) return;
    data = splice_section_.data();
  }

  UnitInfo info = unit;
  if (unit.pts != kNoTime) AdjustTimestamps(info, record, id, unit.accumulated_pts);
  // The stream's time line has been moved, or the input goes on after a flush.
  if (record.TakeDiscontinuityMark()) info.discontinuity = true;
  pin.OnData(data, unit.size, info);
}

bool DataDispatcher::AdjustSpliceSection(const Unit& unit, uint32_t program_number) {
  int64_t offset = 0;
  int64_t video = kNoTime;
  if (IsTimeProcessingOn()) {
    offset = time_.GetTimebaseOffset(static_cast<uint16_t>(program_number));
    const int64_t adjusted = time_.GetAdjustedTime(program_number);
    if (offset != kNoTime && adjusted != kNoTime) video = offset + adjusted;
  }
  splice_section_.assign(unit.data, unit.data + unit.size);
  return scte35_.AdjustTimestamps(settings_.m_scte35_pts_adjustment_mode, splice_section_, offset, video,
                                  program_number);
}

void DataDispatcher::AdjustTimestamps(UnitInfo& info, ElementaryStream& record, const StreamIdentifier& id,
                                      int64_t accumulated_pts) {
  const int64_t received_pts = info.pts;
  if (info.dts == kNoTime) info.dts = received_pts;
  // The DTS keeps its distance, also when the PTS has wrapped and the DTS has not yet.
  int64_t distance = received_pts - info.dts;
  if (distance + kPtsRange <= kLongestDecodeDelay) distance += kPtsRange;
  if (distance < 0 || distance > kLongestDecodeDelay) {
    LOG_PUSH(kDebug, "DTS %s dropped, %s from PTS %s", TIME_TEXT(info.dts), TIME_TEXT(distance),
             TIME_TEXT(received_pts));
    info.dts = received_pts;
    distance = 0;
  }

  if (IsTimeProcessingOn()) {
    info.pts = time_.ProcessTime(received_pts, accumulated_pts, record, PushTime(), distance, info.position);
    // A unit that cannot be placed on the time line goes out without times: its DTS as received lies on another.
    if (info.pts == kNoTime) {
      info.dts = kNoTime;
      return;
    }
    LOG_PUSH(kVerbose, "Original DTS %s, adjusted DTS %s", TIME_TEXT(info.dts), TIME_TEXT(info.pts - distance));
    info.dts = info.pts - distance;
  }
  clock_.OnStreamTime(id, info.pts, record.GetTag(), PushTime());
  callback_.OnStreamTime(id, info.pts, received_pts);
}

void DataDispatcher::Start() {
  clock_.Start();
  time_.ResetTime();
  time_.SetSystemTime(clock_.GetSystemTime());
  look_ahead_due_ = true;
  look_ahead_buffer_.Clear();
  carried_.clear();  // of the last run
  // A new segment begins.
  parsed_since_start_ = false;
  streams_.MarkDiscontinuity(false);
  // A run starts the input again from its start. Were the bytes that detection kept of the last run continued, the
  // outputs that it makes would get them twice.
  if (!parser_.IsDetected()) {
    parser_.RestartStartUp();
    ForgetInput();
  }
}

void DataDispatcher::Flush() {
  parser_.Flush();
  look_ahead_buffer_.Clear();  // what has been kept to look ahead in goes too
  carried_.clear();
  // The input starts again, as after a seek to its start; while detecting, what is buffered goes on.
  if (parser_.IsDetected()) {
    tag_bytes_left_ = 0;
    tags_passed_ = false;
  }
  time_.Flush();
  time_.SetSystemTime(clock_.GetSystemTime());
  // Whatever the next unit's times, and also while they are not processed. A flush as streaming starts interrupts
  // nothing.
  if (parsed_since_start_) streams_.MarkDiscontinuity(true);
}

bool DataDispatcher::IsTimeProcessingOn() const {
  return std::atomic_ref(settings_.m_bPtsDtsProcessing).load(std::memory_order_relaxed);
}

void DataDispatcher::SetTimeProcessing(bool on) {
  std::atomic_ref(settings_.m_bPtsDtsProcessing).store(on, std::memory_order_relaxed);
}

}  // namespace DMX::PUSH
