// The names of networks, bouquets and services (EN 300 468, 6.2). Each is a DVB text, held as its bytes.
#pragma once

#include <string_view>

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct NetworkNameDescriptor : DescriptorOf<NetworkNameDescriptor, TAG_network_name_descriptor> {
  std::vector<uint8_t> network_name;

  NetworkNameDescriptor() = default;
  NetworkNameDescriptor(uint8_t length, std::vector<uint8_t> name)
      : DescriptorOf(length), network_name(std::move(name)) {}
  /// Takes the bytes of `name` as they are.
  NetworkNameDescriptor(uint8_t length, std::string_view name)
      : DescriptorOf(length), network_name(name.begin(), name.end()) {}

  void Syntax(Pass& s) override;
  bool operator==(const NetworkNameDescriptor&) const = default;
};

struct BouquetNameDescriptor : DescriptorOf<BouquetNameDescriptor, TAG_bouquet_name_descriptor> {
  std::vector<uint8_t> bouquet_name;

  BouquetNameDescriptor() = default;
  BouquetNameDescriptor(uint8_t length, std::vector<uint8_t> name)
      : DescriptorOf(length), bouquet_name(std::move(name)) {}

  void Syntax(Pass& s) override;
  bool operator==(const BouquetNameDescriptor&) const = default;
};

/// The type of a service, its name and its provider's.
struct ServiceDescriptor : DescriptorOf<ServiceDescriptor, TAG_service_descriptor> {
  uint8_t service_type{};
  uint8_t service_provider_name_length{};
  std::vector<uint8_t> service_provider_name;
  uint8_t service_name_length{};
  std::vector<uint8_t> service_name;

  ServiceDescriptor() = default;
  ServiceDescriptor(uint8_t type, std::vector<uint8_t> provider, std::vector<uint8_t> name)
      : ServiceDescriptor(0, type, 0, std::move(provider), 0, std::move(name)) {}
  ServiceDescriptor(uint8_t length, uint8_t type, uint8_t provider_length, std::vector<uint8_t> provider,
                    uint8_t name_length, std::vector<uint8_t> name)
      : DescriptorOf(length),
        service_type(type),
        service_provider_name_length(provider_length),
        service_provider_name(std::move(provider)),
        service_name_length(name_length),
        service_name(std::move(name)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ServiceDescriptor&) const = default;
};

/// A name in one language.
struct MultilingualName {
  uint32_t ISO_639_language_code{};
  uint8_t name_length{};
  std::vector<uint8_t> name_text;

  void Syntax(Pass& s);
  bool operator==(const MultilingualName&) const = default;
};

/// The name of a network or a bouquet in several languages.
template <uint8_t kOwnTag>
struct MultilingualNameDescriptor : DescriptorOf<MultilingualNameDescriptor<kOwnTag>, kOwnTag> {
  using Name = MultilingualName;

  std::vector<Name> names;

  MultilingualNameDescriptor() = default;
  MultilingualNameDescriptor(uint8_t length, std::vector<Name> entries)
      : DescriptorOf<MultilingualNameDescriptor, kOwnTag>(length), names(std::move(entries)) {}

  /// One name alone, in the scope "name", as the descriptor's Visit shows each.
  static Result VisitName(BitstreamContext& context, Name& name) {
    return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, "name", [&](Pass& s) { name.Syntax(s); });
  }

  void Syntax(Pass& s) override { s.List(FIELD(names), kToEnd, {.item = "name"}); }
  bool operator==(const MultilingualNameDescriptor&) const = default;
};

using MultilingualNetworkNameDescriptor = MultilingualNameDescriptor<TAG_multilingual_network_name_descriptor>;
using MultilingualBouquetNameDescriptor = MultilingualNameDescriptor<TAG_multilingual_bouquet_name_descriptor>;

struct MultilingualServiceNameDescriptor
    : DescriptorOf<MultilingualServiceNameDescriptor, TAG_multilingual_service_name_descriptor> {
  struct Name {
    uint32_t ISO_639_language_code{};
    uint8_t service_provider_name_length{};
    std::vector<uint8_t> service_provider_name_text;
    uint8_t service_name_length{};
    std::vector<uint8_t> service_name_text;

    void Syntax(Pass& s);
    bool operator==(const Name&) const = default;
  };

  std::vector<Name> names;

  /// One name from the cursor on, as the descriptor's loop reads each.
  static Result ReadName(BitstreamContext& context, Name& name);
  /// One name alone, in the scope "name", as the descriptor's Visit shows each.
  static Result VisitName(BitstreamContext& context, Name& name);

  void Syntax(Pass& s) override;
  bool operator==(const MultilingualServiceNameDescriptor&) const = default;
};

}  // namespace bitstream
