// The filter object: it owns the settings, the pins, the clock and the demultiplexer core.
//
// Locks, in the order in which they are taken:
//   filter    State changes, connections, flushes and the removal of pins. The streaming thread never takes it.
//   receive   Held for a whole `Receive`, also while that waits for room in the ring or for pacing, which may last as
//             long as the graph is paused. Other threads call the input pin's `Interrupt` before they take it.
//   delivery  Held while the core parses and the pins send, but across neither of those waits. So pins can be
//             disconnected and removed while the input is stalled.
//   a pin's flush lock; a pin's map lock, and inside it the core's parser lock.
//   configuration; inside it the core's leaf locks.
//   Leaves: pin list, media types, pacing (and inside it the ring), output queues, the encoder notifier.
#pragma once

#include <atomic>
#include <memory>

#include "demux/demuxer.h"
#include "dshow/base_filter.h"
#include "filter/demuxer_config.h"
#include "filter/encoder_notifier.h"
#include "filter/guide/guide_data.h"
#include "filter/pins/input_pin.h"
#include "filter/pins/out_pins.h"
#include "filter/position_time_queue.h"
#include "filter/push_source.h"
#include "filter/reference_clock_wrapper.h"

DSHOW_INTERFACE_ID(IMpeg2Demultiplexer, IID_IMpeg2Demultiplexer)

