/*
 * Judges an elementary stream from its stream_type and PMT descriptors: whether it can be taken,
 * which codec to look for and which PES stream_id to expect. The answers rest on constant tables
 * and keep no state. `IsKnownStream` and `RequestedTypeOf` both ask the stream_type first, since
 * most codecs here have one of their own, and turn to descriptors when it does not settle the
 * matter. The result of `RequestedTypeOf` is what `StreamIdOfKind` expects as its second argument.
 * `StreamTypeOfContent` instead maps an MPEG-4 ES descriptor to a stream_type.
 */
#include "spl/ts/stream_classification.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

#include "spl/frame/stream_identifier.h"
#include "standards/mpeg2_ts.h"

namespace SPL_TS {
namespace {

namespace StreamType = standards::mpeg2_ts::StreamType;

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

/// Where an "HDMV" registration applies, Blu-ray's audio stream_types; its others mean what they mean elsewhere.
constexpr std::pair<uint8_t, ESType> kTypeByHdmvStreamType[] = {
    {StreamType::kHdmvLpcm, ESType::kLpcmHdmv},     {StreamType::kLosslessOrLpcm, ESType::kTrueHd},
    {StreamType::kHdmvEac3, ESType::kAc3},          {StreamType::kHdmvDtsHdMasterAudio, ESType::kDtsHd},
    {StreamType::kHdmvSecondaryEac3, ESType::kAc3}, {StreamType::kHdmvSecondaryDtsHd, ESType::kDtsHd},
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
    {kDTSHD, ESType::kDtsHd},
    {kDTSUHD, ESType::kDtsHd},
    {kDTS, ESType::kDts},
    {kRegistrationDTS, ESType::kDts},
    {kRegistrationHEVC, ESType::kHevc},
    {kRegistrationVC1, ESType::kVc1},
    {kMPEG4Audio, ESType::kAacAdts},
    {kApplicationSignalling, ESType::kAit},
    {kPrivateData, ESType::kPrivateData},
    {kAAC, ESType::kAacAdts},
};

bool HasAny(const TSTablePMTDescriptors& descriptors, std::initializer_list<DescriptorCode> codes) {
  return std::ranges::any_of(codes, [&](DescriptorCode code) { return descriptors.HasDescriptor(code); });
}

/// Any "HDMV" registration, also one that does not repeat the stream_type, makes stream_type 0x80 LPCM.
bool IsHdmvLpcm(const TSTablePMTDescriptors& descriptors) {
  return HasAny(descriptors, {kRegistrationHDMV, kRegistrationHDMVLPCM, kRegistrationHDPR});
}

// `kNone` stands for a missing row, which callers take as leave to try the next source.
ESType Lookup(std::span<const std::pair<uint8_t, ESType>> table, uint8_t stream_type) {
  const auto row = std::ranges::find(table, stream_type, &std::pair<uint8_t, ESType>::first);
  return row != table.end() ? row->second : ESType::kNone;
}

ESType TypeOfStreamType(uint8_t stream_type, const TSTablePMTDescriptors& descriptors) {
  // The Blu-ray table must be asked first, because the two overlap: `kLosslessOrLpcm` is TrueHD
  // under "HDMV" and DVD LPCM otherwise. A type without a row there, such as H.264, falls through
  // to the general table.
  if (descriptors.HasDescriptor(kRegistrationHDMV)) {
    if (const ESType type = Lookup(kTypeByHdmvStreamType, stream_type); type != ESType::kNone) return type;
  }
  return Lookup(kTypeByStreamType, stream_type);
}

/// Those of a private stream's descriptors that name its codec.
bool NamesCodec(const TSTablePMTDescriptors& descriptors) {
  // Language, teletext and subtitling are left out, as they name no audio or video codec;
  // `IsKnownStream` accepts them separately, and only for private streams.
  return HasAny(descriptors, {kRegistrationAC3, kRegistrationEAC3, kRegistrationDTS, kRegistrationBSSD,
                              kRegistrationHEVC, kMPEG4Audio, kAAC, kAC3, kEnhancedAC3, kDTS, kDTSHD, kDTSUHD});
}

/// These have a usual codec, which a descriptor other than the language may overrule.
bool HasUsualCodec(uint8_t stream_type) {
  // None of the three has a row in `kTypeByStreamType`. That is what lets `RequestedTypeOf` go on
  // to their descriptors, where a row would have ended the search.
  return stream_type == StreamType::kMpeg4Video || stream_type == StreamType::kMpeg4Audio ||
         stream_type == StreamType::kVc1;
}

/// Blu-ray sends these with a stream_id_extension under extended_stream_id (ISO/IEC 13818-1, 2.4.3.7).
constexpr uint8_t kExtendedStreamTypes[] = {StreamType::kLosslessOrLpcm, StreamType::kHdmvEac3,
                                            StreamType::kDtsHdHighResolution, StreamType::kHdmvDtsHdMasterAudio};

}  // namespace

bool IsKnownStream(uint8_t stream_type, const TSTablePMTDescriptors& descriptors) {
  if (TypeOfStreamType(stream_type, descriptors) != ESType::kNone || HasUsualCodec(stream_type)) return true;
  if (StreamType::IsSyncLayer(stream_type) || stream_type == StreamType::kSpliceInfo) return true;
  // Private sections are taken for application signalling alone; other descriptors do not help
  // them.
  if (stream_type == StreamType::kPrivateSections) return descriptors.HasDescriptor(kApplicationSignalling);
  if (stream_type == StreamType::kHdmvLpcm) return IsHdmvLpcm(descriptors);
  // Outside Blu-ray this one is assigned to nothing, so it is taken by what it is said to carry.
  if (stream_type == StreamType::kHdmvEac3) return NamesCodec(descriptors);
  // Types that reach this line have no codec of their own. Below 0x88 only private PES goes on to
  // the descriptors; the rest are refused whatever they carry.
  if (stream_type != StreamType::kPrivatePes && stream_type < kFirstUnassignedType) return false;
  // A language alone is enough here, and `RequestedTypeOf` then asks for AC-3.
  return NamesCodec(descriptors) ||
         HasAny(descriptors, {kRegistrationCUEI, kLanguage, kVBITeletext, kTeletext, kSubtitling});
}

ESType RequestedTypeOf(uint8_t stream_type, const TSTablePMTDescriptors& descriptors) {
  // Decided before the tables, because `IsHdmvLpcm` also accepts registrations that
  // `TypeOfStreamType` does not look at. Without any of them, the type is looked for as video of
  // any kind.
  if (stream_type == StreamType::kHdmvLpcm) return IsHdmvLpcm(descriptors) ? ESType::kLpcmHdmv : ESType::kAnyVideo;
  if (const ESType type = TypeOfStreamType(stream_type, descriptors); type != ESType::kNone) return type;
  // SCTE 35 and Blu-ray's DTS-HD Master Audio share the value 0x86. Under "HDMV" the lookup above
  // has already answered DTS-HD; elsewhere a DTS or language descriptor marks the stream as audio,
  // and without one it is splice information.
  if (stream_type == StreamType::kSpliceInfo) {
    const bool audio = HasAny(descriptors, {kRegistrationDTS, kDTS, kDTSHD, kDTSUHD, kLanguage});
    return audio ? ESType::kDtsHd : ESType::kSpliceInfo;
  }
  // Row order settles streams with several descriptors: with both `kDTSHD` and `kDTS` the result
  // is DTS-HD, as its row comes first. MPEG-4 audio with only a language matches no row and ends
  // as `kNone`, while a private stream with the same descriptor becomes AC-3.
  for (const auto& [code, type] : kTypeByDescriptor) {
    if (descriptors.HasDescriptor(code)) return type;
  }
  // A private stream of which only the language is told is most likely AC-3.
  return descriptors.HasDescriptor(kLanguage) && !HasUsualCodec(stream_type) ? ESType::kAc3 : ESType::kNone;
}

bool IsUnconfirmable(uint8_t stream_type, const TSTablePMTDescriptors& descriptors) {
  if (stream_type == StreamType::kHdmvSecondaryDtsHd && descriptors.HasDescriptor(kRegistrationHDMV)) return true;
  // Both conditions are needed: a DTS-UHD descriptor may stand beside one that ranks higher, such
  // as teletext, and then DTS is not what is looked for.
  return RequestedTypeOf(stream_type, descriptors) == ESType::kDtsHd && descriptors.HasDescriptor(kDTSUHD);
}

uint8_t StreamIdOfKind(uint8_t stream_type, ESType requested) {
  using enum ESType;
  switch (requested) {
    case kNone:
      // Those of a usual codec that no descriptor overrules.
      if (stream_type == StreamType::kMpeg4Video) return kFirstVideoStreamId;
      // VC-1 also arrives here as `kNone` and gets 0, like any other type that is neither MPEG-4
      // video nor audio.
      return stream_type == StreamType::kMpeg4Audio ? kFirstAudioStreamId : 0;
    case kMpegVideo:
    case kMpeg4Video:
    case kH264:
    case kHevc:
    case kAnyVideo:
      return kFirstVideoStreamId;
    case kMpegAudio:
    case kAacAdts:
    case kAacLatm:
    case kAnyAudio:
      return kFirstAudioStreamId;
    case kAc3:
    case kDts:
    case kDtsHd:
    case kLpcmHdmv:
    case kLpcmDvd:
    case kTrueHd:
    case kTrueHdOrLpcm:
    case kAes3:
    case kDvbSubtitle:
    case kTeletext:
    case kPgs:
      // The codec alone does not decide: AC-3 requested for `kHdmvEac3` gives the extended id, but
      // for a private PES stream private_stream_1.
      return std::ranges::count(kExtendedStreamTypes, stream_type) != 0 ? kExtendedStreamId : kPrivateStream1Id;
    // Sections, splice information, private data and VC-1 end here.
    default:
      return 0;
  }
}

uint8_t StreamTypeOfContent(const SPL_MPEG4::MPEG4DescriptorES& stream) {
  const uint8_t type = stream.decConfigDescr.streamType;
  // Only the streamType is consulted, not the object type, so each visual stream counts as H.264
  // and each audio stream as AAC in ADTS.
  if (type == SPL_MPEG4::kVisualStream) return StreamType::kH264;
  return type == SPL_MPEG4::kAudioStream ? StreamType::kAacAdts : StreamType::kNone;
}

}  // namespace SPL_TS
