// The centre of the core: it holds the input back until its kind is known, then passes it to the parser, and takes
// the streams, units and tables that come out of the parser to the host.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "demux/config.h"
#include "demux/dispatch.h"
#include "demux/push/data_parser.h"
#include "demux/push/programs_table.h"
#include "demux/push/psi_si_reader.h"
#include "demux/push/scte35_processor.h"
#include "demux/push/service_information.h"
#include "demux/push/stream_manager.h"
#include "demux/timing/common_supervisor.h"
#include "demux/timing/reference_clock.h"
#include "spl/frame/buffer.h"

namespace DMX::PUSH {

/// Used under the parser lock; the members that the getters hand out say what may be asked without it.
class DataDispatcher final : public IDataDispatcher {
 public:
  DataDispatcher(QConfigExt& settings, IDemuxerPushCallback& callback, StreamManager& streams, SystemClock clock);

  /// On return `*size` is the number of bytes taken.
  void ProcessData(int64_t position, const uint8_t* data, uint32_t* size, bool final);
  void ProcessRemainingData(const uint8_t* data, uint32_t size);
  void Reset();
  /// Streaming starts: the time lines start again, and the clock runs free until it follows a stream again. A
  /// detection that is still open starts again on what comes, with the parser it has found.
  void Start();
  /// The parser drops what it holds; the time lines go on.
  void Flush();

  IDataDispatcherCallback* CreateOutputStream(const wchar_t* name, const StreamIdentifier& id,
                                              const SPL::BaseStreamDescriptor* descriptor,
                                              const DispatcherInfo& info) override;
  IDataDispatcherCallback* AddStream(const StreamIdentifier& id, IDemuxerPinOutput* pin,
                                     const DispatcherInfo& info) override;
  void RemoveStream(IDataDispatcherCallback& sink) override;
  void OnData(ElementaryStream& record, const StreamIdentifier& id, const Unit& unit);
  /// Of a unit with bytes and no PTS.
  void OnUntimedData(ElementaryStream& record, const StreamIdentifier& id, const Unit& unit);

  void OnPAT(const SPL_TS::TSTablePAT& pat) override { programs_.OnPAT(pat); }
  void OnPMT(const SPL_TS::TSTablePMT& pmt) override;
  void OnSDT(const SPL_TS::TSTableSDT& sdt) override { service_information_.OnSDT(sdt); }
  void OnEIT(const SPL_TS::TSTableEIT& eit) override { service_information_.OnEIT(eit); }
  void OnNIT(const SPL_TS::TSTableNIT& nit) override { service_information_.OnNIT(nit); }
  void OnTOT(const SPL_TS::TSTable& tot) override { service_information_.OnTOT(tot); }
  void OnTDT(const SPL_TS::TSTable& tdt) override { service_information_.OnTDT(tdt); }
  void OnOutputsLeft(uint32_t pid, uint32_t program_number, std::span<const IDataDispatcherCallback* const> fed,
                     std::span<const IDataDispatcherCallback* const> still_fed) override;
  void OnMappingsUnserved() override { callback_.OnEvent(DMX_MAPPINGS_UNSERVED, ""); }
  void OnNewTimeBase(uint32_t program_number, int64_t position) override {
    time_.NewTimeBase(program_number, position);
  }

  /// The one setting that the core writes as well as reads. Any thread may call.
  bool IsTimeProcessingOn() const;
  void SetTimeProcessing(bool on);

  DataParser& GetDataParser() { return parser_; }
  TimeReferenceClock& GetClock() { return clock_; }
  TimeSupervisorCommon& GetTimeSupervisor() { return time_; }
  const ServiceInformation& GetServiceInformation() const { return service_information_; }
  int64_t GetPmtChangeCount() const { return programs_.GetPmtChangeCount(); }
  /// The last adjusted time of the programme's first video stream.
  int64_t GetAdjustedTime(uint32_t program_number) const { return time_.GetAdjustedTime(program_number); }

