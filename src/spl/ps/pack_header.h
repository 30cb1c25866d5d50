// The pack header and the system header of a program stream (ISO/IEC 13818-1, 2.5.3.3 and 2.5.3.5).
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/header.h"
#include "spl/ps/start_codes.h"

namespace SPL_PS {

class PSPackHeader : public SPL::BaseHeaderSimple {
 public:
  uint64_t system_clock_reference_base = 0;
  uint16_t system_clock_reference_extension = 0;
  uint32_t program_mux_rate = 0;

  /// False for the pack header of an MPEG-1 system stream.
  static bool IsPackStart(const uint8_t* data, uint32_t size) {
    return size > SPL::kStartCodeSize && SPL::IsStartCode(data, size, kPackStartCode) && (data[4] & 0xC0) == 0x40;
  }
  bool Parse(const uint8_t* data, uint32_t size);
};

/// MPEG-1 system streams have the same one.
class PSHdrSysPack : public SPL::BaseHeaderSimple {
 public:
  uint16_t header_length = 0;
  uint32_t rate_bound = 0;
  uint32_t bit_rate = 0;  ///< `rate_bound` in bit/s.
  uint8_t audio_bound = 0;
  uint8_t fixed_flag = 0;
  uint8_t CSPS_flag = 0;
  uint8_t system_audio_lock_flag = 0;
  uint8_t system_video_lock_flag = 0;
  uint8_t video_bound = 0;
  uint8_t packet_rate_restriction_flag = 0;
  std::array<uint16_t, 32> stream_ids{};
  uint8_t stream_count = 0;  ///< Of the entries kept in `stream_ids`.

  static bool IsSystemHeaderStart(const uint8_t* data, uint32_t size) {
    return SPL::IsStartCode(data, size, kSystemHeaderStartCode);
  }
  /// Whether the bytes begin a system header and end inside it.
  static bool IsCutOff(const uint8_t* data, uint32_t size);
  bool Parse(const uint8_t* data, uint32_t size);
};

/// The offset of the next PES packet or MPEG-2 pack header, or -1.
inline int32_t FindNextStartCode(const uint8_t* data, uint32_t size) {
  return FindPacketOrPack<PSPackHeader>(data, size);
}

}  // namespace SPL_PS
