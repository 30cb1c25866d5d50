// Owns the one parser that turns the input into stream objects and units, and carries out the host's mappings.
#pragma once

#include <cstdint>

#include "demux/config.h"
#include "demux/dispatch.h"
#include "demux/stream_map.h"

namespace DMX {

/// The facade holds the parser lock around every call but those under "any thread".
class CommonDataParser {
 public:
  CommonDataParser(IDataDispatcher& dispatcher, uint32_t log_context);
  virtual ~CommonDataParser();

  /// Detection or configuration is complete, and there is a parser.
  bool IsDetected() const;
  /// On return `*size` is the number of bytes consumed. `final` marks the end of the input, and may come without bytes.
  void ProcessData(int64_t position, const uint8_t* data, uint32_t* size, bool final);

  /// Both ask the dispatcher for the pin's sink once the request has proved valid.
  HRESULT MapPID(IDemuxerPinOutput* pin, uint32_t pid, uint32_t program_number, PidContent content,
                 const DispatcherInfo& info, MappingHandle* mapping);
  HRESULT MapStreamId(IDemuxerPinOutput* pin, uint32_t stream_id, StreamIdContent content, uint8_t sub_stream_id,
                      int32_t data_offset, MappingHandle* mapping);
  void UnmapPID(MappingHandle mapping);
  void UnmapStreamId(MappingHandle mapping);

  /// Deletes the parser with all stream objects. The stream type mappings stay.
  virtual void Reset();
  void Flush();

  // Any thread, without the parser lock. The counts are `SPL::kNoTime` for anything but a transport stream.
  E_STREAM_TYPE GetStreamType() const;
  int64_t GetLostCount() const;
  int64_t GetScrambledCount() const;
  int64_t GetPidCounter(uint16_t pid) const;
  void SetStreamTypeMapping(uint16_t stream_type, uint16_t value);
};

}  // namespace DMX
