// How a host routes a PID or a stream_id to an output of its own, in place of detection.
#pragma once

#include <cstdint>

#include "demux/output.h"

namespace DMX {

/// What the output of a mapped PID receives.
enum class PidContent : uint32_t { kPackets = 0, kElementaryStream = 1, kSections = 2, kPayload = 3 };

/// What a mapped stream_id is taken from. Those not named here are refused.
enum class StreamIdContent : uint32_t {
  kProgramStreamMap = 4,
  kProgramElementaryStream = 5,
  kProgramDirectory = 6,
  kProgramPackHeader = 7,
  kProgramPes = 8,
  kProgramSystemHeader = 9,
  kSystemElementaryStream = 10,
  kPvaElementaryStream = 11,
  kMpegVideoOnly = 12,
  kH264Only = 13,
  kMpeg4VideoOnly = 14,
};

/// Names one mapping. Never reused, so unmapping one that a reset has already ended does nothing.
using MappingHandle = uint64_t;

/// The first mapping on an undetected core decides the kind of input; one for another kind gives E_FAIL. These wait
/// for a push in progress.
class IStreamMapInterface {
 public:
  virtual HRESULT MapStreamId(IDemuxerPinOutput* pin, uint32_t stream_id, StreamIdContent content,
                              uint8_t sub_stream_id, int32_t data_offset, StreamCategory category,
                              MappingHandle* mapping) = 0;
  virtual HRESULT UnmapStreamId(IDemuxerPinOutput* pin, MappingHandle mapping) = 0;
  virtual HRESULT MapPID(IDemuxerPinOutput* pin, uint32_t pid, uint32_t program_number, PidContent content,
                         StreamCategory category, OutputType type, MappingHandle* mapping, uint32_t data_offset) = 0;
  virtual HRESULT UnmapPID(IDemuxerPinOutput* pin, MappingHandle mapping, uint16_t pid) = 0;
  /// False once the mapping has been unmapped, or ended by the core because the input cannot serve it.
  virtual bool IsMapped(MappingHandle mapping) = 0;

 protected:
  ~IStreamMapInterface() = default;
};

}  // namespace DMX
