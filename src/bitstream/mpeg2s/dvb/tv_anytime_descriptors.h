// The descriptors that tie services and events to TV-Anytime content references (ETSI TS 102 323).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The authority for content references that name none.
struct DefaultAuthorityDescriptor : DescriptorOf<DefaultAuthorityDescriptor, TAG_default_authority_descriptor> {
  std::vector<uint8_t> default_authority_byte;

  void Syntax(Pass& s) override;
  bool operator==(const DefaultAuthorityDescriptor&) const = default;
};

/// Marks the stream that carries a related content table.
struct RelatedContentDescriptor : DescriptorOf<RelatedContentDescriptor, TAG_related_content_descriptor> {
  void Syntax(Pass&) override {}
  bool operator==(const RelatedContentDescriptor&) const = default;
};

/// The running status of the items of content within an event.
struct TvaIdDescriptor : DescriptorOf<TvaIdDescriptor, TAG_TVA_id_descriptor> {
  struct Entry {
    static constexpr unsigned kSize = 3;

    uint16_t tva_id{};
    uint8_t running_status{};
    bool operator==(const Entry&) const = default;
  };
  /// The same element, under the name that says whose entry it is.
  using TvaEntry = Entry;

  std::vector<Entry> tva_loop;

  void Syntax(Pass& s) override;
  bool operator==(const TvaIdDescriptor&) const = default;
};

/// The content reference identifiers of an event.
struct ContentIdentifierDescriptor : DescriptorOf<ContentIdentifierDescriptor, TAG_content_identifier_descriptor> {
  struct Crid {
    /// Values of `crid_location`.
    enum : uint8_t { kInDescriptor = 0, kInContentIdentifierTable = 1 };

    uint8_t crid_type{};
    uint8_t crid_location{};
    uint8_t crid_length{};
    std::vector<uint8_t> crid_byte;  ///< Measure and Write empty it unless the location is `kInDescriptor`.
    uint16_t crid_ref{};

    void Syntax(Pass& s);
    bool operator==(const Crid&) const = default;
  };

  std::vector<Crid> crid_loop;

  void Syntax(Pass& s) override;
  bool operator==(const ContentIdentifierDescriptor&) const = default;
};

}  // namespace bitstream
