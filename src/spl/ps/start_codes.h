// What ISO/IEC 13818-1 program streams and ISO/IEC 11172-1 system streams share: start codes and time stamps.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/big_endian.h"
#include "platform/start_code.h"
#include "spl/frame/event.h"
#include "spl/frame/start_code_parser.h"

namespace SPL_PS {

inline constexpr uint8_t kPackStartCode = 0xBA;
inline constexpr uint8_t kSystemHeaderStartCode = 0xBB;
inline constexpr uint8_t kProgramStreamMapId = 0xBC;
inline constexpr uint8_t kProgramStreamDirectoryId = 0xFF;

/// Start code and length field.
inline constexpr uint32_t kPacketPrefixSize = 6;
inline constexpr uint32_t kTimeStampSize = 5;

/// Whether a start code with this value begins a PES packet: program_stream_map and every stream_id from there on but
/// program_stream_directory.
constexpr bool IsPesStreamId(uint8_t id) { return id >= kProgramStreamMapId && id != kProgramStreamDirectoryId; }

/// A start code with a stream_id.
constexpr bool IsPacketStart(const uint8_t* data, uint32_t size) {
  return size >= SPL::kStartCodeSize && SPL::IsStartCodePrefix(data) && IsPesStreamId(data[3]);
}

/// The whole packet's size for its length field; 0 if that leaves it open.
constexpr uint32_t PacketSizeFor(uint16_t length) { return length == 0 ? 0 : length + kPacketPrefixSize; }

template <class Hdr>
uint32_t BytesInEvent(const SPL::BaseEventParser<Hdr>& event) {
  const uint32_t packet_size = event.GetHeader()->GetPacketSize();
  return packet_size == 0 ? event.GetSize() : std::min(event.GetSize(), packet_size);
}

constexpr bool HasTimeStampMarkers(const uint8_t* p) { return (p[0] & p[2] & p[4] & 1) != 0; }

/// The 33 bits of a five-byte time stamp.
constexpr uint64_t LoadTimeStamp(const uint8_t* p) {
  return (uint64_t{p[0]} >> 1 & 7) << 30 | uint64_t{platform::LoadBe16(p + 1)} >> 1 << 15 |
         uint64_t{platform::LoadBe16(p + 3)} >> 1;
}

/// The offset of the first packet, or pack header of the class `Pack`; -1 if there is none.
template <class Pack>
int32_t FindPacketOrPack(const uint8_t* data, uint32_t size) {
  const uint8_t* const end = data + size;
  for (const uint8_t* p = platform::FindStartCode(data, end); p != end; p = platform::FindStartCode(p + 1, end)) {
    const auto left = static_cast<uint32_t>(end - p);
    if (IsPacketStart(p, left) || Pack::IsPackStart(p, left)) return static_cast<int32_t>(p - data);
  }
  return -1;
}

class PSProgramStreamParser : public SPL::StartCodeParser {
 public:
  PSProgramStreamParser() : StartCodeParser(/*sync_size=*/1, /*minimum_size=*/34) {}
};

}  // namespace SPL_PS
