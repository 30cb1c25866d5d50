#include "spl/aac/specific_configs.h"

namespace SPL_AAC {
namespace {

// `field(member, width)` reads or writes.
void SyntaxBeforeChannels(auto& config, auto field) {
  field(config.frameLengthFlag, 1);
  field(config.dependsOnCoreCoder, 1);
  if (config.dependsOnCoreCoder) field(config.coreCoderDelay, 14);
  field(config.extensionFlag, 1);
}

void SyntaxBehindChannels(auto& config, uint8_t type, auto field) {
  if (type == kAacScalable || type == kErAacScalable) field(config.layerNr, 3);
  if (!config.extensionFlag) return;
  if (type == kErBsac) {
    field(config.numOfSubFrame, 5);
    field(config.layer_length, 11);
  }
  if (type == kErAacLc || type == kErAacLtp || type == kErAacScalable || type == kErAacLd) {
    field(config.aacSectionDataResilienceFlag, 1);
    field(config.aacScalefactorDataResilienceFlag, 1);
    field(config.aacSpectralDataResilienceFlag, 1);
  }
  field(config.extensionFlag3, 1);
}

}  // namespace

bool AACGASpecificConfig::Read(SPL::BitstreamReader& bits, uint8_t& channel_count, uint8_t object_type) {
  Reset();
  program_config.reset();
  const auto read = [&](auto& value, int width) { bits.Read(value, width); };
  SyntaxBeforeChannels(*this, read);
  if (channel_count == 0) {
    if (!ReadProgramConfigElement(bits)) return false;
    channel_count = program_config->GetChannelCount();
  }
  SyntaxBehindChannels(*this, object_type, read);
  return SetValid(!bits.HasError());
}

void AACGASpecificConfig::Write(SPL::BitstreamWriter& bits, uint32_t channel_configuration, uint8_t object_type) const {
  const auto write = [&](uint32_t value, int width) { bits.PutBits(value, width); };
  SyntaxBeforeChannels(*this, write);
  if (channel_configuration == 0) WriteProgramConfigElement(bits);
  SyntaxBehindChannels(*this, object_type, write);
}

bool AACGASpecificConfig::ReadProgramConfigElement(SPL::BitstreamReader& bits) {
  if (!program_config.emplace().Read(bits)) program_config.reset();
  return program_config.has_value();
}

void AACGASpecificConfig::WriteProgramConfigElement(SPL::BitstreamWriter& bits) const {
  program_config.value_or(ProgramConfigElement{}).Write(bits);
}

uint8_t AACGASpecificConfig::GetProgramConfigChannels(SPL::BitstreamReader& bits) {
  ProgramConfigElement element;
  return element.Read(bits) ? element.GetChannelCount() : 0;
}

bool AACTTSSpecificConfig::Read(SPL::BitstreamReader& bits) {
  Reset();
  language_code = bits.ReadBits(18);
  for (uint8_t& flag : flags) flag = bits.ReadBit();
  return !bits.HasError();
}

bool AACStructuredAudioSpecificConfig::Read(SPL::BitstreamReader& bits) {
  do {
    bits.SkipBits(3);
  } while (bits.ReadBit());
  return SetValid();
}

}  // namespace SPL_AAC
