// The output pin of one stream: it wraps the core's units in samples, without a copy, and sends them downstream.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dshow/media_sample.h"
#include "dshow/output_pin.h"
#include "dshow/output_queue.h"
#include "filter/pins/offered_types.h"
#include "filter/pins/pin_services.h"
#include "filter/pins/stream_maps.h"
#include "spl/ts/psi_tables.h"

namespace DMX {

class DemuxerFilter;

/// Units are collected while the core parses a block, and go out together in `SendAnyway`. So the queue's thread is
/// woken once for each block, and a sink that is called directly may map PIDs from within its `Receive`. A sink that
/// says its `Receive` never blocks is called directly, on the streaming thread, as is one with PID 0 mapped; any other
/// through the pin's queue.
/// The locks named here are the filter's.
class DemuxerPinOutput final : public dshow::CDynamicOutputPin {
 public:
  /// Named `name`, followed by the `language` where there is one.
  DemuxerPinOutput(DemuxerFilter& filter, std::wstring_view name, const StreamIdentifier& id, uint32_t data_offset,
                   const std::optional<LanguageCode>& language = std::nullopt);

  /// Asking for either map interface puts the host in charge of the filter's pins, or, on an output queue's thread,
  /// where that would remove the automatic pins, leaves it to the first mapping.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT CheckMediaType(const dshow::CMediaType& type) override;
  HRESULT GetMediaType(int position, dshow::CMediaType& type) override { return types_.GetAt(position, type); }

  // Under the filter lock.
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT DeliverBeginFlush() override;
  HRESULT DeliverEndFlush() override;
  /// Disconnects both ends, in any state of the filter.
  void DisconnectFromPeer();
  /// Disconnects, and makes the core forget the pin for good, unless the core has let go of it itself.
  void Retire(bool detach_from_core = true);

  // Under the delivery lock.
  HRESULT DeliverEndOfStream() override;
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  /// Sends the samples collected so far: through the queue or, with PID 0 mapped, on this thread.
  void SendAnyway();

  /// Marks the next sample, unless the settings forbid discontinuities for lost data. Nothing here calls it: code that
  /// learns that data was lost may, and no part of the filter learns it.
  void RequestDiscontinuity();
  /// Marks the next sample and begins a new segment with it, as for the first after `Active`: a map has changed, or
  /// the stream comes back, and what follows is of another stream, or of the same after a pause.
  void BeginSegmentAnew() { discontinuity_pending_ = true; }
  /// Takes the programme of a PMT that lists the pin's stream, which its PES headers showed before, into the pin's name
  /// and identifier. On the streaming thread.
  void JoinProgram(uint32_t program_number);
  /// Takes the name (without the language, which stays the pin's) and identifier of a stream that goes on in the pin
  /// in place of the one that it had. On the streaming thread.
  void TakeStream(std::wstring_view name, const StreamIdentifier& id);
  /// Takes a changed language from a PMT into the name of a pin that has a language, and into its subtitle formats.
  /// One caller at a time.
  void UpdateLanguage(const SPL_TS::TSTablePMT::PMTEntry& entry);  // Offered to hosts; nothing here calls it.
  /// Keeps a note with the pin, in the ANSI code page.
  void SetText(std::wstring_view text);  // Offered to hosts; nothing here calls it.

  /// Puts the host in charge, for a mapping through `map` (the IID of either map); false where it cannot be done.
  bool TakeCharge(REFIID map);

  /// The pin as the core sees it.
  IDemuxerPinOutput* GetPinOutput() { return &core_side_; }
  OfferedTypes& media_types() { return types_; }
  uint32_t GetDataOffset() const { return stream_info_.data_offset(); }
  StreamIdentifier GetStreamIdentifier() const { return stream_info_.id(); }
  void SetStreamIdentifier(const StreamIdentifier& id) { stream_info_.set_id(id); }
  /// Nothing here calls it: code that holds only the pin may reach its filter so; the pin reaches it itself.
  DemuxerFilter& GetFilter() const { return filter_; }

