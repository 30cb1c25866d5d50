// The descriptors of EN 300 468 for subtitles, teletext and other VBI data.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// One page reference, shared by the teletext and VBI teletext descriptors. Having its own Syntax,
// it needs no lambda in their loops.
struct TeletextPageEntry {
  // Three 8-bit characters in the low 24 bits, the first one highest: "eng" is 0x656E67.
  uint32_t ISO_639_language_code{};
  uint8_t teletext_type{};
  // Three bits, so magazine 8 is coded as 0.
  uint8_t teletext_magazine_number{};
  // Two digits of 4 bits each: 0x88 in magazine 0 is page 888.
  uint8_t teletext_page_number{};

  // The bytes that Syntax carries, (24 + 5 + 3 + 8) / 8. The loops derive their number of entries
  // from it, so both must change together.
  static constexpr unsigned kSize = 5;
  void Syntax(Pass& s);
  bool operator==(const TeletextPageEntry&) const = default;
};

struct TeletextDescriptor : DescriptorOf<TeletextDescriptor, TAG_teletext_descriptor> {
  using Entry = TeletextPageEntry;

  std::vector<Entry> entries;

  TeletextDescriptor() = default;
  // The length is passed on as given and not worked out from the pages; two pages take 10.
  TeletextDescriptor(uint8_t length, std::vector<Entry> pages) : DescriptorOf(length), entries(std::move(pages)) {}
  void Syntax(Pass& s) override;
  bool operator==(const TeletextDescriptor&) const = default;
};

struct VbiTeletextDescriptor : DescriptorOf<VbiTeletextDescriptor, TAG_vbi_teletext_descriptor> {
  using Teletext = TeletextPageEntry;

  std::vector<Teletext> teletexts;

  void Syntax(Pass& s) override;
  bool operator==(const VbiTeletextDescriptor&) const = default;
};

struct VbiDataDescriptor : DescriptorOf<VbiDataDescriptor, TAG_vbi_data_descriptor> {
  struct DataServiceDescription {
    uint8_t field_parity{};
    uint8_t line_offset{};
    bool operator==(const DataServiceDescription&) const = default;
  };

  struct DataService {
    uint8_t data_service_id{};
    // In bytes, which for ids 1 to 7 is also the number of lines.
    uint8_t data_service_descriptor_length{};
    // Filled for ids 1 to 7 only; for other ids the payload goes to reserved_bytes instead. Syntax
    // does not clear the one it leaves out.
    std::vector<DataServiceDescription> data_service_descriptions;
    std::vector<uint8_t> reserved_bytes;  ///< The payload of a service that we do not know. No rendering shows it.
    void Syntax(Pass& s);
    bool operator==(const DataService&) const = default;
  };

  std::vector<DataService> data_services;

  /// One record from the cursor on, as the descriptor's loop reads each.
  static Result ReadDataService(BitstreamContext& context, DataService& service);
  /// One record alone, in the scope "data_service", as the descriptor's Visit shows each.
  static Result VisitDataService(BitstreamContext& context, DataService& service);

  void Syntax(Pass& s) override;
  bool operator==(const VbiDataDescriptor&) const = default;
};

struct SubtitlingDescriptor : DescriptorOf<SubtitlingDescriptor, TAG_subtitling_descriptor> {
  // Takes 8 bytes in the stream. Padding can make the struct larger, so sizeof is no substitute
  // for that size.
  struct Entry {
    uint32_t ISO_639_language_code{};
    uint8_t subtitling_type{};
    uint16_t composition_page_id{};
    uint16_t ancillary_page_id{};
    bool operator==(const Entry&) const = default;
  };

  std::vector<Entry> entries;

  void Syntax(Pass& s) override;
  bool operator==(const SubtitlingDescriptor&) const = default;
};

struct TtmlSubtitlingDescriptor
    : DescriptorOf<TtmlSubtitlingDescriptor, TAG_TTML_subtitling_descriptor, DvbExtensionDescriptor> {
  uint32_t ISO_639_language_code{};
  uint8_t subtitle_purpose{};
  uint8_t TTS_suitability{};
  // With 1, font_count and font_ids are present. With any other value they are neither carried nor
  // compared.
  uint8_t essential_font_usage_flag{};
  // With 1, the 32 bits of qualifier follow the profiles, ahead of any fonts.
  uint8_t qualifier_present_flag{};
  // Four bits, so at most 15 profiles.
  uint8_t dvb_ttml_profile_count{};
  std::vector<uint8_t> dvb_ttml_profile;
  uint32_t qualifier{};
  uint8_t font_count{};
  std::vector<uint8_t> font_ids;
  uint8_t text_length{};
  std::vector<uint8_t> text;
  std::vector<uint8_t> reserved_bytes;  ///< Only their number is kept.

  void Syntax(Pass& s) override;
  // Not defaulted, so that fonts left over in an object without the font flag do not make two
  // equal descriptors differ.
  bool operator==(const TtmlSubtitlingDescriptor&) const;
};

}  // namespace bitstream
