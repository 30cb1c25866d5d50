// IMPEG2PIDMap and IMPEG2StreamIdMap, through which a host routes streams to an output pin.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "demux/stream_map.h"
#include "dshow/locks.h"
#include "dshow/unknown.h"

// Needs the DirectShow declarations before it.
#include <bdaiface.h>

namespace DMX {

class DemuxerPinOutput;

/// The mappings of one pin, which aggregates this object. `Item` is a mapping as the interface enumerates it.
template <class Interface, class Item>
class StreamMap : public dshow::Implements<Interface> {
 public:
  StreamMap(DemuxerPinOutput& pin, IStreamMapInterface& core);

  /// VFW_S_NO_MORE_ITEMS past the end.
  virtual HRESULT GetAt(int index, Item& item) const;
  uint32_t GetChangeCount() const;
  /// For a pin that leaves the filter: ends all mappings. New ones fail with VFW_E_WRONG_STATE from now on.
  void Close();

 protected:
  struct Entry {
    MappingHandle mapping;
    ULONG id;
    Item item;
  };

  /// Ends the earliest mapping of each id that has one.
  HRESULT Unmap(ULONG count, const ULONG* ids);
  template <class Enumerator>
  HRESULT Enumerate(Enumerator** out);
  /// Called under the lock, once the entry has left the list.
  virtual HRESULT UnmapInCore(const Entry& entry) = 0;

  DemuxerPinOutput& pin_;
  IStreamMapInterface& core_;
  mutable dshow::CCritSec lock_;  ///< Guards the rest, and is held across calls of the core.
  std::vector<Entry> entries_;
  uint32_t change_count_ = 0;
  bool closed_ = false;
};

class MSMPEG2PIDMap final : public StreamMap<IMPEG2PIDMap, PID_MAP> {
 public:
  static constexpr ULONG kNoFixedPid = 0xFFFFFFFF;

  using StreamMap::StreamMap;

  /// Maps with the pin's data offset.
  STDMETHODIMP MapPID(ULONG count, ULONG* pids, MEDIA_SAMPLE_CONTENT content) override;
  STDMETHODIMP UnmapPID(ULONG count, ULONG* pids) override { return Unmap(count, pids); }
  STDMETHODIMP EnumPIDMap(IEnumPIDMap** out) override;

  /// Stops at the first PID that the core refuses; those before it stay mapped.
  HRESULT MapPIDEx(ULONG count, const ULONG* pids, MEDIA_SAMPLE_CONTENT content, uint32_t data_offset);
  /// Takes no lock, so the streaming thread may ask.
  bool HasPidZero() const { return pid_zero_mappings_ > 0; }

  /// A PID to report in place of the first mapping. Nothing here calls it: the maker of a pin with a fixed PID may,
  /// and the filter makes none.
  void SetFixedPid(ULONG pid) { fixed_pid_ = pid; }
  HRESULT GetAt(int index, PID_MAP& item) const override;

  /// The number behind "Prog#"; `StreamIdentifier::kUndefinedProgram` without one.
  static uint32_t ProgramNumberFromPinName(const std::wstring& name);

 private:
  HRESULT UnmapInCore(const Entry& entry) override;

  std::atomic<int> pid_zero_mappings_ = 0;
  std::atomic<ULONG> fixed_pid_ = kNoFixedPid;
};

class MSMPEG2StreamIdMap final : public StreamMap<IMPEG2StreamIdMap, STREAM_ID_MAP> {
 public:
  using StreamMap::StreamMap;

  STDMETHODIMP MapStreamId(ULONG stream_id, DWORD content, ULONG sub_stream_id, int data_offset) override;
  STDMETHODIMP UnmapStreamId(ULONG count, ULONG* stream_ids) override { return Unmap(count, stream_ids); }
  STDMETHODIMP EnumStreamIdMap(IEnumStreamIdMap** out) override;

 private:
  HRESULT UnmapInCore(const Entry& entry) override;
};

extern template class StreamMap<IMPEG2PIDMap, PID_MAP>;
extern template class StreamMap<IMPEG2StreamIdMap, STREAM_ID_MAP>;

}  // namespace DMX
