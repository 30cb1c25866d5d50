/*
 * Codes the AAC AudioSpecificConfig field by field, with the same functions serving read, size and
 * write passes, and derives sampling rates and channel counts from the result.
 * `audio_specific_config_OP` drives it: object type, frequency and channels come first, then the
 * part that the core type calls for, then the sync extensions. The record is the target of a read
 * and the source of the other passes, so what a read meets, such as the order of the sync values
 * or a flag that was absent, is kept there for a write to replay.
 */
#include "bitstream/aac/audio_specific_config.h"

namespace bitstream {
namespace {

using Config = audio_specific_config;

constexpr unsigned kObjectTypeBits = 5;
constexpr unsigned kSyncBits = 11;
constexpr uint32_t kSbrSync = 0x2B7;
constexpr uint32_t kPsSync = 0x548;

// Ties a sync value and an object type to the record member that both lead to. One table thus
// serves the sync extensions, the configurations that have such a type as their core, and the
// reset of the presence flags.
struct SpatialKind {
  uint32_t sync;
  uint32_t object_type;
  Config::SpatialExtension Config::*fields;
};

/// In the order of their sync extensions.
constexpr SpatialKind kSpatialKinds[] = {
    {0x76A, kAacMpegSurround, &Config::mps},
    {0x7CB, kAacSaoc, &Config::saoc},
    {0x7CC, kAacLdMpegSurround, &Config::ldmps},
    {0x7CD, kAacSaocDe, &Config::saocDe},
};

bool IsSbrOrPs(uint32_t type) { return type == kAacSbr || type == kAacPs; }

// SBR is cut out of the first range because its number lies inside it, although it only extends a
// core and has no GASpecificConfig.
bool IsGeneralAudio(uint32_t type) {
  return (InRange(type, kAacMain, kAacTwinVq) && type != kAacSbr) || type == kAacErLc ||
         InRange(type, kAacErLtp, kAacErLd);
}

/// The types with a specific configuration other than the GASpecificConfig.
bool HasOtherConfig(uint32_t type) {
  return type == kAacCelp || type == kAacHvxc || InRange(type, kAacTtsi, kAacAlgorithmicSynthesis) ||
         InRange(type, kAacErCelp, kAacSsc) || type == kAacMpegSurround || InRange(type, kAacLayer1, kAacAudioSync);
}

bool IsErrorResilient(uint32_t type) {
  return type == kAacErLc || InRange(type, kAacErLtp, kAacErParametric) || type == kAacErEld;
}

// Types up to 30 take 5 bits; larger ones take the escape 31 and then 6 bits holding the type less
// 32. Type 34 is coded as 31 and 2, and a read gives 32 + 2 = 34. For a small type the subtraction
// wraps around, which does no harm as the result is used only behind the escape.
void ObjectType(CodecPass& s, uint32_t& type) {
  constexpr uint32_t kEscape = 31;
  uint32_t audioObjectType = std::min(type, kEscape);
  uint32_t audioObjectTypeExt = type - (kEscape + 1);
  s.Bits(kObjectTypeBits, FIELD(audioObjectType));
  if (audioObjectType == kEscape) s.Bits(6, FIELD(audioObjectTypeExt));
  if (s.checking()) type = audioObjectType == kEscape ? kEscape + 1 + audioObjectTypeExt : audioObjectType;
}

void Frequency(CodecPass& s, uint8_t& samplingFrequencyIndex, uint32_t& samplingFrequency) {
  s.Bits(4, FIELD(samplingFrequencyIndex));
  if (samplingFrequencyIndex == kAacExplicitFrequency) s.Bits(24, FIELD(samplingFrequency));
}

// The field has three states but the stream has one bit, so a local copy is coded: 1 gives 1,
// while 0 and `kNotSignalled` both give 0. Callers that must tell those two apart decide
// beforehand whether the flag is coded at all.
void PresentFlag(CodecPass& s, const char* name, int32_t& flag) {
  uint8_t bit = flag == 1;
  s.Bits(1, name, bit);
  if (s.checking()) flag = bit;
}

/// Walks the sync extension values. One that was met before its turn waits for it.
class SyncValues {
 public:
  SyncValues(CodecPass& s, Config& config, bool strict) : s_(s), list_(config.syncExtensionType), strict_(strict) {}

