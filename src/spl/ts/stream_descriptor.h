// The probe that tells whether bytes are a transport stream, and with which packet stride.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/ts/packet.h"

namespace SPL_TS {

class TSStreamDescriptor : public SPL::StreamDescriptorOf<TSStreamDescriptor> {
 public:
  /// Judges by stride and continuity counters; sync bytes at one stride through the whole buffer are enough alone,
  /// unless the frames of a bare audio stream cover the buffer. Only a long unbroken run of one PID also makes the
  /// descriptor valid.
  bool Detect(const uint8_t* data, uint32_t size);

  /// The stride seen last, for the parser and its consumer.
  uint8_t GetPacketSize() const { return packet_size_; }

 private:
  bool DetectPackets(const uint8_t* data, uint32_t size);

  uint8_t packet_size_ = kPacketSize;
};

}  // namespace SPL_TS
