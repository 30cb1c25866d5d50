/*
 * Holds the output pins and passes filter-wide calls on to them. Calls to all pins go through
 * `ForEach`, which works on a copy of the list, while searches and removals take the first match
 * under the lock. Separately, pins with collected samples are noted in a second list, which
 * `SendAnyway` empties.
 */
#include "filter/pins/out_pins.h"

#include <algorithm>
#include <functional>

namespace DMX {

void OutPins::ForEach(auto action) const {
  // A copy, so that a pin that another thread removes meanwhile does not make this skip the next one.
  std::vector<Pin> pins;
  {
    std::scoped_lock lock(lock_);
    for (const auto& pin : pins_) pins.emplace_back(pin.get());
  }
  for (const Pin& pin : pins) action(*pin);
}

// The returned reference is taken while the lock is still held, so another thread cannot remove
// and destroy the pin in between.
OutPins::Pin OutPins::FindIf(auto matches) const {
  std::scoped_lock lock(lock_);
  const auto found = std::ranges::find_if(pins_, matches);
  return found == pins_.end() ? nullptr : found->get();
}

bool OutPins::RemoveIf(auto matches, bool detach_from_core) {
  std::unique_lock lock(lock_);
  const auto found = std::ranges::find_if(pins_, matches);
  if (found == pins_.end()) return false;
  const dshow::PartPtr<DemuxerPinOutput> pin = std::move(*found);
  pins_.erase(found);
  // Retiring disconnects the pin and so calls into its peer, which must not happen under the
  // list's lock. The local `pin` keeps it alive until then.
  lock.unlock();
  pin->Retire(detach_from_core);
  return true;
}

void OutPins::Add(dshow::PartPtr<DemuxerPinOutput> pin) {
  std::scoped_lock lock(lock_);
  pins_.push_back(std::move(pin));
}

int OutPins::Count() const {
  std::scoped_lock lock(lock_);
  return static_cast<int>(pins_.size());
}

OutPins::Pin OutPins::GetAt(int index) const {
  std::scoped_lock lock(lock_);
  return static_cast<size_t>(index) < pins_.size() ? pins_[index].get() : nullptr;
}

OutPins::Pin OutPins::FindByName(std::wstring_view name) const {
  return FindIf([&](const auto& pin) { return pin->Name() == name; });
}

OutPins::Pin OutPins::FindByStreamIdentifier(const StreamIdentifier& id) const {
  return FindIf([&](const auto& pin) { return pin->GetStreamIdentifier() == id; });
}

bool OutPins::Remove(std::wstring_view name) {
  return RemoveIf([&](const auto& pin) { return pin->Name() == name; });
}

bool OutPins::RemoveUnconnected(const IDemuxerPinOutput* output) {
  return RemoveIf([&](const auto& pin) { return pin->GetPinOutput() == output && !pin->IsConnected(); },
                  /*detach_from_core=*/false);
}

// The lock is free between two removals, so a pin that another thread adds meanwhile is removed
// too.
void OutPins::RemoveAll() {
  while (RemoveIf([](const auto&) { return true; })) {
  }
}

void OutPins::DisconnectAll() { ForEach(std::mem_fn(&DemuxerPinOutput::DisconnectFromPeer)); }

HRESULT OutPins::ActivateAll() {
  HRESULT result = S_OK;
  ForEach([&](DemuxerPinOutput& pin) {
    // After a failure the remaining pins are passed over, and those already activated stay active;
    // undoing that is left to the caller.
    if (SUCCEEDED(result)) result = pin.Active();
  });
  return result;
}

void OutPins::DeactivateAll() { ForEach(std::mem_fn(&DemuxerPinOutput::Inactive)); }

void OutPins::BeginFlush() { ForEach(std::mem_fn(&DemuxerPinOutput::DeliverBeginFlush)); }

void OutPins::EndFlush() { ForEach(std::mem_fn(&DemuxerPinOutput::DeliverEndFlush)); }

void OutPins::EndOfStream() { ForEach(std::mem_fn(&DemuxerPinOutput::DeliverEndOfStream)); }

void OutPins::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  ForEach([&](DemuxerPinOutput& pin) { pin.DeliverNewSegment(start, stop, rate); });
}

void OutPins::SendAnyway() {
  // Each entry is moved out before its call, and the size is read anew each time, so the loop
  // stays valid if the list grows during a call.
  for (size_t i = 0; i < awaiting_.size(); ++i) std::exchange(awaiting_[i], nullptr)->SendAnyway();
  awaiting_.clear();
}

}  // namespace DMX