  /// Whether the extension `value` comes now. A read takes no new value unless `bits` bits are left.
  bool Take(uint32_t value, unsigned bits = kSyncBits) {
    // Each call takes at most one new value, and none while another waits. `SyncExtensions` and
    // `SbrExtension` make at most six calls, so the last of the seven list entries stays
    // `kEndOfList` and `MoreListed` has an end to find.
    if (!waiting_ && (s_.reading() ? Ahead(value, bits) : MoreListed())) {
      s_.Bits(kSyncBits, "syncExtensionType", list_[count_]);
      ++count_;
      waiting_ = true;
    }
    // In a strict read that begins with 0x76A, the call for `kSbrSync` reads that value and
    // returns false; the later call for 0x76A finds it waiting and returns true. A value that no
    // later call asks for waits to the end, and nothing behind it is read.
    if (!s_.ok() || !waiting_ || list_[count_ - 1] != value) return false;
    waiting_ = false;
    return true;
  }

  bool MoreListed() const { return list_[count_] != Config::kEndOfList; }

 private:
  bool Ahead(uint32_t value, unsigned bits) const {
    // A strict read takes whatever 11 bits come next. Otherwise they are only peeked at, so that
    // bits belonging to the caller's next field stay unread.
    return s_.ok() && BitsLeft(s_.context()) >= bits && (strict_ || s_.Peek(kSyncBits) == value);
  }

