// The pack header and the packet header of an MPEG-1 system stream (ISO/IEC 11172-1, 2.4.3).
#pragma once

#include <cstdint>

#include "spl/frame/event.h"
#include "spl/frame/header.h"
#include "spl/ps/start_codes.h"

namespace SPL_SS {

class SSHdrPack : public SPL::BaseHeaderSimple {
 public:
  uint64_t system_clock_reference = 0;
  uint32_t mux_rate = 0;

  /// False for the pack header of an MPEG-2 program stream.
  static bool IsPackStart(const uint8_t* data, uint32_t size) {
    return size > SPL::kStartCodeSize && SPL::IsStartCode(data, size, SPL_PS::kPackStartCode) && data[4] >> 4 == 2;
  }
  bool Parse(const uint8_t* data, uint32_t size);
};

class SSHdrPacket : public SPL::BaseHeaderSimple {
 public:
  uint8_t stream_id = 0;
  uint16_t packet_length = 0;
  uint8_t time_stamp_code = 0;  ///< The four bits behind the stuffing and the STD buffer size.

  static bool IsPacketStart(const uint8_t* data, uint32_t size) { return SPL_PS::IsPacketStart(data, size); }

  bool Parse(const uint8_t* data, uint32_t size);
  /// The last `Parse` failed only because the bytes ended inside the header.
  bool IsCutOff() const { return cut_off_; }

  uint32_t GetHeaderSize() const { return header_size_; }
  /// 0 for a packet of unbounded length.
  uint32_t GetPacketSize() const { return SPL_PS::PacketSizeFor(packet_length); }

  // 33-bit counts of 90 kHz.
  bool HasPTS() const { return has_pts_; }
  bool HasDTS() const { return has_dts_; }
  uint64_t GetPTS() const { return pts_; }
  uint64_t GetDTS() const { return dts_; }

 private:
  bool ParseFields(const uint8_t* data, uint32_t size);
  bool ParseTimeStamp(const uint8_t* data, uint32_t size, uint8_t code, uint64_t* time);
  /// Whether `count` more header bytes are there.
  bool Holds(uint32_t count, uint32_t size);

  uint64_t pts_ = 0;
  uint64_t dts_ = 0;
  bool has_pts_ = false;
  bool has_dts_ = false;
  bool cut_off_ = false;
  uint32_t header_size_ = 0;
};

using PacketEvent = SPL::BaseEventParser<SSHdrPacket>;

/// How many of the event's bytes belong to its packet, going by packet_length alone.
inline uint32_t GetPacketBytesInEvent(const PacketEvent* event) { return SPL_PS::BytesInEvent(*event); }

/// The offset of the next packet or MPEG-1 pack header, or -1.
inline int32_t FindNextStartCode(const uint8_t* data, uint32_t size) {
  return SPL_PS::FindPacketOrPack<SSHdrPack>(data, size);
}

}  // namespace SPL_SS