 private:
  // data_entry.cpp
  /// Passes the tags that the input begins with, and says whether bytes behind `passed` are to be parsed now.
  bool PassLeadingTags(const uint8_t* data, uint32_t size, bool final, uint32_t& passed);
  /// Both return how many of the bytes they have taken.
  uint32_t Detect(const uint8_t* data, uint32_t size, bool final);
  uint32_t BufferForDetection(const uint8_t* data, uint32_t size);
  void CollectTables(const uint8_t* data, uint32_t size);
  /// Before the first unit of the time lines goes out, shows the outputs the first time stamps of the streams that
  /// follow, so that each programme starts at the earliest of them; then parses what it has kept. Returns how many of
  /// the bytes it has taken.
  uint32_t LookAhead(int64_t position, const uint8_t* data, uint32_t size, bool final);
  /// Of `held_size` bytes held, the last `size` are the block's, and the parser has consumed `consumed` of them all.
  /// The caller offers the bytes behind `consumed` again as far as they are of the block; those of earlier blocks are
  /// carried ahead of the next. Returns how many of the block's bytes are taken.
  uint32_t Carry(const uint8_t* held, uint32_t held_size, uint32_t size, uint32_t consumed);
  /// Parses the bytes carried with the block behind them. Returns how many of the block's bytes it has taken.
  uint32_t ProcessCarried(int64_t position, const uint8_t* data, uint32_t size, bool final);
  bool IsDetectionDue(uint32_t previous_size, bool final);
  bool IsDetectionBufferFull();
  /// Instead of dropping the full buffer of an input not known yet: drops only what lies before the parameter sets of
  /// bare video that a probe has found, and grows the buffer if they and what follows them would fill it.
  bool KeepsVideoAccessPoint();
  /// Whether a transport stream waits for its tables in a buffer that can grow no further.
  bool AwaitsTablesAtLastCapacity();
  TsInitOptions BuildTsInitOptions() const;
  void FinishDetection();
  /// Drops the detection buffer and the tables collected from it; the next byte has position 0.
  void ForgetInput();

  // unit_delivery.cpp
  /// Whether a unit goes out at all.
  bool IsDeliverable(IDemuxerPinOutput& pin);
  /// A unit with a PTS, or a splice section.
  void DeliverAdjusted(IDemuxerPinOutput& pin, ElementaryStream& record, const StreamIdentifier& id, const Unit& unit);
  /// Leaves the section to deliver in `splice_section_`.
  bool AdjustSpliceSection(const Unit& unit, uint32_t program_number);
  void AdjustTimestamps(UnitInfo& info, ElementaryStream& record, const StreamIdentifier& id, int64_t accumulated_pts);
  /// The system time of the push under way, read once for all its units: a push of packets of one PES packet each
  /// would otherwise read the clock for each packet.
  int64_t PushTime() {
    if (push_time_ == kNoTime) push_time_ = clock_.GetSystemTime();
    return push_time_;
  }

  QConfigExt& settings_;
  IDemuxerPushCallback& callback_;
  StreamManager& streams_;
  const uint32_t log_context_;

  TimeReferenceClock clock_;
  TimeSupervisorCommon time_;
  ProgramsTable programs_;
  ServiceInformation service_information_;
  Scte35Processor scte35_;
  std::vector<uint8_t> splice_section_;  ///< The input is the host's, so a copy is rewritten.
  DataParser parser_;

  SPL::BufferSequential detection_buffer_;
  std::optional<PsiSiReader> psi_reader_;    ///< Takes megabytes, so it lives only while a detection runs.
  int64_t buffer_position_ = 0;              ///< Of the first byte in the detection buffer.
  int64_t next_position_ = 0;                ///< Behind the last byte taken.
  int64_t push_time_ = kNoTime;              ///< Until the push under way first needs it.
  uint64_t tag_bytes_left_ = 0;              ///< Of the tag that the input begins with.
  bool tags_passed_ = false;                 ///< Since the input last started.
  bool look_ahead_due_ = true;               ///< The time lines have started again, and no unit has gone out since.
  SPL::BufferSequential look_ahead_buffer_;  ///< Empty but while looking ahead; its room stays for the next start.
  int64_t look_ahead_position_ = 0;          ///< Of its first byte.
  uint32_t look_ahead_parsed_ = 0;           ///< Of its bytes.
  int64_t look_ahead_since_ = 0;             ///< The system time at its first byte.
  bool parsed_since_start_ = false;
  /// Taken from the host, but not consumed by the parser: the start of a packet that detection or the look-ahead
  /// ended inside, brought by earlier blocks. They go ahead of the next block.
  std::vector<uint8_t> carried_;
};

}  // namespace DMX::PUSH
