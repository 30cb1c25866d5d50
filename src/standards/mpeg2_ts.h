// The numbers of an MPEG-2 transport stream that its parsers and readers share (ISO/IEC 13818-1).
#pragma once

#include <cstdint>

namespace standards::mpeg2_ts {

/// The PID of null packets, which carry nothing and only fill the multiplex (2.4.3.3, Table 2-3).
inline constexpr uint16_t kNullPid = 0x1FFF;

}  // namespace standards::mpeg2_ts
