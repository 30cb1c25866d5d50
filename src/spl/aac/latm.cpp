#include "spl/aac/latm.h"

namespace SPL_AAC {
namespace {

enum FrameLengthType : uint8_t {
  kVariableLength,
  kFixedLength,
  kReservedLength,
  kCelpOneOfTwo,
  kCelpFixed,
  kCelpOneOfFour,
  kHvxcFixed,
  kHvxcOneOfFour,
};

constexpr uint32_t kLoasSyncWord = 0x2B7;
constexpr uint32_t kVariableBitRate = 0xFF;  // latmBufferFullness
constexpr uint32_t kLengthEscape = 255;

// The width of the field behind frameLengthType.
uint32_t LengthFieldWidth(uint8_t type) {
  static constexpr std::array<uint32_t, 8> kWidths = {8, 9, 0, 6, 6, 6, 1, 1};
  return kWidths[type];
}

}  // namespace

void AACLATMStreamMuxConfig::Reset() {
  BaseHeaderSimple::Reset();
  allStreamsSameTimeFraming = 1;
  numSubFrames = numProgram = 0;
  numLayer = {};
  streams.clear();
}

bool AACLATMStreamMuxConfig::Read(SPL::BitstreamReader& bits) {
  Reset();
  if (bits.ReadBit()) return false;  // audioMuxVersion
  allStreamsSameTimeFraming = bits.ReadBit();
  numSubFrames = bits.ReadBits(6);
  numProgram = bits.ReadBits(4);
  for (uint8_t program = 0; program <= numProgram; ++program) {
    numLayer[program] = bits.ReadBits(3);
    for (uint8_t layer = 0; layer <= numLayer[program]; ++layer) {
      if (!ReadStream(bits, program, layer)) return false;
    }
  }
  // otherDataPresent, then bytes of otherDataLenBits behind an escape bit each.
  for (bool more = bits.ReadFlag(); more; bits.SkipBits(8)) more = bits.ReadFlag();
  if (bits.ReadFlag()) bits.SkipBits(8);  // crcCheckPresent, crcCheckSum
  return SetValid(!bits.HasError());
}

bool AACLATMStreamMuxConfig::ReadStream(SPL::BitstreamReader& bits, uint8_t program, uint8_t layer) {
  Stream stream{program, layer};
  if (!streams.empty() && bits.ReadFlag()) {  // useSameConfig
    stream.config = streams.back().config;
  } else if (!stream.config.Read(bits)) {
    return false;
  }
  stream.frameLengthType = bits.ReadBits(3);
  const uint32_t field = bits.ReadBits(LengthFieldWidth(stream.frameLengthType));
  if (stream.frameLengthType == kFixedLength) stream.frameLength = field;
  streams.push_back(stream);
  return stream.frameLengthType != kReservedLength && !bits.HasError();
}

bool AACLATMStreamMuxConfig::Parse(const uint8_t* data, uint32_t size) {
  SPL::BitstreamReader bits(data, size);
  return Read(bits);
}

void AACLATMStreamMuxConfig::Write(SPL::BitstreamWriter& bits) const {
  bits.PutBits(0, 1);  // audioMuxVersion
  bits.PutBits(1, 1);  // allStreamsSameTimeFraming
  bits.PutBits(numSubFrames, 6);
  bits.PutBits(numProgram, 4);
  for (const Stream& stream : streams) {
    if (stream.laySIndx == 0) bits.PutBits(numLayer[stream.progSIndx], 3);
    if (&stream == &streams.front()) {
      stream.config.Write(bits);
    } else {
      bits.PutBits(1, 1);  // useSameConfig
    }
    bits.PutBits(stream.frameLengthType, 3);
    bits.PutBits(stream.frameLengthType == kVariableLength ? kVariableBitRate : stream.frameLength,
                 LengthFieldWidth(stream.frameLengthType));
  }
  bits.PutBits(0, 2);  // otherDataPresent, crcCheckPresent
}

bool AACPayloadLengthInfo::Read(SPL::BitstreamReader& bits, const AACLATMStreamMuxConfig& mux) {
  Reset();
  if (mux.allStreamsSameTimeFraming) {
    for (size_t stream = 0; stream < mux.streams.size(); ++stream) ReadLength(bits, mux, stream);
    return SetValid(!bits.HasError());
  }
  const uint32_t numChunk = bits.ReadBits(4);
  for (uint32_t chunk = 0; chunk <= numChunk; ++chunk) {
    const uint32_t stream = bits.ReadBits(4);
    if (stream >= mux.streams.size()) return false;
    progCIndx[chunk] = mux.streams[stream].progSIndx;
    layCIndx[chunk] = mux.streams[stream].laySIndx;
    ReadLength(bits, mux, stream);
    if (mux.streams[stream].frameLengthType == kVariableLength) AuEndFlag[stream] = bits.ReadBit();
  }
  return SetValid(!bits.HasError());
}

void AACPayloadLengthInfo::ReadLength(SPL::BitstreamReader& bits, const AACLATMStreamMuxConfig& mux, size_t stream) {
  const uint8_t type = mux.streams[stream].frameLengthType;
  if (type == kVariableLength) {
    MuxSlotLengthBytes[stream] = 0;
    for (uint32_t part = kLengthEscape; part == kLengthEscape; MuxSlotLengthBytes[stream] += part)
      part = bits.ReadBits(8);
  } else if (type == kCelpOneOfTwo || type == kCelpOneOfFour || type == kHvxcOneOfFour) {
    MuxSlotLengthCoded[stream] = bits.ReadBits(2);
  }
}

bool AACPayloadLengthInfo::Parse(const uint8_t* data, uint32_t size, const AACLATMStreamMuxConfig& mux) {
  SPL::BitstreamReader bits(data, size);
  return Read(bits, mux);
}

void AACPayloadLengthInfo::Write(SPL::BitstreamWriter& bits, const AACLATMStreamMuxConfig& mux) const {
  if (!mux.allStreamsSameTimeFraming) return;
  for (size_t stream = 0; stream < mux.streams.size(); ++stream) {
    if (mux.streams[stream].frameLengthType != kVariableLength) continue;
    uint32_t left = MuxSlotLengthBytes[stream];
    for (; left >= kLengthEscape; left -= kLengthEscape) bits.PutBits(kLengthEscape, 8);
    bits.PutBits(left, 8);
  }
}

bool AACLatmHdr::Parse(const uint8_t* data, uint32_t size, AACLATMStreamMuxConfig& mux) {
  SPL::BitstreamReader bits(data, size);
  return Read(bits, mux);
}

bool AACLatmHdr::Read(SPL::BitstreamReader& bits, AACLATMStreamMuxConfig& mux) {
  audioMuxLengthBytes = 0;
  if (bits.ReadBits(11) != kLoasSyncWord) return false;
  audioMuxLengthBytes = bits.ReadBits(13);
  useSameStreamMux = bits.ReadBit();
  if (useSameStreamMux) return !bits.HasError();
  if (!candidate_.Read(bits)) return false;
  mux = candidate_;
  return true;
}

}  // namespace SPL_AAC
