// The transport-stream reader: follows every PID, collects the tables, and feeds the elementary streams that its
// client asks for to parsers and nested readers. Clients need only ts_reader_api.h.
#pragma once

#include <map>

#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_kinds.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/readers/stream_index.h"
#include "bitstream/readers/ts/packet_framer.h"
#include "bitstream/readers/ts/pid_table.h"
#include "bitstream/readers/ts/pmt_budget.h"
#include "bitstream/readers/ts/service_names.h"
#include "bitstream/readers/ts/ts_reader_api.h"

namespace bitstream::stream_reader::ts {

class TsStreamReader final : public WithClientValues<StreamReader>, Parser::Handler, PacketFramer::Listener {
 public:
  explicit TsStreamReader(const Client& client);

  Result PutData(std::span<const uint8_t> bytes, int64_t time) override;
  Result Flush() override;
  /// Sync, PID records and tables stay.
  Result Reset() override;
  Result GetData(const StreamReaderChunk*& chunk) override;

  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result SetParamI64(uint32_t id, uint64_t value) override;
  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 private:
  using Bytes = std::span<const uint8_t>;

  /// The parser or nested reader whose event the client is handling.
  struct Delegate {
    /// No event is being forwarded. Negative as `int32_t`, so a parser's `GetData` refuses it as a format class.
    static constexpr uint32_t kNoValue = 0x80000000;

    Parser* parser = nullptr;
    StreamReader* nested = nullptr;
    uint32_t value = kNoValue;  ///< What came with a parser's event.
    StreamReaderChunk output;   ///< The parser's unit, as `GetData` hands it out.

    Params* params() const { return parser ? static_cast<Params*>(parser) : nested; }
  };

  // packet_loop.cpp
  void OnSyncFound() override { Raise(SR_EVENT_SYNC_FOUND); }
  void OnSyncLost() override { Raise(SR_EVENT_SYNC_LOST); }
  bool OnPacket(Bytes packet) override;
  void ProcessPcr(TsPidState& state);
  void CheckContinuity(TsPidState& state, uint8_t previous_counter);
  /// Remembers `payload_` as the PID's last.
  void KeepPayload(TsPidState& state);
  void ProcessPayload(TsPidState& state, Bytes payload);
  void FailUnit(TsPidState& state);
  std::optional<int64_t> ExtrapolatePcr(std::optional<uint16_t> pcr_pid, uint64_t position);

  // sections.cpp
  void AssembleSections(TsPidState& state, Bytes payload);
  void FinishPendingSection(TsPidState& state, Bytes tail);
  BitstreamContext SectionContext(const TsPidState& state) const;
  Result OnSection(TsPidState& state, BitstreamContext& context);
  bool UpdateSectionTable(const PsiKind& kind);
  void OnTableChanged(TsPidState& state, uint32_t table_bit);
  void OnPatChanged(TsPidState& state, const ProgramAssociationSection& pat);
  void OnCatChanged(const CA_section& cat);
  void MarkTableReceived(uint32_t table_bit);

  // programs.cpp
  void AnalyzePmt(ProgramMapSection& pmt);
  void CountProgram(uint16_t program_number);
  /// Forgets the PMT, which the budget no longer keeps.
  void DropPmt(uint16_t program_number);
  void OfferStream(const ProgramMapSection::Element& element);
  void Attach(TsPidState& state, const ProgramMapSection::Element& element);
  /// The client's answer; 0 without an event, when nothing is attached.
  int32_t NotifyStreamAttach(TsPidState& state, uint16_t pid, uint32_t event);
  int32_t OnEvent(Parser* parser, uint32_t event, uint32_t value) override;
  static int32_t OnNestedReaderEvent(void* user, const StreamReaderApi* api, StreamReader* nested, uint32_t event);
  void CopyFormatToPmts(StreamReader& nested);

  // pes_path.cpp
  void ProcessPesPacket(TsPidState& state, Bytes payload);
  bool ReadPesHeader(TsPidState& state, BitstreamContext& context);
  void MeasureDelay(TsPidState& state);
  void DeliverPesData(TsPidState& state, Bytes data);

  // parameters.cpp
  Result SelectPid(uint32_t pid);
  Result GetPcr(uint64_t& value);
  uint64_t RefreshBitrate();

  /// Copies the payloads that still point into the input.
  void KeepLastPayloads();

  PacketFramer framer_{*this};
  Bytes input_;                              ///< What is being pushed.
  std::vector<uint16_t> payloads_in_input_;  ///< The PIDs whose last payload lies in `input_`.
  BitrateMeter meter_;
  Bytes packet_;  ///< Both are empty unless a packet is being processed.
  Bytes payload_;
  uint64_t packets_read_ = 0;
  uint64_t continuity_errors_ = 0;

  PidTable pids_;
  uint16_t current_pid_ = 0;
  std::optional<uint16_t> saved_pid_;
  std::vector<uint16_t> pcr_pids_;  ///< In the order of their first PCRs.
  std::vector<uint16_t> attached_pids_;

  ProgramSpecificInformation psi_;
  std::shared_ptr<Section> section_;
  Bytes section_bytes_;  ///< Empty unless a section is about to be read.
  ServiceNames service_names_;
  std::map<uint16_t, MediaClass> program_classes_;  ///< As each program is counted in `psi_`.
  PmtBudget pmt_budget_;
  uint32_t required_tables_ = 0;
  bool required_tables_raised_ = false;
  uint64_t report_callback_ = 0;
  uint64_t report_user_ = 0;

  Delegate delegate_;
  StreamReaderChunk output_;
  index::TsIndex index_;  ///< Its flag is passed on to the readers that are attached.
};

}  // namespace bitstream::stream_reader::ts