 private:
  /// An object of its own, since IPin has an `EndOfStream` too.
  struct CoreSide final : IDemuxerPinOutput {
    explicit CoreSide(DemuxerPinOutput& owner) : pin(owner) {}
    HRESULT OnData(const uint8_t* data, uint32_t size, const UnitInfo& unit) override;
    bool IsConnected() override { return pin.IsConnected(); }
    bool Describes(const SPL::BaseStreamDescriptor* descriptor) override { return pin.types_.Describes(descriptor); }
    HRESULT EndOfStream() override { return pin.IsConnected() ? pin.DeliverEndOfStream() : S_FALSE; }
    bool IsPesOutput() override { return pin.pes_output_; }
    void JoinProgram(uint32_t program_number) override { pin.JoinProgram(program_number); }
    void Resume() override { pin.BeginSegmentAnew(); }
    bool TakeStream(const wchar_t* name, const std::optional<LanguageCode>&, const StreamIdentifier& id) override {
      pin.TakeStream(name, id);
      return true;
    }
    DemuxerPinOutput& pin;
  };

  /// Also asks whether the peer's `Receive` may block.
  HRESULT DecideAllocator(IMemInputPin& peer, dshow::ComPtr<IMemAllocator>& allocator) override;
  HRESULT InitAllocator(dshow::ComPtr<IMemAllocator>& allocator) override;
  HRESULT DecideBufferSize(IMemAllocator& allocator, ALLOCATOR_PROPERTIES& properties) override;
  HRESULT BreakConnect() override;

  /// Takes the unit as the core gives it: a span handed on by reference would be stored in halves and read whole.
  HRESULT OnData(const uint8_t* data, uint32_t size, const UnitInfo& unit);
  /// On the concrete sample, so that its setters are not called through the interface. Inline, for the many units
  /// that have neither a time nor a discontinuity.
  void Describe(dshow::CMediaSample& sample, const UnitInfo& unit) const;
  // Out of line, with the frames that their log lines need.
  void StampTime(dshow::CMediaSample& sample, REFERENCE_TIME pts) const;
  void MarkDiscontinuity(dshow::CMediaSample& sample) const;
  void BeginSegment(IMediaSample& first);
  /// Tells the application of a sink's failure, on the thread that met it.
  void ReportRefusal(HRESULT refusal);
  /// Ends the queue, also one whose sink is blocked.
  void StopDelivery();
  bool IsDirect() const { return direct_ || pid_map_.HasPidZero(); }

  DemuxerFilter& filter_;
  const QConfigExt& settings_;
  const uint32_t log_context_;

  CoreSide core_side_{*this};
  OfferedTypes types_;
  IDemuxStreamInfoImpl stream_info_;
  MSMPEG2PIDMap pid_map_;
  MSMPEG2StreamIdMap stream_id_map_;
  DemuxerPinOutputSeeking seeking_;
  ModuleConfigSimple module_config_;

  dshow::COutputQueue::Lists queue_lists_;  ///< Lent to each queue in turn, under the filter lock.
  /// The peer said, as the pin connected, that its `Receive` never blocks. Changes under the filter lock while the pin
  /// is not active.
  bool sink_never_blocks_ = false;
  // These change under the filter and the delivery lock.
  bool delivering_ = false;  ///< The pin is connected and active.
  bool direct_ = false;      ///< While delivering, the sink is called on the streaming thread.
  /// Exists while delivering, but for a sink that is called directly.
  std::unique_ptr<dshow::COutputQueue> queue_;
  std::vector<dshow::ComPtr<IMediaSample>> collected_;  ///< Under the delivery lock.
  std::atomic<bool> discontinuity_pending_ = false;
  std::atomic<bool> pes_output_ = false;
  /// The first failure of a sink that is called directly; it stops delivery until the next flush.
  std::atomic<HRESULT> direct_refusal_ = S_OK;

  dshow::CCritSec flush_lock_;  ///< Keeps a flush for a discontinuity from ending one that came from upstream.
  bool flushing_ = false;

  std::mutex name_lock_;    ///< Guards the two below, which `JoinProgram` and `UpdateLanguage` change on two threads.
  std::wstring base_name_;  ///< The name without the language.
  std::optional<LanguageCode> language_;
  SPL_TS::TSTablePMT::PMTEntry pmt_entry_;
  std::string text_;
};

}  // namespace DMX
