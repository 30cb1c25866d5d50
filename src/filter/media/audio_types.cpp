// The media types of audio streams.
#include "filter/media/builders.h"
#include "filter/media/config_aac.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/aes3/stream_descriptor.h"
#include "spl/dts/stream_descriptor.h"
#include "spl/lpcm/stream_descriptor.h"

namespace DMX::media {
namespace {

using dshow::CMediaType;

// For formats without a fixed sample size: wBitsPerSample stays 0. The rate is stored in bytes, so
// 192000 bit/s becomes 24000.
WAVEFORMATEX CompressedWave(WORD tag, WORD channels, DWORD sample_rate, DWORD bit_rate, WORD block_size) {
  return {tag, channels, sample_rate, bit_rate / 8, block_size};
}

/// With the rates of the samples that the stream decodes to.
WAVEFORMATEX SampleWave(WORD tag, WORD channels, DWORD sample_rate, WORD bits) {
  // For 16-bit stereo at 48 kHz a frame has 32 bits, which gives 192000 bytes per second and a
  // block of 4 bytes. Dividing only after the multiplication keeps 20-bit stereo exact: 40 bits, 5
  // bytes.
  const DWORD frame_bits = bits * channels;
  return {tag, channels, sample_rate, frame_bits * sample_rate / 8, static_cast<WORD>(frame_bits / 8), bits};
}

/// `wave` is a WAVEFORMATEX or begins with one; its cbSize is filled in here.
template <class Wave>
CMediaType WaveType(REFGUID subtype, const Wave& wave, std::span<const uint8_t> extra = {}) {
  CMediaType type(MEDIATYPE_Audio, subtype);
  SetBlock(type, FORMAT_WaveFormatEx, wave, extra);
  // Has to follow SetBlock, which allocates the block and copies `wave` over its start. The size
  // counts everything behind the WAVEFORMATEX: 12 for an MPEGLAYER3WAVEFORMAT, 5 for a plain wave
  // with five extra bytes.
  reinterpret_cast<WAVEFORMATEX*>(type.pbFormat)->cbSize = static_cast<WORD>(type.cbFormat - sizeof(WAVEFORMATEX));
  return type;
}

// For a stream whose header has not been read: the pin can still offer the kind of audio, without
// a format block.
CMediaType BareType(REFGUID subtype = GUID_NULL) { return {MEDIATYPE_Audio, subtype}; }

WORD MpegHeadFlags(const SPL_AES::AESHdr& header) {
  return (header.private_bit ? ACM_MPEG_PRIVATEBIT : 0) | (header.copyright ? ACM_MPEG_COPYRIGHT : 0) |
         (header.original_home ? ACM_MPEG_ORIGINALHOME : 0) | (header.protection_bit ? ACM_MPEG_PROTECTIONBIT : 0) |
         (header.version == SPL_AES::Version::kMpeg1 ? ACM_MPEG_ID_MPEG1 : 0);
}

void BuildMpegAudio(IMediaTypeHandler& pin, const SPL_AES::AESStreamDescriptor& stream) {
  if (!stream.IsValid()) return pin.AddMediaType(BareType(MEDIASUBTYPE_MPEG1AudioPayload));
  const SPL_AES::AESHdr& header = stream.header;
  const bool layer3 = header.layer == SPL_AES::Layer::kIII;
  const WAVEFORMATEX wave = CompressedWave(layer3 ? WAVE_FORMAT_MPEGLAYER3 : WAVE_FORMAT_MPEG, header.GetChannelCount(),
                                           header.sample_rate, header.bit_rate, header.frame_length);
  if (layer3) {
    const MPEGLAYER3WAVEFORMAT format{
        .wfx = wave, .wID = MPEGLAYER3_ID_MPEG, .nBlockSize = wave.nBlockAlign, .nFramesPerBlock = 1};
    return pin.AddMediaType(WaveType(kSubtypeMp3, format));
  }
  // fwHeadMode has one bit for each mode, while the header numbers the modes from 0 to 3; the
  // shift converts them, so mode 3, a single channel, becomes 8.
  const MPEG1WAVEFORMAT format{
      .wfx = wave,
      .fwHeadLayer = static_cast<WORD>(header.layer == SPL_AES::Layer::kI ? ACM_MPEG_LAYER1 : ACM_MPEG_LAYER2),
      .dwHeadBitrate = header.bit_rate,
      .fwHeadMode = static_cast<WORD>(ACM_MPEG_STEREO << static_cast<int>(header.mode)),
      .fwHeadModeExt = header.mode_extension,
      .fwHeadFlags = MpegHeadFlags(header)};
  // The subtype is left open here, as AddAs fills it in for each type that it offers.
  const CMediaType type = WaveType(GUID_NULL, format);
  // The low sampling rates of ISO/IEC 13818-3 keep the frame syntax of ISO/IEC 11172-3, and the MPEG audio
  // decoders take them under its type: that is offered second.
  if (header.version == SPL_AES::Version::kMpeg2) {
    return AddAs(pin, type, {MEDIASUBTYPE_MPEG2_AUDIO, MEDIASUBTYPE_MPEG1AudioPayload});
  }
  AddAs(pin, type, {MEDIASUBTYPE_MPEG1AudioPayload});
}

// Offers each stream twice: first under the subtype of its transport, LATM or ADTS, and then as
// HE-AAC, where the payload type tells the decoder which framing to expect.
void BuildAac(IMediaTypeHandler& pin, const SPL_AAC::AACStreamDescriptor& stream) {
  constexpr WORD kAdtsPayload = 1;
  constexpr WORD kLoasPayload = 3;
  if (!stream.IsValid()) return pin.AddMediaType(BareType(kSubtypeHeAac));
  const auto wave = [&](WORD tag, WORD channels) {
    return CompressedWave(tag, channels, stream.header.sample_rate, stream.GetBitRate(), 1);
  };
  // The codec data follow the HEAACWAVEINFO directly, and WaveType counts them in cbSize.
  const auto add_he_aac = [&](WORD payload, WORD channels, std::span<const uint8_t> config) {
    pin.AddMediaType(WaveType(kSubtypeHeAac, HEAACWAVEINFO{wave(WAVE_FORMAT_MPEG_HEAAC, channels), payload}, config));
  };
  if (stream.is_latm) {
    // In a LATM stream the descriptor's data go in unchanged as codec data; the ADTS path below
    // has to derive a configuration first.
    pin.AddMediaType(WaveType(kSubtypeLatm, wave(kWaveFormatLatm, stream.header.channel_count), stream.GetData()));
    return add_he_aac(kLoasPayload, stream.header.channel_count, stream.GetData());
  }
  ConfigAAC config;
  // ParseAdts fails when the header gives 0 channels and no readable program_config_element
  // follows. The object type, rate and channel count then come from the header that the descriptor
  // already holds.
  if (!config.ParseAdts(stream.GetData())) config.FromHeader(stream.header);
  // The channel count is taken from `config` and not from the header, because a
  // program_config_element may have supplied it where the header says 0.
  pin.AddMediaType(WaveType(kSubtypeAdts, wave(WAVE_FORMAT_MPEG_ADTS_AAC, config.GetChannelCount())));
  add_he_aac(kAdtsPayload, config.GetChannelCount(), config.Write());
}

void BuildAc3(IMediaTypeHandler& pin, const SPL_AC3::AC3StreamDescriptor& stream) {
  constexpr uint8_t kExtraBytes[5] = {};
  // Any variant other than TrueHD and E-AC-3 is offered as plain AC-3.
  const GUID& subtype = stream.variant == SPL_AC3::Variant::kTrueHd ? kSubtypeTrueHd
                        : stream.variant == SPL_AC3::Variant::kEac3 ? kSubtypeEac3
                                                                    : MEDIASUBTYPE_DOLBY_AC3;
  const SPL_AC3::AC3Hdr& header = stream.header;
  const WAVEFORMATEX wave =
      CompressedWave(WAVE_FORMAT_DVM, header.channel_count, header.sample_rate, header.bit_rate, header.frame_size);
  // The wave is computed in either case but used only for a valid stream. The zero bytes after it
  // make cbSize 5.
  pin.AddMediaType(stream.IsValid() ? WaveType(subtype, wave, kExtraBytes) : BareType(subtype));
}

void BuildDts(IMediaTypeHandler& pin, const SPL_DTS::DTSStreamDescriptor& stream) {
  const SPL_DTS::DTSHdr& header = stream.header;
  const auto wave = SampleWave(WAVE_FORMAT_DTS2, header.channel_count, header.sample_rate, header.bits_per_sample);
  const CMediaType type = stream.IsValid() ? WaveType(GUID_NULL, wave) : BareType();
  // An HD stream is offered under its own subtype first and under the DTS2 one second, with the
  // same format; other streams get the one standard subtype.
  stream.is_hd ? AddAs(pin, type, {kSubtypeDtsHd, kSubtypeDts2}) : AddAs(pin, type, {MEDIASUBTYPE_DTS});
}

void BuildAes3(IMediaTypeHandler& pin, const SPL_AES3::AES3StreamDescriptor& stream) {
  const SPL_AES3::AES3Hdr& header = stream.header;
  // The sample rate is a constant of the format here, while channels and sample size come from the
  // header.
  const auto wave =
      SampleWave(WAVE_FORMAT_UNKNOWN, header.channel_count, SPL_AES3::kSampleRate, header.bits_per_sample);
  pin.AddMediaType(stream.IsValid() ? WaveType(kSubtypeSmpte302m, wave) : BareType(kSubtypeSmpte302m));
}

// The descriptor has a header for each of two layouts, of different types, hence the generic
// lambda. The DVD header is preferred; if neither is valid, the other branch yields a bare type,
// which is still offered.
void BuildLpcm(IMediaTypeHandler& pin, const SPL_LPCM::LPCMStreamDescriptor& stream) {
  const auto type_of = [&](const auto& header) {
    const auto wave = SampleWave(WAVE_FORMAT_UNKNOWN, header.channel_count, header.sample_rate, header.bits_per_sample);
    return header.IsValid() ? WaveType(GUID_NULL, wave) : BareType();
  };
  AddAs(pin, stream.dvd_header.IsValid() ? type_of(stream.dvd_header) : type_of(stream.hdmv_header),
        {MEDIASUBTYPE_DVD_LPCM_AUDIO});
}

}  // namespace

bool BuildAudioTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor& descriptor) {
  // The fold stops at the first builder whose descriptor class matches. The result tells only that
  // the family was recognised: it is true even for a descriptor that is not yet valid and got a
  // bare type.
  const auto first_of = [&](auto... builders) { return (BuildIf(builders, pin, descriptor) || ...); };
  return first_of(BuildMpegAudio, BuildAac, BuildAc3, BuildDts, BuildAes3, BuildLpcm);
}

}  // namespace DMX::media
