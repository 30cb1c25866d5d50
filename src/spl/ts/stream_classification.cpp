#include "spl/ts/stream_classification.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "spl/ts/stream_type.h"

namespace SPL_TS {
namespace {

using SPL::ESType;
using enum DescriptorCode;

/// From here on, a user-private stream_type means nothing without a descriptor.
constexpr uint8_t kFirstUnassignedType = 0x88;

/// The stream types that name their codec.
constexpr std::pair<uint8_t, ESType> kTypeByStreamType[] = {
    {StreamType::kMpeg1Video, ESType::kMpegVideo},
    {StreamType::kMpeg2Video, ESType::kMpegVideo},
    {StreamType::kMpeg1Audio, ESType::kMpegAudio},
    {StreamType::kMpeg2Audio, ESType::kMpegAudio},
    {StreamType::kDsmccTypeA, ESType::kDsmcc},
    {StreamType::kDsmccTypeB, ESType::kDsmcc},
    {StreamType::kDsmccTypeC, ESType::kDsmcc},
    {StreamType::kDsmccTypeD, ESType::kDsmcc},
    {StreamType::kAacAdts, ESType::kAacAdts},
    {StreamType::kAacLatm, ESType::kAacLatm},
    {StreamType::kH264, ESType::kH264},
    {StreamType::kHevc, ESType::kHevc},
    {StreamType::kAc3, ESType::kAc3},
    {StreamType::kDts, ESType::kDts},
    {StreamType::kLosslessOrLpcm, ESType::kLpcmDvd},
    {StreamType::kDtsHdHighResolution, ESType::kDtsHd},
    {StreamType::kEac3, ESType::kAc3},
    {StreamType::kPgs, ESType::kPgs},
};

/// The first row that applies holds.
constexpr std::pair<DescriptorCode, ESType> kTypeByDescriptor[] = {
    {kVBITeletext, ESType::kTeletext},
    {kTeletext, ESType::kTeletext},
    {kSubtitling, ESType::kDvbSubtitle},
    {kRegistrationBSSD, ESType::kAes3},
    {kRegistrationAC3, ESType::kAc3},
    {kRegistrationEAC3, ESType::kAc3},
    {kAC3, ESType::kAc3},
    {kEnhancedAC3, ESType::kAc3},
    {kATSCAC3, ESType::kAc3},
    {kATSCEAC3, ESType::kAc3},
    {kRegistrationDTS, ESType::kDts},
    {kRegistrationHEVC, ESType::kHevc},
    {kRegistrationVC1, ESType::kVc1},
    {kMPEG4Audio, ESType::kAacAdts},
    {kApplicationSignalling, ESType::kAit},
    {kPrivateData, ESType::kPrivateData},
};

bool HasAny(const TSTablePMTDescriptors& descriptors, std::initializer_list<DescriptorCode> codes) {
  return std::ranges::any_of(codes, [&](DescriptorCode code) { return descriptors.HasDescriptor(code); });
}

bool IsHdmvLpcm(const TSTablePMTDescriptors& descriptors) {
  return HasAny(descriptors, {kRegistrationHDMVLPCM, kRegistrationHDPR});
}

ESType TypeOfStreamType(uint8_t stream_type) {
  const auto* row = std::ranges::find(kTypeByStreamType, stream_type, &std::pair<uint8_t, ESType>::first);
  return row != std::end(kTypeByStreamType) ? row->second : ESType::kNone;
}

/// These have a usual codec, which a descriptor other than the language may overrule.
bool HasUsualCodec(uint8_t stream_type) {
  return stream_type == StreamType::kMpeg4Video || stream_type == StreamType::kMpeg4Audio ||
         stream_type == StreamType::kVc1;
}

}  // namespace

bool IsKnownStream(uint8_t stream_type, const TSTablePMTDescriptors& descriptors) {
  if (TypeOfStreamType(stream_type) != ESType::kNone || HasUsualCodec(stream_type)) return true;
  if (StreamType::IsSyncLayer(stream_type) || stream_type == StreamType::kSpliceInfo) return true;
  if (stream_type == StreamType::kPrivateSections) return descriptors.HasDescriptor(kApplicationSignalling);
  if (stream_type == StreamType::kHdmvLpcm) return IsHdmvLpcm(descriptors);
  if (stream_type != StreamType::kPrivatePes && stream_type < kFirstUnassignedType) return false;
  return HasAny(descriptors,
                {kRegistrationAC3, kRegistrationEAC3, kRegistrationBSSD, kRegistrationCUEI, kRegistrationHEVC,
                 kLanguage, kMPEG4Audio, kVBITeletext, kTeletext, kSubtitling, kAC3, kEnhancedAC3});
}

ESType RequestedTypeOf(uint8_t stream_type, const TSTablePMTDescriptors& descriptors) {
  if (stream_type == StreamType::kHdmvLpcm) return IsHdmvLpcm(descriptors) ? ESType::kLpcmHdmv : ESType::kAnyVideo;
  if (stream_type == StreamType::kSpliceInfo) {
    const bool audio = HasAny(descriptors, {kRegistrationHDMV, kRegistrationDTS, kLanguage});
    return audio ? ESType::kDtsHd : ESType::kSpliceInfo;
  }
  if (const ESType type = TypeOfStreamType(stream_type); type != ESType::kNone) return type;
  for (const auto& [code, type] : kTypeByDescriptor) {
    if (descriptors.HasDescriptor(code)) return type;
  }
  // A private stream of which only the language is told is most likely AC-3.
  return descriptors.HasDescriptor(kLanguage) && !HasUsualCodec(stream_type) ? ESType::kAc3 : ESType::kNone;
}

uint8_t StreamTypeOfContent(const SPL_MPEG4::MPEG4DescriptorES& stream) {
  const uint8_t type = stream.decConfigDescr.streamType;
  if (type == SPL_MPEG4::kVisualStream) return StreamType::kH264;
  return type == SPL_MPEG4::kAudioStream ? StreamType::kAacAdts : StreamType::kNone;
}

}  // namespace SPL_TS