  CodecPass& s_;
  std::span<uint32_t> list_;
  const bool strict_;
  size_t count_ = 0;
  bool waiting_ = false;  ///< The value met last has not been taken.
};

/// Backward-compatible signalling (1.6.5.2).
void SbrExtension(CodecPass& s, Config* h, SyncValues& sync) {
  // Other passes must code the type even when it is 0 if a further sync value is listed, since
  // that value stands behind it in the stream.
  const bool has_type =
      s.reading() ? BitsLeft(s.context()) >= kObjectTypeBits : h->extensionAudioObjectType != 0 || sync.MoreListed();
  if (!has_type) return;
  ObjectType(s, h->extensionAudioObjectType);
  if (h->extensionAudioObjectType != kAacSbr && h->extensionAudioObjectType != kAacErBsac) return;
  PresentFlag(s, FIELD(h->sbrPresentFlag));
  if (h->sbrPresentFlag == 1) Frequency(s, h->extensionSamplingFrequencyIndex, h->extensionSamplingFrequency);
  if (h->extensionAudioObjectType == kAacErBsac) {
    // The PS sync is asked for with 12 bits, 11 for the value and one for the flag behind it. With
    // fewer left, a read leaves `psPresentFlag` as it was.
    s.Bits(4, FIELD(h->extensionChannelConfiguration));
  } else if (sync.Take(kPsSync, kSyncBits + 1)) {
    PresentFlag(s, FIELD(h->psPresentFlag));
  }
}

void SpatialExtension(CodecPass& s, Config::SpatialExtension& extension) {
  constexpr uint8_t kLengthEscape = 255;
  // A sync value may be the last thing in the data. The read then leaves `kNotSignalled`, and a
  // write seeing that ends at the same place instead of adding a 0 flag.
  if (s.reading() ? BitsLeft(s.context()) == 0 : extension.presentFlag == Config::kNotSignalled) return;
  PresentFlag(s, FIELD(extension.presentFlag));
  if (extension.presentFlag != 1) return;
  extension.payloadEmbedding = 1;
  s.Bits(8, FIELD(extension.configLength));
  if (extension.configLength == kLengthEscape) s.Bits(16, FIELD(extension.configLengthExt));
  s.Fail(kNotImplemented);
}

void SyncExtensions(CodecPass& s, Config* h, bool strict) {
  SyncValues sync(s, *h, strict);
  // `Take` stands first in the condition, so the value is consumed even where explicit signalling
  // makes the SBR body be passed over.
  if (sync.Take(kSbrSync) && !h->explicit_object_type) SbrExtension(s, h, sync);
  for (const SpatialKind& kind : kSpatialKinds) {
    if (sync.Take(kind.sync)) SpatialExtension(s, h->*kind.fields);
  }
}

/// Hierarchical signalling: the extension's object type stands first and the core's follows.
void ExplicitExtension(CodecPass& s, Config* h, uint32_t first_type) {
  h->explicit_object_type = first_type;
  h->extensionAudioObjectType = kAacSbr;
  h->sbrPresentFlag = 1;
  if (first_type == kAacPs) h->psPresentFlag = 1;
  Frequency(s, h->extensionSamplingFrequencyIndex, h->extensionSamplingFrequency);
  ObjectType(s, h->audioObjectType);
  if (h->audioObjectType == kAacErBsac) s.Bits(4, FIELD(h->extensionChannelConfiguration));
}

/// Codes the bits that stand before an unsupported configuration, and refuses it.
void OtherConfig(CodecPass& s, Config* h) {
  if (h->audioObjectType == kAacAls) s.Bits(5, FIELD(h->fillBits));
  for (const SpatialKind& kind : kSpatialKinds) {
    if (kind.object_type != h->audioObjectType) continue;
    Config::SpatialExtension& extension = h->*kind.fields;
    if (kind.object_type != kAacMpegSurround) extension.presentFlag = 1;
    s.Bits(1, FIELD(extension.payloadEmbedding));
  }
  s.Fail(kNotImplemented);
}

uint32_t Either(uint32_t preferred, uint32_t fallback) { return preferred ? preferred : fallback; }

/// The 4-bit code for which `meaning` gives `value`.
uint8_t FindCode(uint32_t value, uint8_t otherwise, auto meaning) {
  for (uint8_t code = 0; code < 16 && value != 0; ++code) {
    if (meaning(code) == value) return code;
  }
  return otherwise;
}

}  // namespace

void ga_specific_config_OP(CodecPass& s, ga_specific_config* h, uint8_t channelConfiguration,
                           uint32_t audioObjectType) {
  s.Bits(1, FIELD(h->frameLengthFlag));
  s.Bits(1, FIELD(h->dependsOnCoreCoder));
  if (h->dependsOnCoreCoder) s.Bits(14, FIELD(h->coreCoderDelay));
  s.Bits(1, FIELD(h->extensionFlag));
  // The program config is embedded in the middle, before `layerNr`, because channel configuration
  // 0 says nothing about the channels by itself.
  if (channelConfiguration == 0) program_config_element_OP(s, &h->pce);
  if (audioObjectType == kAacScalable || audioObjectType == kAacErScalable) s.Bits(3, FIELD(h->layerNr));
  if (!h->extensionFlag) return;
  if (audioObjectType == kAacErBsac) {
    s.Bits(5, FIELD(h->numOfSubFrame));
    s.Bits(11, FIELD(h->layer_length));
  }
  if (audioObjectType == kAacErLc || audioObjectType == kAacErLtp || audioObjectType == kAacErScalable ||
      audioObjectType == kAacErLd) {
    s.Bits(1, FIELD(h->aacSectionDataResilienceFlag));
    s.Bits(1, FIELD(h->aacScalefactorDataResilienceFlag));
    s.Bits(1, FIELD(h->aacSpectralDataResilienceFlag));
  }
  s.Bits(1, FIELD(h->extensionFlag3));
}

void audio_specific_config_OP(CodecPass& s, audio_specific_config* h, bool byte_align, bool strict) {
  constexpr uint8_t kFirstProtectedEpConfig = 2;
  // A write must put the extension's type first when signalling was explicit, and
  // `ExplicitExtension` then codes the core's type. In a read of a cleared record both are 0 and
  // the coded value replaces this one.
  uint32_t first_type = Either(h->explicit_object_type, h->audioObjectType);
  ObjectType(s, first_type);
  Frequency(s, h->samplingFrequencyIndex, h->samplingFrequency);
  s.Bits(4, FIELD(h->channelConfiguration));
  // This has to come before `ExplicitExtension`, which sets the flags to 1 and replaces the core
  // type. A cleared record holds 0 in the flags, which would mean that absence was signalled.
  if (s.reading()) {
    h->audioObjectType = first_type;
    h->sbrPresentFlag = h->psPresentFlag = Config::kNotSignalled;
    for (const SpatialKind& kind : kSpatialKinds) (h->*kind.fields).presentFlag = Config::kNotSignalled;
  }
  if (IsSbrOrPs(first_type)) ExplicitExtension(s, h, first_type);

  if (IsGeneralAudio(h->audioObjectType)) ga_specific_config_OP(s, h, h->channelConfiguration, h->audioObjectType);
  if (HasOtherConfig(h->audioObjectType)) OtherConfig(s, h);
  if (IsErrorResilient(h->audioObjectType)) {
    s.Bits(2, FIELD(h->epConfig));
    // Values 0 and 1 go on; 2 and 3 end the pass.
    s.Ensure(h->epConfig < kFirstProtectedEpConfig, kNotImplemented);
  }
  // A read finds the extensions by how many bits are left, so this must follow the whole core
  // configuration.
  SyncExtensions(s, h, strict);
  if (byte_align) s.Align(0);
  if (s.checking()) s.Ensure(audio_specific_config_derive(h));
}

Result audio_specific_config_read(BitstreamContext& context, audio_specific_config* config) {
  *config = {};
  return audio_specific_config_OP_READ(context, config, true, true);
}

Result audio_specific_config_size(BitstreamContext& context, audio_specific_config* config) {
  return audio_specific_config_OP_SIZE(context, config, true, true);
}

Result audio_specific_config_write(BitstreamContext& context, audio_specific_config* config) {
  return audio_specific_config_OP_WRITE(context, config, true, true);
}

// Works out the core's values first and then those of the output, which start from the core's and
// change only where an extension says so. It reads nothing but the record, so it can be called
// again after fields are edited.
bool audio_specific_config_derive(audio_specific_config* config) {
  Config& c = *config;
  uint32_t rate = Either(c.samplingFrequency, aac_sampling_rate(c.samplingFrequencyIndex));
  uint32_t channels = aac_channel_count(c.channelConfiguration);
  if (c.channelConfiguration == 0 && IsGeneralAudio(c.audioObjectType)) {
    // The program config's own rate is preferred here, and the one from the header fields stands
    // in when it gives 0.
    rate = Either(aac_sampling_rate(c.pce.sampling_frequency_index), rate);
    channels = c.pce.channel_count;
  }
  c.core_sampling_rate = rate;
  c.core_channel_count = channels;

  if (IsSbrOrPs(c.audioObjectType) || c.audioObjectType == kAacErBsac || IsSbrOrPs(c.explicit_object_type) ||
      c.extensionAudioObjectType == kAacSbr || c.extensionAudioObjectType == kAacErBsac) {
    if (c.sbrPresentFlag == 1) {
      // The explicit extension rate comes first, then its index, then the core's rate. A 24000 Hz
      // core with an extension index for 48000 Hz keeps 24000 in `core_sampling_rate` and gives
      // 48000 in `sampling_rate`.
      rate = Either(c.extensionSamplingFrequency, Either(aac_sampling_rate(c.extensionSamplingFrequencyIndex), rate));
    }
    channels = Either(aac_channel_count(c.extensionChannelConfiguration), channels);
    // PS makes stereo from a mono core, so 1 becomes 2, while a larger count is kept.
    if (c.psPresentFlag == 1) channels = std::max(channels, 2U);
  }
  c.sampling_rate = rate;
  c.channel_count = channels;
  c.valid = rate != 0 && channels != 0;
  return c.valid;
}

audio_specific_config* audio_specific_config_init(audio_specific_config* config, uint32_t sampling_rate,
                                                  uint32_t channel_count) {
  *config = {};
  config->audioObjectType = kAacLc;
  config->channelConfiguration = FindCode(channel_count, 0, aac_channel_count);
  // A rate without an index, such as 44000, gets `kAacExplicitFrequency` and is stored in full in
  // `samplingFrequency`.
  config->samplingFrequencyIndex =
      FindCode(sampling_rate, kAacExplicitFrequency, [](uint32_t index) { return aac_sampling_rate(index); });
  if (config->samplingFrequencyIndex == kAacExplicitFrequency) config->samplingFrequency = sampling_rate;
  return config;
}

Result GetAudioObjectType(BitstreamContext& context, uint32_t* audioObjectType) {
  CodecPass s(context, CodecPass::Mode::kRead, kAacSyntax);
  ObjectType(s, *audioObjectType);
  return s.result();
}

}  // namespace bitstream
