// LOAS framing and the LATM multiplex (ISO/IEC 14496-3, 1.7), in the form that broadcasting uses: version 0, one
// program of one layer, and payload lengths in bytes. Any other form gives `kNotImplemented`.
// Twin of spl/aac/latm.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/aac/audio_specific_config.h"

namespace bitstream {

/// The first 16 bits of a frame.
inline constexpr uint16_t kLoasSyncMask = 0xFFE0;
inline constexpr uint16_t kLoasSync = 0x56E0;
/// The bytes of a frame that audioMuxLengthBytes does not count.
inline constexpr size_t kLoasHeaderSize = 3;

struct stream_mux_config {
  struct Stream {
    uint8_t frameLengthType{};
    uint8_t latmBufferFullness{};
    uint16_t frameLength{};
    uint8_t CELPframeLengthTableIndex{};
    uint8_t HVXCframeLengthTableIndex{};
    audio_specific_config asc;
  };

  uint8_t audioMuxVersion{};
  uint8_t audioMuxVersionA{};
  uint8_t allStreamsSameTimeFraming{};
  uint8_t numSubFrames{};  ///< This and the next two: less one.
  uint8_t numProgram{};
  uint8_t numLayer{};
  Stream stream;
  uint8_t otherDataPresent{};
  uint32_t otherDataLenBits{};
  uint8_t crcCheckPresent{};
  uint8_t crcCheckSum{};  ///< Never compared.
  uint8_t valid{};        ///< It was read to its end.
};

struct latm_subframe {
  uint32_t MuxSlotLengthBytes{};
  uint8_t MuxSlotLengthCoded{};
  std::vector<uint8_t> payload;  ///< A copy, since a payload need not start on a byte boundary.
};

/// What lasts from one AudioMuxElement to the next. Its buffers are reused and never shrink.
struct latm_mux {
  uint8_t useSameStreamMux{};
  stream_mux_config config;
  std::vector<latm_subframe> subframes;  ///< Those beyond the last element's have empty payloads.
};

void audio_sync_stream_OP(CodecPass& s, uint16_t* audioMuxLengthBytes);
CODEC_OPERATIONS(audio_sync_stream, kAacSyntax);
inline constexpr auto audio_sync_stream_read = audio_sync_stream_OP_READ;
Result audio_sync_stream_size(BitstreamContext& context);
Result audio_sync_stream_write(BitstreamContext& context, uint16_t audioMuxLengthBytes);

void stream_mux_config_reset(stream_mux_config* config);

/// Clears the record first.
Result stream_mux_config_OP_READ(BitstreamContext& context, stream_mux_config* config);

/// `kBadData` for a payload that does not fit what remains of the data.
Result PayloadLengthInfo_OP_READ(BitstreamContext& context, const stream_mux_config* config, latm_subframe* subframe);

/// `kBadData` also when the element relies on an earlier configuration and `mux` has no valid one.
Result latm_audio_mux_element_read(BitstreamContext& context, latm_mux* mux, bool muxConfigPresent);

/// Empties the state and gives back its memory. Ignores null.
void latm_mux_free(latm_mux* mux);

}  // namespace bitstream
