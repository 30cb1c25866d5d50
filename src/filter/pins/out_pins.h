// The filter's list of output pins, and the calls that go to all of them.
#pragma once

#include <string_view>
#include <vector>

#include "filter/pins/output_pin.h"

namespace DMX {

/// Its own lock is never held across a call of a pin, so any thread may add, count and find at any time. The other
/// locks named here are the filter's.
class OutPins {
 public:
  using Pin = dshow::ComPtr<DemuxerPinOutput>;

  void Add(dshow::PartPtr<DemuxerPinOutput> pin);
  int Count() const;
  /// All three give null for no such pin. Names compare exactly.
  Pin GetAt(int index) const;
  Pin FindByName(std::wstring_view name) const;
  Pin FindByStreamIdentifier(const StreamIdentifier& id) const;  // Offered to hosts; nothing here calls it.

  // Under the filter lock. A pin that is removed lives on, retired, for as long as clients refer to it.
  /// False for no such pin.
  bool Remove(std::wstring_view name);
  void RemoveAll();
  void DisconnectAll();
  /// On the streaming thread, at the core's word: removes the pin of `output` if it is not connected, which the core
  /// then forgets by itself. False for no such pin.
  bool RemoveUnconnected(const IDemuxerPinOutput* output);
  /// Returns the first failure.
  HRESULT ActivateAll();
  void DeactivateAll();
  void BeginFlush();
  void EndFlush();

  // Under the delivery lock.
  void EndOfStream();
  void NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  /// Notes a pin that has collected samples, so that `SendAnyway` need not ask the others.
  void AwaitSending(DemuxerPinOutput& pin) { awaiting_.emplace_back(&pin); }
  void SendAnyway();

 private:
  void ForEach(auto action) const;
  Pin FindIf(auto matches) const;
  /// Takes the first pin that matches off the list and retires it.
  bool RemoveIf(auto matches, bool detach_from_core = true);

  mutable dshow::CCritSec lock_;
  std::vector<dshow::PartPtr<DemuxerPinOutput>> pins_;
  std::vector<Pin> awaiting_;  ///< Under the delivery lock, and empty whenever that is free.
};

}  // namespace DMX
