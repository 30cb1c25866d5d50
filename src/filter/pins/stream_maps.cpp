/*
 * Keeps, for each output pin, the list of mappings that a host has made, and mirrors every change
 * in the core. A mapping call first has the pin put the host in charge, then takes the map's lock,
 * calls the core and records the handle that it returns. Unmapping finds entries by id and gives
 * the handles back. `Close` ends all mappings and bars new ones. The enumerators read the list
 * through `GetAt` and use the change count as their version. The lock is held across calls of the
 * core, so the core must not call back into a path that needs it.
 */
#include "filter/pins/stream_maps.h"

#include <algorithm>
#include <cwchar>

#include "dshow/enumerator.h"
#include "filter/pins/output_pin.h"

namespace DMX {
namespace {

/// The platform's six kinds of program stream content are followed in the core by those that hosts count from 16.
StreamIdContent CoreContentOf(DWORD content) {
  // Both ranges hold six values in the same order, so a value keeps its distance from the start of
  // its range: content 2 becomes the third kind after `kProgramStreamMap`, counting that one as
  // the first.
  constexpr DWORD kKindsInEachRange = 6;
  const auto nth_after = [](StreamIdContent first, DWORD n) {
    return static_cast<StreamIdContent>(static_cast<DWORD>(first) + n);
  };
  if (content < kKindsInEachRange) return nth_after(StreamIdContent::kProgramStreamMap, content);
  // Unsigned on purpose: a value between the two ranges wraps to a huge number, fails the test
  // below and ends as `kProgramDirectory`, like one past the second range.
  const DWORD own = content - vpushflt::content::kSystemElementaryStream;
  if (own < kKindsInEachRange) return nth_after(StreamIdContent::kSystemElementaryStream, own);
  return StreamIdContent::kProgramDirectory;
}

}  // namespace

template <class Interface, class Item>
StreamMap<Interface, Item>::StreamMap(DemuxerPinOutput& pin, IStreamMapInterface& core)
    : dshow::Implements<Interface>(pin.GetOwner()), pin_(pin), core_(core) {}

template <class Interface, class Item>
HRESULT StreamMap<Interface, Item>::GetAt(int index, Item& item) const {
  if (index < 0) return E_INVALIDARG;
  std::scoped_lock lock(lock_);
  // The core ends the mappings that the input cannot serve on the streaming thread, which may not take this lock
  // (it comes before the core's): they leave the list here.
  for (const Entry& entry : entries_) {
    // `index` counts down only on entries that the core still maps. With three entries, the second
    // ended by the core, index 1 gives the third.
    if (core_.IsMapped(entry.mapping) && index-- == 0) return dshow::SetOut(&item, entry.item);
  }
  return VFW_S_NO_MORE_ITEMS;
}

template <class Interface, class Item>
uint32_t StreamMap<Interface, Item>::GetChangeCount() const {
  std::scoped_lock lock(lock_);
  return change_count_;
}

template <class Interface, class Item>
void StreamMap<Interface, Item>::Close() {
  std::scoped_lock lock(lock_);
  // Set under the lock that the mapping calls hold while they test it. So a mapping is either
  // recorded before this and ended here, or refused.
  closed_ = true;
  for (const Entry& entry : std::exchange(entries_, {})) UnmapInCore(entry);
  ++change_count_;
}

template <class Interface, class Item>
HRESULT StreamMap<Interface, Item>::Unmap(ULONG count, const ULONG* ids) {
  if (count > 0 && !ids) return E_POINTER;
  return dshow::Guard([&] {
    std::scoped_lock lock(lock_);
    for (const ULONG id : std::span(ids, count)) {
      // An id given twice ends two mappings, as the first has left the list by the second search.
      // An id without a mapping is skipped and is no error.
      const auto found = std::ranges::find(entries_, id, &Entry::id);
      if (found == entries_.end()) continue;
      // Copied, since erasing invalidates the iterator and the core still needs the handle.
      const Entry entry = *found;
      entries_.erase(found);
      if (const HRESULT result = UnmapInCore(entry); FAILED(result)) return result;
    }
    ++change_count_;
    return S_OK;
  });
}

template <class Interface, class Item>
template <class Enumerator>
HRESULT StreamMap<Interface, Item>::Enumerate(Enumerator** out) {
  // Compared with S_OK, because VFW_S_NO_MORE_ITEMS is a success code too: with SUCCEEDED the
  // count below would never end. The call is virtual, so a fixed PID is enumerated as well.
  const auto fetch = [this](size_t index, Item& item) { return GetAt(static_cast<int>(index), item) == S_OK; };
  const auto count = [fetch] {
    size_t index = 0;
    for (Item item; fetch(index, item);) ++index;
    return index;
  };
  return dshow::Enumerate(
      dshow::EnumSource<Item>{
          .owner = this->GetOwner(), .count = count, .fetch = fetch, .version = [this] { return GetChangeCount(); }},
      out);
}

// The member functions are defined in this file alone, and the header declares these two
// instantiations extern. A map with another interface or item needs its own line in both places.
template class StreamMap<IMPEG2PIDMap, PID_MAP>;
template class StreamMap<IMPEG2StreamIdMap, STREAM_ID_MAP>;

uint32_t MSMPEG2PIDMap::ProgramNumberFromPinName(const std::wstring& name) {
  constexpr std::wstring_view kLabel = L"Prog#";
  const size_t label = name.find(kLabel);
  if (label == std::wstring::npos) return StreamIdentifier::kUndefinedProgram;
  // The number ends at the first character that is not a digit: "Prog#12 Video" gives 12. If no
  // number follows the label, `end` stays at `digits` and the programme is undefined.
  const wchar_t* const digits = name.c_str() + label + kLabel.size();
  wchar_t* end = nullptr;
  const auto number = static_cast<uint32_t>(std::wcstol(digits, &end, 10));
  return end == digits ? StreamIdentifier::kUndefinedProgram : number;
}

STDMETHODIMP MSMPEG2PIDMap::MapPID(ULONG count, ULONG* pids, MEDIA_SAMPLE_CONTENT content) {
  return dshow::Guard([&] { return MapPIDEx(count, pids, content, pin_.GetDataOffset()); });
}

HRESULT MSMPEG2PIDMap::MapPIDEx(ULONG count, const ULONG* pids, MEDIA_SAMPLE_CONTENT content, uint32_t data_offset) {
  if (count > 0 && !pids) return E_POINTER;
  // Before the lock: taking charge may retire this very pin.
  if (!pin_.TakeCharge(IID_IMPEG2PIDMap)) return VFW_E_WRONG_STATE;
  std::scoped_lock lock(lock_);
  // Tested after `TakeCharge`, which runs without the lock and may have led to `Close` on this
  // map.
  if (closed_) return VFW_E_WRONG_STATE;
  const auto [category, type] = pin_.media_types().GetClassification();
  const uint32_t program = ProgramNumberFromPinName(pin_.Name());
  entries_.reserve(entries_.size() + count);  // No mapping may go unrecorded.
  for (const ULONG pid : std::span(pids, count)) {
    MappingHandle mapping = 0;
    // Counted first: the PID's first unit may be under way before the core returns.
    if (pid == 0) ++pid_zero_mappings_;
    // Set before the core's call for the same reason as the count: the first unit of the new
    // stream has to find it.
    pin_.BeginSegmentAnew();
    const HRESULT result = dshow::Guard([&] {
      return core_.MapPID(pin_.GetPinOutput(), pid, program, static_cast<PidContent>(content), category, type, &mapping,
                          data_offset);
    });
    if (FAILED(result)) {
      // Takes back the early count; otherwise `HasPidZero` would stay true and the pin would go on
      // calling its sink directly.
      if (pid == 0) --pid_zero_mappings_;
      return result;
    }
    entries_.push_back({mapping, pid, {pid, content}});
    // Each PID overwrites the one before, so after mapping 100 and 101 the pin is identified by
    // 101.
    pin_.SetStreamIdentifier({program, 0, 0, pid, true});
  }
  ++change_count_;
  return S_OK;
}

HRESULT MSMPEG2PIDMap::UnmapInCore(const Entry& entry) {
  // The count drops only after the core has returned, so units delivered until then still see PID
  // 0 as mapped. It drops on failure too, as the entry has left the list already.
  const HRESULT result = core_.UnmapPID(pin_.GetPinOutput(), entry.mapping, static_cast<uint16_t>(entry.id));
  if (entry.id == 0) --pid_zero_mappings_;
  return result;
}

HRESULT MSMPEG2PIDMap::GetAt(int index, PID_MAP& item) const {
  // Read once, so that the value tested is the value reported. A fixed PID takes index 0 even when
  // nothing is mapped; index 1 still means the second live mapping.
  const ULONG fixed_pid = fixed_pid_;
  if (index != 0 || fixed_pid == kNoFixedPid) return StreamMap::GetAt(index, item);
  return dshow::SetOut(&item, PID_MAP{fixed_pid, MEDIA_ELEMENTARY_STREAM});
}

STDMETHODIMP MSMPEG2PIDMap::EnumPIDMap(IEnumPIDMap** out) { return Enumerate(out); }

STDMETHODIMP MSMPEG2StreamIdMap::MapStreamId(ULONG stream_id, DWORD content, ULONG sub_stream_id, int data_offset) {
  return dshow::Guard([&] {
    if (!pin_.TakeCharge(IID_IMPEG2StreamIdMap)) return VFW_E_WRONG_STATE;
    std::scoped_lock lock(lock_);
    if (closed_) return VFW_E_WRONG_STATE;
    entries_.reserve(entries_.size() + 1);  // No mapping may go unrecorded.
    // Both ids are cut to eight bits here, so 0x1E0 becomes 0xE0 in the pin's identifier. The
    // entry below keeps the host's full values for enumeration.
    const StreamIdentifier id(0, static_cast<uint8_t>(stream_id), static_cast<uint8_t>(sub_stream_id), 0, false);
    MappingHandle mapping = 0;
    pin_.BeginSegmentAnew();  // before the core's call, as the stream's first unit may be under way before it returns
    const HRESULT result = core_.MapStreamId(pin_.GetPinOutput(), stream_id, CoreContentOf(content), id.sub_stream_id,
                                             data_offset, pin_.media_types().GetClassification().category, &mapping);
    // After a refusal neither the list nor the pin's identifier has changed.
    if (FAILED(result)) return result;
    entries_.push_back({mapping, stream_id, {stream_id, content, sub_stream_id, data_offset}});
    ++change_count_;
    pin_.SetStreamIdentifier(id);
    return S_OK;
  });
}

HRESULT MSMPEG2StreamIdMap::UnmapInCore(const Entry& entry) {
  // The handle is enough for the core, and there is no count to keep as for PID 0.
  return core_.UnmapStreamId(pin_.GetPinOutput(), entry.mapping);
}

STDMETHODIMP MSMPEG2StreamIdMap::EnumStreamIdMap(IEnumStreamIdMap** out) { return Enumerate(out); }

}  // namespace DMX
