// The header of a DTS core frame (ETSI TS 102 114, 5.3.1) in its 16-bit big-endian form.
#pragma once

#include <cstdint>

#include "platform/big_endian.h"
#include "spl/frame/header.h"

namespace SPL_DTS {

inline constexpr uint32_t kSyncWordSize = 4;

constexpr bool IsSyncWord(const uint8_t* p) { return platform::LoadBe32(p) == 0x7FFE8001; }

struct DTSHdr : SPL::BaseHeaderSimple {
  /// Succeeds at every sync word, unless the data end before LFF.
  bool Parse(const uint8_t* data, uint32_t size);

  /// Also true when either header is not valid.
  bool IsFormatChanged(const DTSHdr& other) const;

  /// Bytes of the core frame.
  uint32_t GetFrameSize() const { return FSIZE + 1u; }

  uint32_t channel_count{};  ///< With the LFE channel.
  uint32_t sample_rate{};    ///< Hz.
  uint32_t bits_per_sample{};

  uint8_t FTYPE{};
  uint8_t deficit_sample_count{};  ///< SHORT, which Windows has taken as a name.
  uint8_t CPF{};
  uint8_t NBLKS{};
  uint16_t FSIZE{};
  uint8_t AMODE{};
  uint8_t SFREQ{};
  uint8_t LFF{};
};

}  // namespace SPL_DTS
