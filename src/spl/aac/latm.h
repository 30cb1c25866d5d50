// The LOAS frame header and the LATM multiplex syntax behind it (ISO/IEC 14496-3, 1.7).
// Twin of bitstream/aac/latm.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/aac/audio_specific_config.h"

namespace SPL_AAC {

/// The 11 bits 0x2B7.
constexpr bool IsLoasSyncWord(const uint8_t* p) { return p[0] == 0x56 && p[1] >= 0xE0; }

/// 16 programs of 8 layers.
inline constexpr size_t kMaxLatmStreams = 128;

/// audioMuxVersion 0 only.
struct AACLATMStreamMuxConfig : SPL::BaseHeaderSimple {
  /// One layer of one program.
  struct Stream {
    uint8_t progSIndx{};
    uint8_t laySIndx{};
    uint8_t frameLengthType{};
    uint16_t frameLength{};
    AACAudioSpecificConfig config{};
  };

  void Reset() override;

  bool Read(SPL::BitstreamReader& bits);
  bool Parse(const uint8_t* data, uint32_t size);
  /// Gives every stream the first one's configuration, and all of them the same time framing.
  void Write(SPL::BitstreamWriter& bits) const;

  uint8_t allStreamsSameTimeFraming = 1;
  uint8_t numSubFrames{};  ///< Like the next two, one less than the count.
  uint8_t numProgram{};
  std::array<uint8_t, 16> numLayer{};
  std::vector<Stream> streams;  ///< By streamID. Keeps its memory, so that reading the next one allocates nothing.

 private:
  bool ReadStream(SPL::BitstreamReader& bits, uint8_t program, uint8_t layer);
};

/// The lengths of the payloads in one subframe.
struct AACPayloadLengthInfo : SPL::BaseHeaderSimple {
  bool Read(SPL::BitstreamReader& bits, const AACLATMStreamMuxConfig& mux);
  bool Parse(const uint8_t* data, uint32_t size, const AACLATMStreamMuxConfig& mux);
  /// Writes the lengths in bytes, and only for streams with the same time framing.
  void Write(SPL::BitstreamWriter& bits, const AACLATMStreamMuxConfig& mux) const;

  // By streamID.
  std::array<uint16_t, kMaxLatmStreams> MuxSlotLengthBytes{};
  std::array<uint8_t, kMaxLatmStreams> MuxSlotLengthCoded{};
  std::array<uint8_t, kMaxLatmStreams> AuEndFlag{};

  // By chunk.
  std::array<uint8_t, 16> progCIndx{};
  std::array<uint8_t, 16> layCIndx{};

 private:
  void ReadLength(SPL::BitstreamReader& bits, const AACLATMStreamMuxConfig& mux, size_t stream);
};

/// Never becomes valid: the result of `Parse` tells.
struct AACLatmHdr : SPL::BaseHeaderSimple {
  /// The sync word and audioMuxLengthBytes.
  static constexpr uint32_t kSize = 3;

  /// A frame that carries a configuration replaces `mux` by it, or fails and leaves `mux` alone.
  bool Parse(const uint8_t* data, uint32_t size, AACLATMStreamMuxConfig& mux);

  /// As `Parse`, from a reader whose buffer starts with the frame; it is left at the first PayloadLengthInfo.
  bool Read(SPL::BitstreamReader& bits, AACLATMStreamMuxConfig& mux);

  /// Bytes, with the header.
  uint32_t GetFrameSize() const { return audioMuxLengthBytes + kSize; }

  uint16_t audioMuxLengthBytes{};  ///< 0 without a sync word.
  uint8_t useSameStreamMux{};

 private:
  AACLATMStreamMuxConfig candidate_;  // A member for the sake of its memory.
};

}  // namespace SPL_AAC
