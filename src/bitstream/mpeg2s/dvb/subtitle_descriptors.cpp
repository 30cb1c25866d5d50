/*
 * Carries the teletext, VBI data and subtitle descriptors through one syntax each for every kind
 * of pass. Lists of fixed-size entries take their count from the descriptor length, while VBI data
 * services vary in size and run to the end. The TTML descriptor is the one with optional parts:
 * flags read early decide which later fields exist.
 */
#include "bitstream/mpeg2s/dvb/subtitle_descriptors.h"

#include <tuple>

#include "bitstream/mpeg2s/descriptors/reserved_tail.h"

namespace bitstream {

void TeletextPageEntry::Syntax(Pass& s) {
  s.Bits(24, FIELD(ISO_639_language_code));
  s.Bits(5, FIELD(teletext_type));
  s.Bits(3, FIELD(teletext_magazine_number));
  s.Bits(8, FIELD(teletext_page_number));
}

void TeletextDescriptor::Syntax(Pass& s) {
  // An empty descriptor is accepted and skips the check against the entry size.
  if (descriptor_length != 0) RequireLength(s, "entry_size", Entry::kSize);
  s.List(FIELD(entries), Fitting(Entry::kSize));
}

void VbiTeletextDescriptor::Syntax(Pass& s) { s.List(FIELD(teletexts), Fitting(Teletext::kSize)); }

void VbiDataDescriptor::DataService::Syntax(Pass& s) {
  constexpr uint8_t kFirstWithLines = 1, kLastWithLines = 7;
  s.Bits(8, FIELD(data_service_id));
  // Ids 1 to 7 are followed by line descriptions, all others by bytes that are kept as they are.
  if (data_service_id < kFirstWithLines || data_service_id > kLastWithLines) {
    const Extent bytes = s.Count(8, FIELD(data_service_descriptor_length), reserved_bytes);
    // The length is carried in every pass, but a visit leaves out the bytes behind it.
    if (!s.visiting()) s.Bytes(FIELD(reserved_bytes), bytes);
    return;
  }
  // The length in bytes serves as the number of lines, since a line takes 2 + 1 + 5 bits, just one
  // byte. The byte 0xF0 is field_parity 1 and line_offset 16.
  const Extent lines = s.Count(8, FIELD(data_service_descriptor_length), data_service_descriptions);
  s.List(FIELD(data_service_descriptions), lines, [&](DataServiceDescription& line) {
    s.Reserved(2);
    s.Bits(1, FIELD(line.field_parity));
    s.Bits(5, FIELD(line.line_offset));
  });
}

// Static, unlike ReadService of the SDT, because a record needs nothing from the descriptor around
// it.
Result VbiDataDescriptor::ReadDataService(BitstreamContext& context, DataService& service) {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sDescriptors, nullptr,
                    [&](Pass& s) { service.Syntax(s); });
}

Result VbiDataDescriptor::VisitDataService(BitstreamContext& context, DataService& service) {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, "data_service",
                    [&](Pass& s) { service.Syntax(s); });
}

void VbiDataDescriptor::Syntax(Pass& s) { s.List(FIELD(data_services), kToEnd, {.item = "data_service"}); }

void SubtitlingDescriptor::Syntax(Pass& s) {
  // 24 + 8 + 16 + 16 bits. It has to follow the fields in the loop below.
  constexpr unsigned kEntrySize = 8;
  if (descriptor_length != 0) RequireLength(s, "entry_size", kEntrySize);
  s.List(FIELD(entries), Fitting(kEntrySize), [&](Entry& e) {
    s.Bits(24, FIELD(e.ISO_639_language_code));
    s.Bits(8, FIELD(e.subtitling_type));
    s.Bits(16, FIELD(e.composition_page_id));
    s.Bits(16, FIELD(e.ancillary_page_id));
  });
}

void TtmlSubtitlingDescriptor::Syntax(Pass& s) {
  s.Bits(24, FIELD(ISO_639_language_code));
  s.Bits(6, FIELD(subtitle_purpose));
  s.Bits(2, FIELD(TTS_suitability));
  s.Bits(1, FIELD(essential_font_usage_flag));
  s.Bits(1, FIELD(qualifier_present_flag));
  s.Reserved(2, 0);
  s.CountedBytes(4, FIELD(dvb_ttml_profile_count), FIELD(dvb_ttml_profile));
  if (qualifier_present_flag == 1) s.Bits(32, FIELD(qualifier));
  if (essential_font_usage_flag == 1) {
    // Count runs as an argument, so font_count is carried before the first id. Each id shares its
    // byte with a reserved bit, which limits it to 127.
    s.List(FIELD(font_ids), s.Count(8, FIELD(font_count), font_ids), [&](uint8_t& id) {
      s.Reserved(1);
      s.Bits(7, "font_ids", id);
    });
  }
  s.CountedText(8, FIELD(text_length), FIELD(text));
  // Takes what the descriptor has left after the text, so it has to stay last.
  ReservedTail(s, FIELD(reserved_bytes), 0);
}

bool TtmlSubtitlingDescriptor::operator==(const TtmlSubtitlingDescriptor& other) const {
  // Ties references, so no vector is copied. A new field has to be added to this list or it will
  // not count.
  const auto fields = [](const TtmlSubtitlingDescriptor& d) {
    return std::tie(d.ISO_639_language_code, d.subtitle_purpose, d.TTS_suitability, d.essential_font_usage_flag,
                    d.qualifier_present_flag, d.dvb_ttml_profile_count, d.dvb_ttml_profile, d.qualifier, d.text_length,
                    d.text, d.reserved_bytes);
  };
  if (!DescriptorOf::operator==(other) || fields(*this) != fields(other)) return false;
  // The flags are known to be equal by now, so testing one side is enough. Without the flag the
  // font members were not carried and may hold anything.
  return essential_font_usage_flag != 1 || (font_count == other.font_count && font_ids == other.font_ids);
}

}  // namespace bitstream
