// What an event is called, is about and is suitable for (EN 300 468, 6.2). DVB texts are held as their bytes.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The title of an event and a summary.
struct ShortEventDescriptor : DescriptorOf<ShortEventDescriptor, TAG_short_event_descriptor> {
  uint32_t ISO_639_language_code{};
  uint8_t name_length{};
  std::vector<uint8_t> name;
  uint8_t text_length{};
  std::vector<uint8_t> text;

  ShortEventDescriptor() = default;
  ShortEventDescriptor(uint8_t length, uint32_t language, uint8_t title_length, std::vector<uint8_t> title,
                       uint8_t summary_length, std::vector<uint8_t> summary)
      : DescriptorOf(length),
        ISO_639_language_code(language),
        name_length(title_length),
        name(std::move(title)),
        text_length(summary_length),
        text(std::move(summary)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ShortEventDescriptor&) const = default;
};

/// One link of a numbered chain that describes an event at length.
struct ExtendedEventDescriptor : DescriptorOf<ExtendedEventDescriptor, TAG_extended_event_descriptor> {
  struct Item {
    uint8_t item_description_length{};
    std::vector<uint8_t> item_description;
    uint8_t item_length{};
    std::vector<uint8_t> item_char;
    bool operator==(const Item&) const = default;
  };

  uint8_t descriptor_number{};
  uint8_t last_descriptor_number{};
  uint32_t ISO_638_language_code{};  ///< An ISO 639 code; users of the JSON know it by this name.
  uint8_t length_of_items{};
  std::vector<Item> items;
  uint8_t text_length{};
  std::vector<uint8_t> text;

  ExtendedEventDescriptor() = default;
  ExtendedEventDescriptor(uint8_t length, uint8_t number, uint8_t last_number, uint32_t language,
                          uint8_t description_length, std::vector<uint8_t> description)
      : DescriptorOf(length),
        descriptor_number(number),
        last_descriptor_number(last_number),
        ISO_638_language_code(language),
        text_length(description_length),
        text(std::move(description)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ExtendedEventDescriptor&) const = default;
};

/// The genres of an event.
struct ContentDescriptor : DescriptorOf<ContentDescriptor, TAG_content_descriptor> {
  struct ContentNibble {
    static constexpr unsigned kSize = 2;

    uint8_t content_nibble_level_1{};
    uint8_t content_nibble_level_2{};
    uint8_t user_byte{};
    bool operator==(const ContentNibble&) const = default;
  };

  std::vector<ContentNibble> content_nibbles;

  ContentDescriptor() = default;
  ContentDescriptor(uint8_t length, std::vector<ContentNibble> genres)
      : DescriptorOf(length), content_nibbles(std::move(genres)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ContentDescriptor&) const = default;
};

struct ParentalRatingDescriptor : DescriptorOf<ParentalRatingDescriptor, TAG_parental_rating_descriptor> {
  struct Rating {
    static constexpr unsigned kSize = 4;

    uint32_t country_code{};
    uint8_t rating{};  ///< From 1 to 15: the minimum age less three.
    bool operator==(const Rating&) const = default;
  };

  std::vector<Rating> ratings;

  ParentalRatingDescriptor() = default;
  ParentalRatingDescriptor(uint8_t length, std::vector<Rating> entries)
      : DescriptorOf(length), ratings(std::move(entries)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ParentalRatingDescriptor&) const = default;
};

/// The programme delivery control label of an event: its first published start, as day, month, hour and minute.
struct PdcDescriptor : DescriptorOf<PdcDescriptor, TAG_PDC_descriptor> {
  uint32_t programme_identification_label{};

  PdcDescriptor() = default;
  PdcDescriptor(uint8_t length, uint32_t label) : DescriptorOf(length), programme_identification_label(label) {}

  void Syntax(Pass& s) override;
  bool operator==(const PdcDescriptor&) const = default;
};

}  // namespace bitstream
