// What the AAC syntax functions share: object types, element identifiers, sampling rates and channel counts.
#pragma once

#include <cstdint>

#include "bitstream/common/codec_pass.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

inline constexpr CodecSyntax kAacSyntax{.log_source = log_sources::kAacHeaders, .escaped = false, .bounded = true};

/// audioObjectType (ISO/IEC 14496-3, Table 1.17).
enum AacObjectType : uint32_t {
  kAacMain = 1,
  kAacLc = 2,
  kAacSsr = 3,
  kAacLtp = 4,
  kAacSbr = 5,
  kAacScalable = 6,
  kAacTwinVq = 7,
  kAacCelp = 8,
  kAacHvxc = 9,
  kAacTtsi = 12,
  kAacAlgorithmicSynthesis = 16,
  kAacErLc = 17,
  kAacErLtp = 19,
  kAacErScalable = 20,
  kAacErBsac = 22,
  kAacErLd = 23,
  kAacErCelp = 24,
  kAacErParametric = 27,
  kAacSsc = 28,
  kAacPs = 29,
  kAacMpegSurround = 30,
  kAacLayer1 = 32,
  kAacAls = 36,
  kAacErEld = 39,
  kAacSaoc = 43,
  kAacLdMpegSurround = 44,
  kAacSaocDe = 45,
  kAacAudioSync = 46,
};

/// id_syn_ele (Table 4.85).
enum AacElementId : uint32_t {
  kAacIdSce,
  kAacIdCpe,
  kAacIdCce,
  kAacIdLfe,
  kAacIdDse,
  kAacIdPce,
  kAacIdFil,
  kAacIdEnd,
};
inline constexpr unsigned kAacElementIdBits = 3;

/// The sampling frequency index that is followed by the rate itself.
inline constexpr uint8_t kAacExplicitFrequency = 15;

/// In Hz; 0 for an index without a rate. MPEG-2 has none for index 12.
uint32_t aac_sampling_rate(uint32_t index, bool mpeg2 = false);

/// 0 for a configuration that leaves the channels to a program config element, or is not known.
uint32_t aac_channel_count(uint32_t channel_configuration);

}  // namespace bitstream
