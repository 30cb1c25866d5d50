#include "bitstream/mpeg2s/descriptors/mpeg4_media_descriptors.h"

namespace bitstream {

void Mpeg4VideoDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(MPEG_4_visual_profile_and_level)); }

void Mpeg4AudioDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(MPEG_4_audio_profile_and_level)); }

void TextConfig::Syntax(Pass& s) {
  s.Bits(8, FIELD(textFormat));
  s.CountedBytes(16, FIELD(textConfigLength), FIELD(formatSpecificTextConfig));
}

void Mpeg4TextDescriptor::Syntax(Pass& s) { s.Nested(textConfig); }

void Mpeg4AudioExtensionDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(ASC_flag));
  s.Reserved(3);
  s.CountedBytes(4, FIELD(num_of_loops), FIELD(audioProfileLevelIndication));
  if (ASC_flag == 1) s.CountedBytes(8, FIELD(ASC_size), FIELD(audioSpecificConfig));
}

void Mpeg2AacAudioDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(MPEG2_AAC_profile));
  s.Bits(8, FIELD(MPEG2_AAC_channel_configuration));
  s.Bits(8, FIELD(MPEG2_AAC_additional_information));
}

}  // namespace bitstream
