// How the stream objects reach the dispatcher: with new streams, with their units, and with tables.
#pragma once

#include <cstdint>
#include <span>

#include "demux/output.h"

namespace SPL_TS {
class TSTable;
class TSTableEIT;
class TSTableNIT;
class TSTablePAT;
class TSTablePMT;
class TSTableSDT;
}  // namespace SPL_TS

namespace DMX {

/// A piece of payload as its container gave it. Times are in 100 ns and still wrap with the 33-bit time stamps. Its
/// output is told the `UnitInfo` as it stands unless there is a PTS to adjust, so it is not copied for every unit.
struct Unit : UnitInfo {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  int64_t accumulated_pts = SPL::kNoTime;  ///< The sum of the frame durations so far; bridges jumps of the PTS.
};

/// The sink of one stream's units. It outlives the stream object.
class IDataDispatcherCallback {
 public:
  virtual void OnData(const StreamIdentifier& id, const Unit& unit) = 0;
  /// The same for a unit that has bytes and no PTS, as most have: a sink may spare itself the tests of those.
  virtual void OnUntimedData(const StreamIdentifier& id, const Unit& unit) = 0;

 protected:
  ~IDataDispatcherCallback() = default;
};

struct DispatcherInfo {
  uint32_t data_offset = 0;  ///< Bytes of sub-stream header at the start of each PES payload.
  StreamCategory category = StreamCategory::kOther;
  OutputType stream_type = OutputType::kNone;
  std::optional<LanguageCode> language;  ///< As the stream's PMT entry gives it.
};

class IDataDispatcher {
 public:
  /// Asks the host for an output and returns its sink; null when there is to be none.
  virtual IDataDispatcherCallback* CreateOutputStream(const wchar_t* name, const StreamIdentifier& id,
                                                      const SPL::BaseStreamDescriptor* descriptor,
                                                      const DispatcherInfo& info) = 0;
  /// An extension point; does nothing.
  virtual void OnHook3() {}
  /// The sink for an output that exists already; null when memory runs out.
  virtual IDataDispatcherCallback* AddStream(const StreamIdentifier& id, IDemuxerPinOutput* pin,
                                             const DispatcherInfo& info) = 0;
  /// The host's mapping for which `AddStream` gave the sink has ended, and nothing feeds the sink any more: it goes.
  virtual void RemoveStream(IDataDispatcherCallback& /*sink*/) {}

  virtual void OnPAT(const SPL_TS::TSTablePAT& pat) = 0;
  virtual void OnPMT(const SPL_TS::TSTablePMT& pmt) = 0;
  virtual void OnSDT(const SPL_TS::TSTableSDT& sdt) = 0;
  virtual void OnEIT(const SPL_TS::TSTableEIT& eit) = 0;
  virtual void OnNIT(const SPL_TS::TSTableNIT& nit) = 0;
  virtual void OnTOT(const SPL_TS::TSTable& tot) = 0;
  virtual void OnTDT(const SPL_TS::TSTable& tdt) = 0;
  /// A stream object that fed outputs of the PID's programme is gone, as its PMT no longer lists it: those in `fed`,
  /// which it fed, also under a number that its programme had before, and the other outputs of the PID's programme
  /// are fed no more, but for those in `still_fed`, which other stream objects of the PID feed. Should the PID come
  /// back, the stream made for it goes on in the output of the same identifier and type.
  virtual void OnOutputsLeft(uint32_t /*pid*/, uint32_t /*program_number*/,
                             std::span<const IDataDispatcherCallback* const> /*fed*/,
                             std::span<const IDataDispatcherCallback* const> /*still_fed*/) {}
  /// Tells the host of mappings that the input cannot serve, which have been ended.
  virtual void OnMappingsUnserved() {}
  /// The programme's clock starts a new time base with the packet at `position` in the input (ISO/IEC 13818-1,
  /// 2.4.3.5), as at a splice: the time stamps of its streams from there on need not follow those before.
  virtual void OnNewTimeBase(uint32_t /*program_number*/, int64_t /*position*/) {}

 protected:
  ~IDataDispatcher() = default;
};

}  // namespace DMX
