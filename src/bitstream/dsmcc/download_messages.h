// The download messages that carry a carousel (ISO/IEC 13818-6, clause 7), and their factory.
#pragma once

#include "bitstream/dsmcc/message.h"

namespace bitstream {

template <class Derived, uint16_t kMessageId>
struct DownloadMessageOf : Concrete<Derived, DsmccMessage> {
  explicit DownloadMessageOf(uint32_t transaction = 0)
      : Concrete<Derived, DsmccMessage>(DSMCC_TYPE_download, kMessageId, transaction) {}
  bool operator==(const DownloadMessageOf&) const = default;
};

struct CompatibilityDescriptor : SyntaxObject {
  struct SubDescriptor {
    uint8_t sub_descriptor_type{};
    uint8_t sub_descriptor_length{};
    std::vector<uint8_t> additional_information;
    bool operator==(const SubDescriptor&) const = default;
  };

  struct Descriptor {
    uint8_t descriptor_type{};
    uint8_t descriptor_length{};
    uint8_t specifier_type{};
    uint32_t specifier_data{};
    uint16_t model{};
    uint16_t version{};
    uint8_t sub_descriptor_count{};
    std::vector<SubDescriptor> sub_descriptors;
    void Syntax(Pass& s);
    bool operator==(const Descriptor&) const = default;
  };

  uint16_t compatibility_descriptor_length{};
  uint16_t descriptor_count{};
  std::vector<Descriptor> descriptors;

  CompatibilityDescriptor() = default;
  CompatibilityDescriptor(uint16_t length, uint16_t count, std::vector<Descriptor> entries)
      : compatibility_descriptor_length(length), descriptor_count(count), descriptors(std::move(entries)) {}
  void Syntax(Pass& s) override;
  bool operator==(const CompatibilityDescriptor&) const = default;
};

/// In an object carousel its private data are a `ServiceGatewayInfo`.
struct DownloadServerInitiate : DownloadMessageOf<DownloadServerInitiate, MESSAGE_ID_download_server_initiate> {
  std::array<uint8_t, 20> server_id{};
  CompatibilityDescriptor compatibility_descriptor;
  uint16_t private_data_length{};
  std::vector<uint8_t> private_data;

  DownloadServerInitiate() = default;
  DownloadServerInitiate(uint32_t transaction, const std::array<uint8_t, 20>& server,
                         CompatibilityDescriptor compatibility, std::vector<uint8_t> data);
  void Syntax(Pass& s) override;
  bool operator==(const DownloadServerInitiate&) const = default;
};

struct DownloadInfoIndication : DownloadMessageOf<DownloadInfoIndication, MESSAGE_ID_download_info_indication> {
  struct Module {
    uint16_t moduleId{};
    uint32_t module_size{};
    uint8_t module_version{};
    uint8_t module_info_length{};
    std::vector<uint8_t> module_info;  ///< In an object carousel, an `HbbtvBiopModuleInfo`.
    bool operator==(const Module&) const = default;
  };

  uint32_t download_id{};
  uint16_t block_size{};
  uint8_t window_size{};
  uint8_t ack_period{};
  uint32_t tc_download_window{};
  uint32_t tc_download_scenario{};
  CompatibilityDescriptor compatibility_descriptor;
  uint16_t number_of_modules{};
  std::vector<Module> modules;
  uint16_t private_data_length{};
  std::vector<uint8_t> private_data;

  DownloadInfoIndication() = default;
  DownloadInfoIndication(uint32_t transaction, uint32_t download, uint16_t block, uint8_t window, uint8_t ack,
                         uint32_t download_window, uint32_t download_scenario, CompatibilityDescriptor compatibility,
                         uint16_t module_count, std::vector<Module> entries, std::vector<uint8_t> data);
  void Syntax(Pass& s) override;
  bool operator==(const DownloadInfoIndication&) const = default;
};

struct DownloadDataBlock : DownloadMessageOf<DownloadDataBlock, MESSAGE_ID_download_data_block> {
  uint16_t moduleId{};
  uint8_t module_version{};
  uint16_t block_number{};
  std::vector<uint8_t> block_data;

  DownloadDataBlock() = default;
  DownloadDataBlock(uint32_t download_id, uint16_t module, uint8_t version, uint16_t number, std::vector<uint8_t> data);
  void Syntax(Pass& s) override;
  bool operator==(const DownloadDataBlock&) const = default;
};

struct DownloadCancel : DownloadMessageOf<DownloadCancel, MESSAGE_ID_download_cancel> {
  uint32_t download_id{};
  uint16_t moduleId{};
  uint16_t block_number{};
  uint8_t download_cancel_reason{};
  uint16_t private_data_length{};
  std::vector<uint8_t> private_data;

  void Syntax(Pass& s) override;
  bool operator==(const DownloadCancel&) const = default;
};

/// Reads the message at the cursor, reports the outcome and, whatever that is, goes on behind it. Null for one that
/// fails or has no class. In JSON read it gives the object at its defaults, for the caller to fill.
std::shared_ptr<DsmccMessage> ReadDsmccMessage(BitstreamContext& context);

}  // namespace bitstream
