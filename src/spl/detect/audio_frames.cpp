/*
 * Matches the first bytes of audio data against the frame formats in Framed, at two costs:
 * BeginsWithFrameOf parses a whole header, while BeginsWithSyncOf looks at no more than six bytes.
 * FrameCodecOf and AudioCodecAt search for a codec by trying the parsing test on one candidate
 * after another. CodecOf starts from a finished descriptor instead, so that its answer can be
 * compared with what the bytes show. Nothing is kept between calls.
 */
#include "spl/detect/audio_frames.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "spl/aac/adts_header.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/ac3/header.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/aes/header.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/detect/detect_streams.h"
#include "spl/dts/header.h"
#include "spl/dts/stream_descriptor.h"

namespace SPL {
bool BeginsWithFrameOf(ESType codec, const uint8_t* data, uint32_t size) {
  const DetectStreams::Codec* const row = DetectStreams::RowOf(codec);
  // A codec without a row, or whose row has no frame format, gives false before any byte is read.
  return row && row->framed != Framed::kNone && BeginsWithFrameOf(row->framed, std::span(data, size));
}

bool BeginsWithFrameOf(Framed codec, std::span<const uint8_t> bytes) {
  const uint8_t* const data = bytes.data();
  const auto size = static_cast<uint32_t>(bytes.size());
  switch (codec) {
    case Framed::kMpegAudio:
      return SPL_AES::AESHdr().Parse(data, size);
    case Framed::kAacAdts:
      return SPL_AAC::AACHdr().Parse(data, size);
    case Framed::kDts:
      return SPL_DTS::DTSHdr().Parse(data, size);
    case Framed::kAc3:
    case Framed::kEac3:
    case Framed::kAc3OrEac3: {
      SPL_AC3::AC3Hdr header;
      if (!header.Parse(data, size)) return false;
      // For kAc3 the right-hand comparison is false, so only a header with is_eac3 clear passes;
      // for kEac3 it is the reverse.
      return codec == Framed::kAc3OrEac3 || header.is_eac3 == (codec == Framed::kEac3);
    }
    case Framed::kNone:
      return false;
  }
  return false;
}

bool BeginsWithSyncOf(Framed codec, std::span<const uint8_t> bytes) {
  constexpr size_t kLongest = 6;  // up to AC-3's bsid
  if (bytes.size() < kLongest) return false;
  constexpr uint8_t kLayerMask = 0x06;  // of MPEG audio's second byte (ISO/IEC 11172-3, 2.4.2.3)
  constexpr uint8_t kBsidShift = 3;
  // The upper five bits of the sixth byte: 0x40 gives 8, which is AC-3, and 0x80 gives 16, which
  // is E-AC-3. This place holds only for the big-endian order tested below.
  const uint8_t bsid = bytes[5] >> kBsidShift;
  const bool ac3_sync = bytes[0] == 0x0B && bytes[1] == 0x77;  // big-endian, as broadcasts carry it
  const bool mpeg_sync = SPL_AES::IsSyncWord(bytes.data());
  constexpr uint8_t kAdtsSyncEnd = 0xF0;  // its sync word is 12 bits long
  switch (codec) {
    case Framed::kMpegAudio:
      return mpeg_sync && (bytes[1] & kLayerMask) != 0;
    case Framed::kAacAdts:
      // ADTS has zero in the layer bits, where MPEG audio has its layer: FF F1 gives 0xF1 & 0x06 =
      // 0 and is ADTS, FF FB gives 2 and is MPEG audio. The two cases therefore never both match.
      return mpeg_sync && bytes[1] >= kAdtsSyncEnd && (bytes[1] & kLayerMask) == 0;
    case Framed::kAc3:
      return ac3_sync && bsid <= SPL_AC3::kLastAc3Bsid;
    case Framed::kEac3:
      return ac3_sync && bsid > SPL_AC3::kLastAc3Bsid && bsid <= SPL_AC3::kLastEac3Bsid;
    case Framed::kAc3OrEac3:
      return ac3_sync && bsid <= SPL_AC3::kLastEac3Bsid;
    case Framed::kDts:
      return SPL_DTS::IsSyncWord(bytes.data());
    case Framed::kNone:
      return false;
  }
  return false;
}

Framed FrameCodecOf(std::span<const uint8_t> bytes) {
  // Their sync words exclude one another, so the order of the rows does not matter here.
  const auto* const row = std::ranges::find_if(DetectStreams::kCodecs, [&](const DetectStreams::Codec& codec) {
    return codec.framed != Framed::kNone && BeginsWithFrameOf(codec.framed, bytes);
  });
  if (row == std::end(DetectStreams::kCodecs)) return Framed::kNone;
  if (row->framed != Framed::kAc3OrEac3) return row->framed;
  // The combined row only says that the header is one of the two, so a second parse settles which.
  // Callers never get kAc3OrEac3 from here.
  return BeginsWithFrameOf(Framed::kEac3, bytes) ? Framed::kEac3 : Framed::kAc3;
}

ESType AudioCodecAt(std::span<const uint8_t> payload) {
  constexpr ESType kPrivateStreamCodecs[] = {ESType::kAc3, ESType::kDts};
  const auto* const codec = std::ranges::find_if(kPrivateStreamCodecs, [&](ESType type) {
    return BeginsWithFrameOf(type, payload.data(), static_cast<uint32_t>(payload.size()));
  });
  return codec == std::end(kPrivateStreamCodecs) ? ESType::kNone : *codec;
}

Framed CodecOf(const BaseStreamDescriptor* descriptor) {
  if (dynamic_cast<const SPL_AES::AESStreamDescriptor*>(descriptor)) return Framed::kMpegAudio;
  if (const auto* const ac3 = dynamic_cast<const SPL_AC3::AC3StreamDescriptor*>(descriptor)) {
    // Must come before the test of is_eac3: DetectTrueHd clears the header and fills in only rate
    // and channels, so such a stream would otherwise pass for plain AC-3.
    if (ac3->variant == SPL_AC3::Variant::kTrueHd) return Framed::kAc3OrEac3;
    return ac3->header.is_eac3 ? Framed::kEac3 : Framed::kAc3;
  }
  if (dynamic_cast<const SPL_DTS::DTSStreamDescriptor*>(descriptor)) return Framed::kDts;
  const auto* const aac = dynamic_cast<const SPL_AAC::AACStreamDescriptor*>(descriptor);
  // A null descriptor fails each dynamic_cast above and ends here as kNone, as does AAC in LATM,
  // which has no ADTS headers to look for.
  return aac && !aac->is_latm ? Framed::kAacAdts : Framed::kNone;
}

}  // namespace SPL
