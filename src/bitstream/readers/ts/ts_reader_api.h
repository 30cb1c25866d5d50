// What a client of the transport-stream reader needs: its function table, its events and its parameters.
#pragma once

#include "bitstream/mpeg2s/psi/table_events.h"
#include "bitstream/readers/stream_reader_api.h"

namespace bitstream {

/// Takes packets of 188, 192, 204 or 208 bytes, in chunks of any size.
///
/// The events of the parsers and readers that it attaches come to the same callback. While one is handled, and
/// during `SR_EVENT_STREAM_ATTACHED` and `SR_EVENT_STREAM_DETACHED`, `GetData` and all parameters are theirs.
const StreamReaderApi* GetTsStreamReaderApi();

// Each event is about the current PID. Those of the tables are in table_events.h.

inline constexpr uint32_t SR_EVENT_TS_PES_HEADER = 1024;
/// `GetData` has one packet's share of a PES payload. Not raised for a PID with something attached.
inline constexpr uint32_t SR_EVENT_TS_PES_DATA = 1025;
/// The answer `SR_RESULT_SKIP_PACKET` skips the continuity check and the payload.
inline constexpr uint32_t SR_EVENT_TS_PACKET = 1040;
inline constexpr uint32_t SR_EVENT_TS_CC_ERROR = 1041;
inline constexpr uint32_t SR_EVENT_TS_PCR = 1042;
/// The first unit starts, or the first after a unit error.
inline constexpr uint32_t SR_EVENT_TS_PID_START = 1043;
/// A bad section or PES header; the PID waits for the next unit start.
inline constexpr uint32_t SR_EVENT_TS_UNIT_ERROR = 1044;
/// A unit start did not complete the pending section.
inline constexpr uint32_t SR_EVENT_TS_SECTION_ERROR = 1045;
/// A PMT gives the PID a new format. The answer `SR_RESULT_ATTACH_STREAM` attaches a parser or reader for it.
inline constexpr uint32_t SR_EVENT_TS_PMT_STREAM = 1046;
/// A section has been read and is about to be filed.
inline constexpr uint32_t SR_EVENT_TS_SECTION = 1047;
/// A whole section is about to be read; `SR_PARAM_TS_SECTION_BYTES` gives it. The answer `SR_RESULT_SKIP_PACKET`
/// passes over it unread and unfiled. (The numbers from 1048 on are those of table_events.h.)
inline constexpr uint32_t SR_EVENT_TS_SECTION_START = 1026;
/// Raised once, when all of `SR_PARAM_TS_REQUIRED_TABLES` have arrived.
inline constexpr uint32_t SR_EVENT_TS_REQUIRED_TABLES = 1097;

// Parameters of the whole stream.

inline constexpr uint32_t SR_PARAM_TS_PACKET_SIZE = 16389;   ///< I32: 0 before the first sync.
inline constexpr uint32_t SR_PARAM_TS_PACKET_INDEX = 16390;  ///< I64.
/// I32. Setting a PID selects it, once, until a value above 8191 restores the one before.
inline constexpr uint32_t SR_PARAM_TS_CURRENT_PID = 16393;
inline constexpr uint32_t SR_PARAM_TS_CC_ERRORS = 16400;        ///< I64.
inline constexpr uint32_t SR_PARAM_TS_PACKET = 16402;           ///< Pair: the 188 bytes being processed.
inline constexpr uint32_t SR_PARAM_TS_PAYLOAD = 16403;          ///< Pair: their payload.
inline constexpr uint32_t SR_PARAM_TS_SECTION = 16404;          ///< Pair: the last `Section`, until the next is read.
inline constexpr uint32_t SR_PARAM_TS_SECTION_BYTES = 16410;    ///< Pair: during `SR_EVENT_TS_SECTION_START`.
inline constexpr uint32_t SR_PARAM_TS_PSI = 16405;              ///< Pair: the `ProgramSpecificInformation`.
inline constexpr uint32_t SR_PARAM_TS_REQUIRED_TABLES = 16406;  ///< I32: bits of table_mask.h.
inline constexpr uint32_t SR_PARAM_TS_CLOCK = 16408;  ///< I64: the first PCR PID's clock at the reader's position.

// Parameters of the current PID.

inline constexpr uint32_t SR_PARAM_TS_PES_HEADER = 16385;  ///< Pair: a `PesPacket`, until the next unit start.
/// I64: the packet's PCR or, with the result `kExtrapolated`, the program's clock at the reader's position.
inline constexpr uint32_t SR_PARAM_TS_PCR = 16391;
inline constexpr uint32_t SR_PARAM_TS_PCR_JITTER = 16392;  ///< I64: signed nanoseconds.
inline constexpr uint32_t SR_PARAM_TS_PID_FORMAT = 16394;  ///< I32: a `MediaFormat`. One that is set outlasts the PMTs.
inline constexpr uint32_t SR_PARAM_TS_PROGRAMS = 16395;    ///< Pair: a `std::set<uint16_t>`.
inline constexpr uint32_t SR_PARAM_TS_STREAM_TYPE = 16396;     ///< I32.
inline constexpr uint32_t SR_PARAM_TS_PID_BITRATE = 16397;     ///< I64: bit/s; only for a PID with a PCR.
inline constexpr uint32_t SR_PARAM_TS_PID_ES_BITRATE = 16398;  ///< I64: likewise, without the headers.
inline constexpr uint32_t SR_PARAM_TS_PID_CC_ERRORS = 16399;   ///< I64.
inline constexpr uint32_t SR_PARAM_TS_PID_STATE = 16401;       ///< Pair: the `TsPidState`.
inline constexpr uint32_t SR_PARAM_TS_DELAY_STATS = 16407;     ///< Pair: its `delay_stats`.
inline constexpr uint32_t SR_PARAM_TS_PID_PACKETS = 16409;     ///< I64.

/// A success whose value is an estimate.
inline constexpr Result kExtrapolated = 4;

}  // namespace bitstream
