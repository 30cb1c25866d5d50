// The header that starts every DSM-CC message (ISO/IEC 13818-6, clause 2), and the names of the messages.
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

inline constexpr uint8_t DSMCC_TYPE_download = 3;

enum DownloadMessageId : uint16_t {
  MESSAGE_ID_download_info_indication = 0x1002,
  MESSAGE_ID_download_data_block = 0x1003,
  MESSAGE_ID_download_data_request = 0x1004,
  MESSAGE_ID_download_cancel = 0x1005,
  MESSAGE_ID_download_server_initiate = 0x1006,
};

inline constexpr size_t kDsmccHeaderSize = 12;

/// Frames a class's `Syntax` with the header. Read consumes nothing of a message that is not all there.
struct DsmccMessage : TaggedObject {
  struct AdaptationHeader : TaggedObject {
    uint8_t adaptation_type{};

    explicit AdaptationHeader(uint8_t type) : adaptation_type(type) {}
    void Walk(Pass& s) final;
    bool operator==(const AdaptationHeader&) const = default;
  };

  struct ConditionalAccessAdaptation : Concrete<ConditionalAccessAdaptation, AdaptationHeader> {
    static constexpr uint8_t kType = 1;

    uint16_t ca_system_id{};
    uint16_t conditional_access_length{};
    std::vector<uint8_t> conditional_access_data;

    ConditionalAccessAdaptation() : Concrete(kType) {}
    void Syntax(Pass& s) override;
    bool operator==(const ConditionalAccessAdaptation&) const = default;
  };

  struct UserIdAdaptation : Concrete<UserIdAdaptation, AdaptationHeader> {
    static constexpr uint8_t kType = 2;

    std::array<uint8_t, 20> user_id;

    explicit UserIdAdaptation(const std::array<uint8_t, 20>& id = {}) : Concrete(kType), user_id(id) {}
    void Syntax(Pass& s) override;
    bool operator==(const UserIdAdaptation&) const = default;
  };

  uint8_t protocol_discriminator = 0x11;
  uint8_t dsmcc_type{};
  uint16_t message_id{};
  uint32_t transaction_id{};    ///< In a data block, the downloadId.
  uint8_t adaptation_length{};  ///< Any value but 0 says that there is an adaptation header; Measure then corrects it.
  uint16_t message_length{};
  Shared<AdaptationHeader> adaptation_header;

  explicit DsmccMessage(uint8_t type = 0, uint16_t id = 0, uint32_t transaction = 0, uint16_t length = 0)
      : dsmcc_type(type), message_id(id), transaction_id(transaction), message_length(length) {}
  void Walk(Pass& s) final;
  void Syntax(Pass&) override {}
  /// Only the download messages can be equal.
  bool Equals(const TaggedObject&) const override { return false; }
  bool operator==(const DsmccMessage&) const = default;

 private:
  void Adaptation(Pass& s);
};

/// Any message, with its body as raw bytes.
struct DsmccPrivateMessage : DsmccMessage {
  std::vector<uint8_t> private_data;

  DsmccPrivateMessage() = default;
  DsmccPrivateMessage(uint8_t type, uint16_t id, uint32_t transaction, uint16_t length, std::vector<uint8_t> data)
      : DsmccMessage(type, id, transaction, length), private_data(std::move(data)) {}
  void Syntax(Pass& s) override;
  bool operator==(const DsmccPrivateMessage&) const = default;
};

/// All three give "Unknown" for a message without a class.
const char* GetDownloadMessageIdName(uint16_t message_id);
const char* GetDsmccMessageTypeName(uint8_t dsmcc_type, uint16_t message_id);
const char* GetDsmccMessageName(const DsmccMessage& message);

/// The size, with its header, of the message at the cursor; at least that of the header.
size_t PeekDsmccMessageSize(const BitstreamContext& context);

}  // namespace bitstream
