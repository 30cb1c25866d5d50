// The record of each output, which joins a stream object to a pin, and the list that owns the records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "demux/dispatch.h"
#include "demux/timing/stream_info.h"

namespace DMX::PUSH {

class DataDispatcher;

class ElementaryStream final : public IDataDispatcherCallback, public IStreamInfo {
 public:
  ElementaryStream(DataDispatcher& dispatcher, const StreamIdentifier& id, IDemuxerPinOutput* pin,
                   const DispatcherInfo& info)
      : dispatcher_(dispatcher),
        id_(id),
        pin_(pin),
        info_(info),
        out_of_line_((info.stream_type == OutputType::kSpliceInfo ? kSplice : 0) | (pin ? 0 : kNoPin)) {}

  void OnData(const StreamIdentifier& id, const Unit& unit) override;
  void OnUntimedData(const StreamIdentifier& id, const Unit& unit) override;

  const StreamIdentifier& GetId() const override { return id_; }
  void SetId(const StreamIdentifier& id) override { id_ = id; }
  uint32_t GetDataOffset() const override { return info_.data_offset; }
  StreamCategory GetTag() const override { return info_.category; }
  OutputType GetStreamType() const override { return info_.stream_type; }
  const std::optional<LanguageCode>& GetLanguage() const { return info_.language; }
  bool IsMediaStream() const override;
  void SetFlag() override { MarkDiscontinuity(true); }
  void Resume() override;
  /// Whether the time line has been moved, or the input interrupted, since the last unit went out; clears the mark.
  bool TakeDiscontinuityMark() {
    const bool marked = (out_of_line_ & kMark) != 0;
    MarkDiscontinuity(false);
    return marked;
  }
  void MarkDiscontinuity(bool on) { out_of_line_ = (out_of_line_ & ~kMark) | (on ? kMark : 0); }
  /// Whether the next unit needs more than its times looked at: it is a splice section, or it is marked, or there is
  /// no pin to take it. One test for all, as each unit asks.
  bool IsOutOfLine() const { return out_of_line_ != 0; }

  /// Null once detached.
  IDemuxerPinOutput* GetPin() const { return pin_; }
  void DetachPin() {
    pin_ = nullptr;
    out_of_line_ |= kNoPin;
  }

  /// Made at the core's word, not for a host's mapping: a stream made later for the same identifier may take it.
  void SetReusable() { reusable_ = true; }
  bool IsReusable() const { return reusable_; }
  /// Whether no stream object feeds it now.
  bool IsVacant() const { return vacant_; }
  /// `order` grows with each record that is vacated, so that the one vacated longest ago is known.
  void SetVacant(bool vacant, uint64_t order = 0) {
    vacant_ = vacant;
    vacated_ = order;
  }
  uint64_t GetVacatedOrder() const { return vacated_; }

 private:
  DataDispatcher& dispatcher_;
  StreamIdentifier id_;
  IDemuxerPinOutput* pin_;
  const DispatcherInfo info_;
  static constexpr uint8_t kSplice = 1;  ///< The type never changes.
  static constexpr uint8_t kMark = 2;    ///< The discontinuity mark.
  static constexpr uint8_t kNoPin = 4;   ///< `pin_` is null.
  uint8_t out_of_line_;
  bool reusable_ = false;
  bool vacant_ = false;
  uint64_t vacated_ = 0;
};

/// Used under the parser lock. Stream objects and time supervisors point at the records, so those go first.
class StreamManager {
 public:
  /// Of the vacant records whose pin a stream that comes back may take, so many are kept, those vacated last; the
  /// others are forgotten, and their pins get nothing more. Junk tables that declare the PIDs of a programme anew in
  /// every version, each declaration a stream whose pin its host keeps, would else add a record for each, which each
  /// stream that comes or goes looks at.
  static constexpr size_t kMostVacantWithPin = 256;

  explicit StreamManager(uint32_t log_context) : log_context_(log_context) {}

  /// Null when memory runs out.
  ElementaryStream* AddStream(DataDispatcher& dispatcher, const StreamIdentifier& id, IDemuxerPinOutput* pin,
                              const DispatcherInfo& info);
  /// The core's records of the PID's programme, and those of the PID in `fed`, are fed no more, but for those in
  /// `still_fed`; each that was not vacant already is passed to `vacated`. Those whose pin has been taken back go.
  void Vacate(uint32_t pid, uint32_t program_number, std::span<const IDataDispatcherCallback* const> fed,
              std::span<const IDataDispatcherCallback* const> still_fed,
              const std::function<void(ElementaryStream&)>& vacated);
  /// A vacant record of the core's with this identifier and type, and a pin that describes a stream of `descriptor`
  /// as it does its own, marked so that its next unit is a discontinuity; null if there is none.
  ElementaryStream* TakeVacant(const StreamIdentifier& id, OutputType type,
                               const SPL::BaseStreamDescriptor* descriptor);
  /// A vacant record of the core's whose pin the host has connected, left by a stream of the programme that `id`
  /// names with the type, data offset and language of `info`, and whose pin describes a stream of `descriptor` as it
  /// does its own: the new stream, on another PID and named `name`, takes it over with `id` where the pin agrees, and
  /// its next unit is marked as a discontinuity. Of several, the one vacated last. Null if there is none.
  ElementaryStream* TakeOver(const wchar_t* name, const StreamIdentifier& id, const DispatcherInfo& info,
                             const SPL::BaseStreamDescriptor* descriptor);
  /// The pin's records that a stream still feeds stay, and drop their units from now on; the others go.
  void DetachPin(const IDemuxerPinOutput* pin);
  /// Gives the PMT's programme to those of its PIDs that were mapped without one.
  void UpdateProgramNumbers(const SPL_TS::TSTablePMT& pmt);
  /// Gives the PMT's programme to the core's records of its PIDs that were found by their PES headers before any PMT
  /// listed them, as the transport stream gives it to their streams; each is passed to `joined`.
  void JoinProgram(const SPL_TS::TSTablePMT& pmt, const std::function<void(ElementaryStream&)>& joined);
  void DeleteAll() { records_.clear(); }
  /// The record goes; nothing may feed it any more.
  void Remove(const ElementaryStream& record) {
    std::erase_if(records_, [&record](const auto& kept) { return kept.get() == &record; });
  }
  size_t GetCount() const { return records_.size(); }
  /// Whether the next unit of each record is marked as a discontinuity.
  void MarkDiscontinuity(bool on) {
    for (const auto& record : records_) record->MarkDiscontinuity(on);
  }

 private:
  /// A record that no stream feeds and whose pin is gone can serve no stream again: nothing points at it.
  void RetireVacantWithoutPin();
  /// Beyond `kMostVacantWithPin`, those vacated longest ago go.
  void RetireVacantBeyondBound();

  const uint32_t log_context_;
  std::vector<std::unique_ptr<ElementaryStream>> records_;
  uint64_t vacancies_ = 0;  // of records vacated so far
};

}  // namespace DMX::PUSH
