// Decides from the first bytes what the input is, and starts the parser for it.
#pragma once

#include <cstdint>
#include <set>

#include "demux/push/common_data_parser.h"
#include "demux/push/retry_schedule.h"
#include "spl/ts/transport_stream.h"

namespace DMX::PUSH {

struct TsInitOptions {
  bool simple_ts_detect = false;
  bool auto_detect_private = false;
  std::set<uint16_t> forwarded_pids;
};

/// The start-up calls are given the whole detection buffer each time, and `position` is that of its first byte. They
/// return S_OK when start-up is complete and S_FALSE while it needs more data.
class DataParser final : public CommonDataParser {
 public:
  using CommonDataParser::CommonDataParser;

  /// Looks for a transport stream only, and may lower `*size` to the bytes that it has consumed.
  HRESULT InitOnlyTS(int64_t position, const uint8_t* data, uint32_t* size, bool final, const TsInitOptions& options);
  /// Any other container counts as started at once; `ProcessData` goes on testing the streams that have not settled.
  /// May lower `*size` to the bytes that a bare stream's parser has consumed.
  HRESULT Init(int64_t position, const uint8_t* data, uint32_t* size, bool final);
  /// The detection buffer of a transport stream is full. Rather than let go of the packets of the streams that have
  /// settled, the start-up ends with them, and the others are probed as they come. S_FALSE while none has settled.
  HRESULT EndStartUpWithSettledStreams(int64_t position, const uint8_t* data, uint32_t* size);
  /// Whether a transport stream's start-up lacks its PAT, or a PMT of a programme that the PAT lists, while it is not
  /// yet taken for a stream without tables, or where such a table has come spoilt by a bit error: it waits for them or
  /// their repeats, and beyond that wait for the streams that their PES headers show.
  bool AwaitsTables();
  /// Ends detection without a parser; the first mapping, or the kind of the input, makes one.
  void ResetParser();
  /// The input starts again while start-up is open: the parser is kept, and what it has parsed is forgotten.
  void RestartStartUp();

  void ProcessData(int64_t position, const uint8_t* data, uint32_t* size, bool final) override;
  void Reset() override;

  /// Between the two, `LookAhead` parses without delivering, so that the outputs show the times of their first
  /// units only, and returns the bytes consumed. The end forgets what was counted meanwhile and lets the bytes be
  /// parsed again from where the first call began.
  void BeginLookAhead();
  uint32_t LookAhead(int64_t position, const uint8_t* data, uint32_t size, bool final);
  void EndLookAhead();

 private:
  struct StartUp {
    TsInitOptions options;
    int64_t probed_position = 0;  ///< Of the buffer that `probes` counts the bytes of.
    RetrySchedule probes;
    int64_t processed_position = 0;  ///< Behind what has been parsed of the detection buffer.
    int64_t parsed_bytes = 0;
    RetrySchedule tests;
  };

  /// Where the host maps streams itself, only the kind of input is found, so that mappings that it cannot serve are
  /// refused; no output is made.
  HRESULT InitConfigured(int64_t position, const uint8_t* data, uint32_t* size, bool final);
  HRESULT InitDetectType(const uint8_t* data, uint32_t size, bool final);
  /// A bare stream is known from its first bytes, which are its first units as well.
  bool IsBare() const;
  /// Has the bare stream's parser process the bytes from the video's access point on; returns the bytes consumed.
  uint32_t ProcessBare(int64_t position, const uint8_t* data, uint32_t size, bool final);
  HRESULT InitDetectTypeAudio(const uint8_t* data, uint32_t size);
  void InitDetect(int64_t position, const uint8_t* data, uint32_t* size, bool final);
  HRESULT InitDetectTS(int64_t position, const uint8_t* data, uint32_t* size, bool final);
  bool IsTransportProbeDue(int64_t position, uint32_t size);
  /// The outputs have just been made: they are given the buffer from its start.
  void ReplayDetectionBuffer(int64_t position, const uint8_t* data, uint32_t buffered, uint32_t* size, bool final);
  /// No PAT, or not the PMT of each of its programmes, has come for longer than a multiplex leaves between two; a PMT
  /// whose PID the PAT names and that has not come at all is awaited for longer.
  static bool IsWithoutTables(const STREAMS::DTSTransportStream& stream, int64_t parsed_bytes);

  /// Counts `parsed` more bytes. If the container's streams have settled, creates them and returns true.
  bool TryFinishStartUp(int64_t position, uint32_t parsed, bool final);
  bool CreateStreamsIfSettled(int64_t position, bool final);
  /// Calls `act` with the container of a program, system or PVA stream; with nothing for any other input.
  void ForContainer(const auto& act);

  /// Null for any other kind of input.
  STREAMS::DTSTransportStream* Transport();

  StartUp start_up_;
  /// The counts when the look-ahead began, while it goes on. Kept between restarts, each of which looks ahead.
  SPL_TS::TSTransportStream::Counts look_ahead_counts_;
  bool looking_ahead_ = false;
};

}  // namespace DMX::PUSH
