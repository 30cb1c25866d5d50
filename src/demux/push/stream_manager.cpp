#include "demux/push/stream_manager.h"

#include <algorithm>
#include <new>

#include "demux/log.h"
#include "demux/push/data_dispatcher.h"
#include "spl/ts/psi_tables.h"

namespace DMX::PUSH {

bool ElementaryStream::IsMediaStream() const {
  const OutputType type = info_.stream_type;
  return type != OutputType::kSpliceInfo && type != OutputType::kTeletext && type != OutputType::kDvbSubtitle;
}

void ElementaryStream::Resume() {
  MarkDiscontinuity(true);
  // A new segment, whatever the settings say of discontinuities for lost data, as for a programme that comes back.
  if (pin_) pin_->Resume();
}

ElementaryStream* StreamManager::AddStream(DataDispatcher& dispatcher, const StreamIdentifier& id,
                                           IDemuxerPinOutput* pin, const DispatcherInfo& info) try {
  records_.push_back(std::make_unique<ElementaryStream>(dispatcher, id, pin, info));
  QLOG_AT(logging::kDebug, log_context_, log_sources::kPushModule, log_sources::kStreamManager, "AddStream",
          "stream_type %d", static_cast<int>(info.stream_type));
  return records_.back().get();
} catch (const std::bad_alloc&) {
  return nullptr;
}

void StreamManager::Vacate(uint32_t pid, uint32_t program_number, std::span<const IDataDispatcherCallback* const> fed,
                           std::span<const IDataDispatcherCallback* const> still_fed,
                           const std::function<void(ElementaryStream&)>& vacated) {
  const auto in = [](std::span<const IDataDispatcherCallback* const> sinks, const ElementaryStream& record) {
    return std::ranges::find(sinks, static_cast<const IDataDispatcherCallback*>(&record)) != sinks.end();
  };
  bool without_pin = false;
  bool with_pin = false;
  for (const auto& record : records_) {
    const StreamIdentifier& id = record->GetId();
    if (!record->IsReusable() || record->IsVacant() || !id.is_ts || id.pid != pid) continue;
    // A programme that a PMT numbered anew keeps the outputs made under its former number.
    if (id.program_number != program_number && !in(fed, *record)) continue;
    // A PID that its PMT gives another stream_type has a stream of each type for a while, each with its outputs.
    if (in(still_fed, *record)) continue;
    record->SetVacant(true, ++vacancies_);
    vacated(*record);
    (record->GetPin() ? with_pin : without_pin) = true;
  }
  if (without_pin) RetireVacantWithoutPin();
  if (with_pin) RetireVacantBeyondBound();
}

void StreamManager::RetireVacantBeyondBound() {
  const auto vacant_with_pin = [](const auto& record) { return record->IsVacant() && record->GetPin(); };
  auto count = static_cast<size_t>(std::ranges::count_if(records_, vacant_with_pin));
  if (count <= kMostVacantWithPin) return;
  // The records vacated so far in order; those before the last `kMostVacantWithPin` go.
  std::vector<uint64_t> orders;
  orders.reserve(count);
  for (const auto& record : records_) {
    if (vacant_with_pin(record)) orders.push_back(record->GetVacatedOrder());
  }
  const auto kept_from = orders.begin() + static_cast<ptrdiff_t>(count - kMostVacantWithPin);
  std::ranges::nth_element(orders, kept_from);
  const uint64_t first_kept = *kept_from;
  std::erase_if(records_,
                [&](const auto& record) { return vacant_with_pin(record) && record->GetVacatedOrder() < first_kept; });
}

ElementaryStream* StreamManager::TakeVacant(const StreamIdentifier& id, OutputType type,
                                            const SPL::BaseStreamDescriptor* descriptor) {
  // A PID's stream made for its PMT entry is known without a stream_id; made from a PES header, by that header's.
  // Either is the PID's own stream.
  const auto same = [&id](const StreamIdentifier& other) {
    const bool same_stream_id = other.stream_id == id.stream_id || (id.is_ts && (!other.stream_id || !id.stream_id));
    return other.is_ts == id.is_ts && other.pid == id.pid && other.program_number == id.program_number &&
           same_stream_id && other.sub_stream_id == id.sub_stream_id;
  };
  for (const auto& record : records_) {
    if (!record->IsVacant() || !record->GetPin() || record->GetStreamType() != type || !same(record->GetId())) continue;
    // A stream that comes back in another format is another stream to the host, whose pin still describes the old.
    if (!record->GetPin()->Describes(descriptor)) continue;
    record->SetVacant(false);
    // What came before the PID went is not continued.
    record->MarkDiscontinuity(true);
    return record.get();
  }
  return nullptr;
}

ElementaryStream* StreamManager::TakeOver(const wchar_t* name, const StreamIdentifier& id, const DispatcherInfo& info,
                                          const SPL::BaseStreamDescriptor* descriptor) {
  // A stream of no programme, or of one that no PMT has numbered yet, is of no stream that has left.
  if (!id.is_ts || id.program_number == 0 || id.program_number == StreamIdentifier::kUndefinedProgram) return nullptr;
  ElementaryStream* taken = nullptr;
  for (const auto& record : records_) {
    const StreamIdentifier& former = record->GetId();
    if (!record->IsReusable() || !record->IsVacant() || !former.is_ts || former.program_number != id.program_number ||
        record->GetStreamType() != info.stream_type || record->GetTag() != info.category ||
        record->GetDataOffset() != info.data_offset || record->GetLanguage() != info.language) {
      continue;
    }
    if (taken && taken->GetVacatedOrder() > record->GetVacatedOrder()) continue;
    // The host's decoder goes on with the media type that it connected with: the stream must be of that format.
    // A pin that is not connected is the host's to remove, and a stream of another pin gets a pin of its own.
    IDemuxerPinOutput* const pin = record->GetPin();
    if (pin && pin->IsConnected() && pin->Describes(descriptor)) taken = record.get();
  }
  if (!taken || !taken->GetPin()->TakeStream(name, info.language, id)) return nullptr;
  QLOG_AT(logging::kInformation, log_context_, log_sources::kPushModule, log_sources::kStreamManager, "TakeOver",
          "PID %u of programme %u goes on in the output of PID %u", id.pid, id.program_number, taken->GetId().pid);
  taken->SetId(id);
  taken->SetVacant(false);
  taken->MarkDiscontinuity(true);
  return taken;
}

void StreamManager::DetachPin(const IDemuxerPinOutput* pin) {
  bool vacant = false;
  for (const auto& record : records_) {
    if (record->GetPin() != pin) continue;
    record->DetachPin();
    vacant = vacant || record->IsVacant();
  }
  if (vacant) RetireVacantWithoutPin();
}

void StreamManager::RetireVacantWithoutPin() {
  std::erase_if(records_, [](const auto& record) { return record->IsVacant() && !record->GetPin(); });
}

void StreamManager::UpdateProgramNumbers(const SPL_TS::TSTablePMT& pmt) {
  for (const auto& record : records_) {
    StreamIdentifier id = record->GetId();
    if (id.program_number != StreamIdentifier::kUndefinedProgram || !pmt.FindEntry(id.pid)) continue;
    id.program_number = pmt.program_number;
    record->SetId(id);
  }
}

void StreamManager::JoinProgram(const SPL_TS::TSTablePMT& pmt, const std::function<void(ElementaryStream&)>& joined) {
  for (const auto& record : records_) {
    StreamIdentifier id = record->GetId();
    // Forwarded PIDs are of no programme, whatever lists them.
    if (!record->IsReusable() || !id.is_ts || id.program_number != 0 ||
        record->GetStreamType() == OutputType::kTransportStream || !pmt.FindEntry(static_cast<uint16_t>(id.pid))) {
      continue;
    }
    id.program_number = pmt.program_number;
    record->SetId(id);
    joined(*record);
  }
}

}  // namespace DMX::PUSH
