// The header that starts every object of an object carousel (ISO/IEC 13818-6, clause 11.3.2).
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

enum class BiopKind { kFile, kDirectory, kServiceGateway, kStream, kStreamEvent, kUnknown };

/// From three letters and a zero byte, as in objectKind_data.
BiopKind GetBiopKind(std::span<const uint8_t> kind_data);
std::vector<uint8_t> GetBiopKindData(BiopKind kind);
const char* GetBiopObjectKindName(std::span<const uint8_t> kind_data);

/// magic to message_size.
inline constexpr size_t kBiopHeaderSize = 12;

/// message_size, and the same with the header counted; both 0 if `bytes` is shorter than the header.
uint32_t GetBiopMessageSize(std::span<const uint8_t> bytes);
uint64_t GetBiopMessageLength(std::span<const uint8_t> bytes);
inline uint64_t PeekBiopMessageLength(const BitstreamContext& context) {
  return GetBiopMessageLength(RemainingBytes(context));
}

struct BiopServiceContext {
  uint32_t context_id{};
  uint16_t context_data_length{};
  std::vector<uint8_t> context_data;
  bool operator==(const BiopServiceContext&) const = default;
};

/// Frames a class's `Syntax` with the header. Read consumes nothing of a message that is not all there.
struct BiopMessage : TaggedObject {
  std::array<uint8_t, 4> magic{'B', 'I', 'O', 'P'};
  uint8_t biop_version_major{};
  uint8_t biop_version_minor{};
  uint8_t byte_order{};
  uint8_t message_type{};
  uint32_t message_size{};
  uint8_t objectKey_length{};
  std::vector<uint8_t> objectKey_data;
  uint32_t objectKind_length{};
  std::vector<uint8_t> objectKind_data;

  // Carried by the derived classes.
  uint16_t objectInfo_length{};
  std::vector<uint8_t> objectInfo_data;
  uint8_t serviceContextList_count{};
  std::vector<BiopServiceContext> serviceContextList;
  uint32_t messageBody_length{};

  explicit BiopMessage(std::vector<uint8_t> kind_data = {}) : objectKind_data(std::move(kind_data)) {}
  BiopKind GetKind() const { return GetBiopKind(objectKind_data); }
  void Walk(Pass& s) final;
  void Syntax(Pass&) override {}
  bool Equals(const TaggedObject& other) const override;
  bool operator==(const BiopMessage&) const = default;

 protected:
  static void RequireKind(Pass& s, bool valid);
  void ServiceContexts(Pass& s);

  /// A length that Measure sets from `syntax`, but that Read does not go by.
  static void MeasuredLength(Pass& s, unsigned bits, const char* name, auto& length, auto&& syntax) {
    s.Bits(bits, name, length);
    if (!s.measuring()) return syntax();
    const Pass::Region region = s.Within(bits, name, length);
    syntax();
  }

  /// The service contexts and messageBody_length, then `syntax`.
  void Body(Pass& s, auto&& syntax) {
    ServiceContexts(s);
    MeasuredLength(s, 32, FIELD(messageBody_length), syntax);
  }
};

inline const char* GetBiopMessageName(const BiopMessage& message) {
  return GetBiopObjectKindName(message.objectKind_data);
}

}  // namespace bitstream
