// The packet header of a PVA stream, with its parser and consumer.
#pragma once

#include <cstdint>

#include "spl/frame/consumer.h"
#include "spl/frame/header.h"
#include "spl/frame/parser.h"

namespace SPL_PVA {

inline constexpr uint8_t kVideoStreamId = 1;
/// Its packets carry PES packets.
inline constexpr uint8_t kAudioStreamId = 2;

class PVAHdr : public SPL::BaseHeaderSimple {
 public:
  uint8_t stream_id = 0;
  uint8_t counter = 0;
  uint16_t length = 0;   ///< Of what follows the first eight bytes.
  uint8_t pts_flag = 0;  ///< In an audio packet it marks the start of a PES packet.
  uint8_t pre_bytes = 0;
  uint8_t post_bytes = 0;

  /// Reads two bytes.
  static bool IsPacketStart(const uint8_t* data) { return data[0] == 'A' && data[1] == 'V'; }

  bool Parse(const uint8_t* data, uint32_t size);
  bool IsDifferentStream(const PVAHdr& other) const {
    return !IsValid() || !other.IsValid() || stream_id != other.stream_id;
  }

  uint32_t GetHeaderSize() const { return kFixedSize + (HasPTS() ? kPtsSize : 0); }
  uint32_t GetPacketSize() const { return kFixedSize + length; }
  uint32_t GetPayloadSize() const { return GetPacketSize() > GetHeaderSize() ? GetPacketSize() - GetHeaderSize() : 0; }

  /// Only a video packet has its time stamp here: 32 bits of 90 kHz.
  bool HasPTS() const { return stream_id == kVideoStreamId && pts_flag != 0; }
  uint64_t GetPTS() const { return pts_; }

 private:
  static constexpr uint32_t kFixedSize = 8;
  static constexpr uint32_t kPtsSize = 4;

  uint64_t pts_ = 0;
};

using PacketEvent = SPL::BaseEventParser<PVAHdr>;
using PVAParser = SPL::SyncWordParser<PVAHdr::IsPacketStart, /*kSyncSize=*/4, /*kMinimumSize=*/48>;
using PVAParserConsumer = SPL::SingleHeaderConsumer<PVAHdr>;

}  // namespace SPL_PVA
