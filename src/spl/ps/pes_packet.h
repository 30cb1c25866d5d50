// The PES packet header (ISO/IEC 13818-1, 2.4.3.6).
#pragma once

#include <cstdint>

#include "spl/frame/event.h"
#include "spl/frame/header.h"
#include "spl/ps/start_codes.h"

namespace SPL_PS {

class PSPesPacket : public SPL::BaseHeaderSimple {
 public:
  uint8_t stream_id = 0;
  uint16_t PES_packet_length = 0;
  uint16_t flags = 0;  ///< Bytes 6 and 7 as they stand.
  uint8_t PES_header_data_length = 0;
  uint8_t sub_stream_id = 0;  ///< The first payload byte of a private stream, if it was among the bytes parsed.

  static bool IsPacketStart(const uint8_t* data, uint32_t size) { return SPL_PS::IsPacketStart(data, size); }

  /// Clears every field.
  void Reset() override { *this = {}; }
  /// Needs the bytes up to the last time stamp. `strict` also checks the marker bits. A padding packet gives true
  /// and yet stays invalid.
  virtual bool Parse(const uint8_t* data, uint32_t size, bool strict);
  /// `Parse` for a packet of `id`, whatever stream_id its bytes hold.
  bool ParseAs(uint8_t id, const uint8_t* data, uint32_t size, bool strict);
  /// All but padding, private_stream_2 and a few system streams have the optional header (ISO/IEC 13818-1, 2.4.3.6).
  static bool HasOptionalHeader(uint8_t stream_id);

  uint32_t GetHeaderSize() const;
  /// 0 for a packet of unbounded length.
  uint32_t GetPacketSize() const { return PacketSizeFor(PES_packet_length); }
  /// Whether the packet has a sub-stream id that lies beyond its first `size` bytes.
  bool LacksSubStreamId(uint32_t size) const { return HasSubStreamId() && size <= GetHeaderSize(); }

  // 33-bit counts of 90 kHz. A wrong marker bit in either voids both.
  bool HasPTS() const { return has_pts_; }
  bool HasDTS() const { return has_dts_; }
  uint64_t GetPTS() const { return pts_; }
  uint64_t GetDTS() const { return dts_; }

 private:
  bool ParseOptionalHeader(const uint8_t* data, uint32_t size, bool strict);
  bool HasSubStreamId() const;

  uint64_t pts_ = 0;
  uint64_t dts_ = 0;
  bool has_pts_ = false;
  bool has_dts_ = false;
};

using PesEvent = SPL::BaseEventParser<PSPesPacket>;

/// How many of the event's bytes belong to its packet, going by PES_packet_length alone.
inline uint32_t GetPESBytesInEvent(const PesEvent* event) { return BytesInEvent(*event); }

}  // namespace SPL_PS
