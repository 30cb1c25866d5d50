/*
 * Handles what all BIOP messages share: finding the kind in a table, taking the length from raw
 * bytes, and walking the header fields. Walk passes over the header first and then hands over to
 * the derived class's Syntax, which can rely on the kind data being in place.
 */
#include "bitstream/dsmcc/biop_message.h"

#include <algorithm>

#include "bitstream/common/log_sources.h"
#include "platform/big_endian.h"

namespace bitstream {
namespace {

struct Kind {
  // A literal of three letters fills all four bytes, its closing NUL being the fourth.
  uint8_t data[4];
  const char* name;
};

/// In the order of `BiopKind`.
constexpr Kind kKinds[] = {
    {"fil", "file_message"},   {"dir", "directory_message"},    {"srg", "service_gateway_message"},
    {"str", "stream_message"}, {"ste", "stream_event_message"},
};

}  // namespace

BiopKind GetBiopKind(std::span<const uint8_t> kind_data) {
  const auto matches = [&](const Kind& kind) { return std::ranges::equal(kind.data, kind_data); };
  // Without a match find_if returns the end, index 5, which is kUnknown. The enum must therefore
  // list the kinds in table order with kUnknown right behind them.
  return static_cast<BiopKind>(std::ranges::find_if(kKinds, matches) - kKinds);
}

std::vector<uint8_t> GetBiopKindData(BiopKind kind) {
  if (kind == BiopKind::kUnknown) return {};
  const auto& data = kKinds[static_cast<size_t>(kind)].data;
  return {std::begin(data), std::end(data)};
}

const char* GetBiopObjectKindName(std::span<const uint8_t> kind_data) {
  const BiopKind kind = GetBiopKind(kind_data);
  return kind == BiopKind::kUnknown ? "Unknown" : kKinds[static_cast<size_t>(kind)].name;
}

uint32_t GetBiopMessageSize(std::span<const uint8_t> bytes) {
  // message_size is the last field of the header, at bytes 8 to 11.
  return bytes.size() < kBiopHeaderSize ? 0 : platform::LoadBe32(&bytes[kBiopHeaderSize - 4]);
}

uint64_t GetBiopMessageLength(std::span<const uint8_t> bytes) {
  // Widened before adding, since a message_size near the 32-bit maximum plus 12 would wrap to a
  // small length.
  return bytes.size() < kBiopHeaderSize ? 0 : uint64_t{GetBiopMessageSize(bytes)} + kBiopHeaderSize;
}

void BiopMessage::Walk(Pass& s) {
  if (s.reading()) {
    s.LogAs(log_sources::kDsmccHeaders);
    // A length of 0 means that not even the header is complete. The check comes before any field
    // is read, so the caller can try again with more bytes.
    const uint64_t length = PeekBiopMessageLength(s.context());
    if (length == 0 || length > s.BytesLeft()) return s.Fail(kNotEnoughData);
  }
  const char* name = GetBiopMessageName(*this);
  const ScopeGuard scope = s.Scope(name);
  s.Note("biop_message_name", name);
  s.Values(8, FIELD(magic));
  s.Bits(8, FIELD(biop_version_major));
  s.Bits(8, FIELD(biop_version_minor));
  s.Bits(8, FIELD(byte_order));
  s.Bits(8, FIELD(message_type));
  // The region is a named local so that it lasts until Syntax has returned: message_size counts
  // everything behind itself, body included.
  const Pass::Region message = s.Length(32, FIELD(message_size));
  s.CountedBytes(8, FIELD(objectKey_length), FIELD(objectKey_data));
  s.CountedBytes(32, FIELD(objectKind_length), FIELD(objectKind_data));
  Syntax(s);
}

bool BiopMessage::Equals(const TaggedObject& other) const {
  // The types are compared first because the static_cast is valid only if `other` really is a
  // BiopMessage.
  return typeid(*this) == typeid(other) && *this == static_cast<const BiopMessage&>(other);
}

void BiopMessage::RequireKind(Pass& s, bool valid) { s.Require(valid, "object_kind_is_valid(%s) == true", "false"); }

void BiopMessage::ServiceContexts(Pass& s) {
  const Extent count = s.Count(8, FIELD(serviceContextList_count), serviceContextList);
  s.List(FIELD(serviceContextList), count, {.item = "service_context"}, [&](BiopServiceContext& c) {
    s.Bits(32, FIELD(c.context_id));
    s.CountedBytes(16, FIELD(c.context_data_length), FIELD(c.context_data));
  });
}

}  // namespace bitstream