namespace DMX {

class DemuxerFilter final
    : public dshow::Extends<dshow::CBaseFilter, ISpecifyPropertyPages, IMpeg2Demultiplexer, DemuxerConfig, PushSource>,
      private IDemuxerPushCallback {
 public:
  /// Who makes the output pins: the core, or the host, which then maps streams to them. Never returns to automatic.
  enum class Configuration { kAutomatic, kStreamIdMap, kPidMap, kHostPins };

  /// The class factory's function: construction, then `InitFilter`.
  static HRESULT CreateInstance(IUnknown* outer, std::unique_ptr<CUnknown>& object);
  ~DemuxerFilter() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  /// VFW_S_CANT_CUE while paused: a live source gives no data to wait for.
  STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
  STDMETHODIMP GetPages(CAUUID* pages) override;
  int GetPinCount() override { return output_pins_.Count() + 1; }
  dshow::ComPtr<dshow::CBasePin> GetPin(int index) override;
  const dshow::AMOVIESETUP_FILTER* GetSetupData() override;

  // filter_pins.cpp
  STDMETHODIMP CreateOutputPin(AM_MEDIA_TYPE* type, LPWSTR name, IPin** out) override;
  STDMETHODIMP SetOutputPinMediaType(LPWSTR name, AM_MEDIA_TYPE* type) override;
  STDMETHODIMP DeleteOutputPin(LPWSTR name) override;
  /// Nothing here calls it: the input pin and the output side may read the mode; the pins change it through
  /// `SetStreamTypeConfigured`, which reads it itself.
  Configuration GetStreamTypeConfiguration() const { return configuration_; }
  /// Leaving the automatic mode removes the core's pins, unless the settings say to keep them. False, and nothing
  /// changes, if they would be removed on an output queue's thread.
  bool SetStreamTypeConfigured(Configuration configuration);
  /// Tells the pin enumerators and the graph.
  void OnPinsChanged();
  /// Under the filter and the receive lock.
  void OnInputDisconnect();

  // filter_values.cpp
  STDMETHODIMP GetValue(const GUID* id, VARIANT* value) override;
  STDMETHODIMP SetValue(const GUID* id, const VARIANT* value) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  /// Also undoes, in the core, what `SetValue` passed on at once.
  STDMETHODIMP DiscardChanges() override;

  // filter_intake.cpp, for the input pin.
  HRESULT CheckInputType(const dshow::CMediaType& type);
  /// Copies a sample into the ring and parses it. Under the receive lock, like the next three.
  HRESULT ReceiveData(IMediaSample& sample);
  /// Parses a block that the ring has handed out. The caller paces, once it has released the block.
  HRESULT Receive(IMediaSample& block);
  /// Waits while more than "buffer depth" is held downstream.
  void Pace();
  void EndOfStream();
  void NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  /// Both under the filter lock. The first leaves the input pin interrupted.
  void BeginFlush();
  void EndFlush() { output_pins_.EndFlush(); }
  void AbortPacing() { pacing_.Abort(); }
  void RearmPacing() { pacing_.Rearm(); }

  // For the pins.
  dshow::CCritSec& GetReceiveLock() { return receive_lock_; }
  dshow::CCritSec& GetDeliveryLock() { return delivery_lock_; }
  CAllocatorBlocked* GetInputAllocator() const { return input_pin_.ring(); }
  HRESULT QueryMediaPosition(void** out) { return dshow::GetInterface<IMediaPosition>(&position_, out); }
  IDemuxerPush& core() { return *core_; }
  DemuxerPinInput& input_pin() { return input_pin_; }
  OutPins& output_pins() { return output_pins_; }
  SeekDispatcher& seek_dispatcher() { return seek_dispatcher_; }

 private:
  explicit DemuxerFilter(IUnknown* outer) : Extends(outer, CLSID_Velunda) {}
  HRESULT InitFilter();
  HRESULT StartStreaming();
  void StopStreaming();

  // The core's callbacks, all under the delivery lock.
  IDemuxerPinOutput* CreateOutputPin(const wchar_t* name, const std::optional<LanguageCode>& language,
                                     const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor,
                                     uint32_t data_offset) override;
  void OnInitDone(uint32_t code) override;
  /// Unless "Disable destroy pins" is set, or the host makes the pins.
  bool RemoveOutputPin(IDemuxerPinOutput* pin) override;
  void OnPsiText(const char* json) override { SetPsiText(json); }
  void OnStreamTime(const StreamIdentifier& id, int64_t adjusted, int64_t received) override {
    SetStreamTimes(id, adjusted, received);
  }
  void OnEncoderValues(std::vector<int64_t> splice_times, uint32_t) override {
    for (const int64_t time : splice_times) encoder_notifier_.Post(time);
  }
  /// Mappings that the input cannot serve have been ended: the application hears of it as of any other failure.
  void OnEvent(uint32_t id, const char*) override {
    if (id == DMX_MAPPINGS_UNSERVED) NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
  }

  void RemoveAllOutputPins();

  /// Counts `added` new bytes, and parses the ring's window if it has at least `minimum`.
  void ProcessWindow(size_t added, size_t minimum);
  void ProcessRemainingData();
  /// Starts the count of bytes and the time line again, and drops whatever is half parsed.
  void ResetCounters();

  HRESULT OnChangesApplied() override;
  void RefreshStatistics(const GUID& id);
  /// Nothing for an id that the settings answer.
  std::optional<dshow::Variant> GetLiveValue(const GUID& id);
  dshow::Variant GetPidCounters();
  HRESULT SetStreamTypeMappings(const VARIANT& pairs);
  /// Passes on a setting that the core is to follow at once, before it is applied.
  HRESULT PassToCore(const GUID& id, const VARIANT& value);
  /// A graph that runs on the filter's own clock is live whatever the setting says.
  void SetLiveMode(bool forced);

  uint32_t log_context_ = 0;
  dshow::CCritSec receive_lock_;
  dshow::CCritSec delivery_lock_;
  std::atomic<Configuration> configuration_ = Configuration::kAutomatic;
  std::atomic<int64_t> bytes_received_ = 0;  ///< Changes under the delivery lock.
  std::atomic<int64_t> samples_received_ = 0;

  PositionTimeQueue pacing_;
  SeekDispatcher seek_dispatcher_{settings_};
  const dshow::ComPtr<ReferenceClockWrapper> clock_wrapper_ = dshow::MakeCom<ReferenceClockWrapper>();
  const dshow::ComPtr<DMX_IGD::IGuideDataImpl> guide_ = dshow::MakeCom<DMX_IGD::IGuideDataImpl>();
  EncoderNotifier encoder_notifier_{[this] { return GetEncoderNames(); }};
  DemuxerPinInput input_pin_{*this};
  dshow::CPosPassThru position_{dshow::PartOf{GetOwner()}, input_pin_};
  OutPins output_pins_;
  DemuxerPtr core_;
};

}  // namespace DMX
