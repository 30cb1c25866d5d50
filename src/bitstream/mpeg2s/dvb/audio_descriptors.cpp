/*
 * Lays out the audio descriptors of DVB, mostly as a byte or two of flags followed by the optional
 * fields they announce. One Syntax method serves the different kinds of pass, so the order of its
 * calls is the order on the wire. A flag must be handled before the field that depends on it,
 * since a reading pass has only just filled it in. Bytes left at the end go to a trailing list
 * where the descriptor has one.
 */
#include "bitstream/mpeg2s/dvb/audio_descriptors.h"

namespace bitstream {

// The flags are taken as given, not derived from the values: a `bsid` passed with `bsid_flag` 0 is
// stored but not coded.
Ac3Descriptor::Ac3Descriptor(uint8_t length, uint8_t AC3_type_flag, uint8_t bsid_flag, uint8_t mainid_flag,
                             uint8_t asvc_flag, uint8_t AC3_type, uint8_t bsid, uint8_t mainid, uint8_t asvc,
                             std::vector<uint8_t> additional_info)
    : DescriptorOf(length),
      AC3_type_flag(AC3_type_flag),
      bsid_flag(bsid_flag),
      mainid_flag(mainid_flag),
      asvc_flag(asvc_flag),
      AC3_type(AC3_type),
      bsid(bsid),
      mainid(mainid),
      asvc(asvc),
      additional_info(std::move(additional_info)) {}

void Ac3Descriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(AC3_type_flag));
  s.Bits(1, FIELD(bsid_flag));
  s.Bits(1, FIELD(mainid_flag));
  s.Bits(1, FIELD(asvc_flag));
  s.Reserved(4, 0);
  if (AC3_type_flag) s.Bits(8, FIELD(AC3_type));
  if (bsid_flag) s.Bits(8, FIELD(bsid));
  if (mainid_flag) s.Bits(8, FIELD(mainid));
  if (asvc_flag) s.Bits(8, FIELD(asvc));
  s.Rest(FIELD(additional_info));
}

// Leaves the other flags at 0, so only the flag byte and, if flagged, the component type are
// coded.
EnhancedAc3Descriptor::EnhancedAc3Descriptor(uint8_t length, uint8_t component_type_flag, uint8_t component_type)
    : DescriptorOf(length), component_type_flag(component_type_flag), component_type(component_type) {}

// Eight flags fill the first byte. `mixinfoexists` is the one with no field of its own here; the
// other seven each add a byte. With only component_type_flag and substream2_flag set, the fields
// take 3 bytes before the additional info.
void EnhancedAc3Descriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(component_type_flag));
  s.Bits(1, FIELD(bsid_flag));
  s.Bits(1, FIELD(mainid_flag));
  s.Bits(1, FIELD(asvc_flag));
  s.Bits(1, FIELD(mixinfoexists));
  s.Bits(1, FIELD(substream1_flag));
  s.Bits(1, FIELD(substream2_flag));
  s.Bits(1, FIELD(substream3_flag));
  if (component_type_flag) s.Bits(8, FIELD(component_type));
  if (bsid_flag) s.Bits(8, FIELD(bsid));
  if (mainid_flag) s.Bits(8, FIELD(mainid));
  if (asvc_flag) s.Bits(8, FIELD(asvc));
  if (substream1_flag) s.Bits(8, FIELD(substream1));
  if (substream2_flag) s.Bits(8, FIELD(substream2));
  if (substream3_flag) s.Bits(8, FIELD(substream3));
  s.Rest(FIELD(additional_info_byte));
}

// A length of 0 becomes 2, as Syntax would otherwise stop after `profile_and_level` and drop the
// AAC type. A length of 1 is kept and does just that.
AacDescriptor::AacDescriptor(uint8_t length, uint8_t profile_and_level, uint8_t AAC_type_flag, uint8_t SAOC_DE_flag,
                             uint8_t AAC_type, std::vector<uint8_t> additional_info_byte)
    : DescriptorOf(length ? length : 2),
      profile_and_level(profile_and_level),
      AAC_type_flag(AAC_type_flag),
      SAOC_DE_flag(SAOC_DE_flag),
      AAC_type(AAC_type),
      additional_info_byte(std::move(additional_info_byte)) {}

void AacDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(profile_and_level));
  // The short form is the profile byte alone. This tests the length field, not the members, so a
  // set AAC_type_flag has no effect while the length is 1.
  if (descriptor_length < 2) return;
  s.Bits(1, FIELD(AAC_type_flag));
  s.Bits(1, FIELD(SAOC_DE_flag));
  s.Reserved(6, 0);
  if (AAC_type_flag) {
    s.Bits(8, FIELD(AAC_type));
    // The ban on this value applies only where the type is coded.
    s.RequireNe(FIELD(AAC_type), FIELD(0xA0));
  }
  s.Rest(FIELD(additional_info_byte));
}

void Ac4Descriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(ac4_config_flag));
  s.Bits(1, FIELD(ac4_toc_flag));
  s.Reserved(6, 0);
  if (ac4_config_flag == 1) {
    s.Bits(1, FIELD(ac4_dialog_enhancement_enabled));
    s.Bits(2, FIELD(ac4_channel_mode));
    s.Reserved(5, 0);
  }
  // The length byte comes just before the data it counts, so at most 255 bytes fit; what follows
  // them is additional info.
  if (ac4_toc_flag == 1) s.CountedBytes(8, FIELD(ac4_toc_len), FIELD(ac4_dsi_byte));
  s.Rest(FIELD(additional_info_byte));
}

// `private_data_byte` starts empty and can be filled in afterwards.
SupplementaryAudioDescriptor::SupplementaryAudioDescriptor(uint8_t length, uint8_t mix_type,
                                                           uint8_t editorial_classification,
                                                           uint8_t language_code_present,
                                                           uint32_t ISO_639_language_code)
    : DescriptorOf(length),
      mix_type(mix_type),
      editorial_classification(editorial_classification),
      language_code_present(language_code_present),
      ISO_639_language_code(ISO_639_language_code) {}

void SupplementaryAudioDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(mix_type));
  s.Bits(5, FIELD(editorial_classification));
  s.Reserved(1, 0);
  s.Bits(1, FIELD(language_code_present));
  if (language_code_present) s.Bits(24, FIELD(ISO_639_language_code));
  s.Rest(FIELD(private_data_byte));
}

// The fixed part is 16 bits. The optional parts follow in the order of their flags: a language
// adds 3 bytes and a message_id 1, so an entry with both and nothing else takes 6.
void AudioPreselectionDescriptor::Preselection::Syntax(Pass& s) {
  s.Bits(5, FIELD(preselection_id));
  s.Bits(3, FIELD(audio_rendering_indication));
  s.Bits(1, FIELD(audio_description));
  s.Bits(1, FIELD(spoken_subtitles));
  s.Bits(1, FIELD(dialogue_enhancement));
  s.Bits(1, FIELD(interactivity_enabled));
  s.Bits(1, FIELD(language_code_present));
  s.Bits(1, FIELD(text_label_present));
  s.Bits(1, FIELD(multi_stream_info_present));
  s.Bits(1, FIELD(future_extension));
  if (language_code_present == 1) s.Bits(24, FIELD(ISO_639_language_code));
  if (text_label_present == 1) s.Bits(8, FIELD(message_id));
  // Measure and Write keep only the lists that the flags use.
  const bool shaping = s.measuring() || s.writing();
  if (multi_stream_info_present == 1) {
    // The count has 3 bits, so up to 7 tags. It is handled before the reserved bits, and the tags
    // start on the next byte.
    const Extent components = s.Count(3, FIELD(num_aux_components), component_tag);
    s.Reserved(5, 0);
    s.Bytes(FIELD(component_tag), components);
  } else if (shaping) {
    // Count and list are reset together so that they agree. Scalars such as `message_id` are left
    // alone when their flag is 0.
    num_aux_components = 0;
    component_tag.clear();
  }
  if (future_extension == 1) {
    s.Reserved(3);
    // A 5-bit length allows up to 31 bytes.
    s.CountedBytes(5, FIELD(future_extension_length), FIELD(future_extension_byte));
  } else if (shaping) {
    future_extension_length = 0;
    future_extension_byte.clear();
  }
}

void AudioPreselectionDescriptor::Syntax(Pass& s) {
  // Five bits, so up to 31 entries.
  const Extent count = s.Count(5, FIELD(num_preselections), preselections);
  s.Reserved(3, 0);
  // No callback is passed, so the entries are coded by Preselection::Syntax.
  s.List(FIELD(preselections), count, {.item = "preselection"});
}

}  // namespace bitstream
