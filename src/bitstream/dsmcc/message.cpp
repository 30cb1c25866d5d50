#include "bitstream/dsmcc/message.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {
namespace {

/// At its defaults: the caller reads it.
std::shared_ptr<DsmccMessage::AdaptationHeader> NewAdaptation(const BitstreamContext& context) {
  const std::optional<uint32_t> type = PeekTag(context, "adaptation_type", 0, 8);
  if (type == DsmccMessage::ConditionalAccessAdaptation::kType)
    return std::make_shared<DsmccMessage::ConditionalAccessAdaptation>();
  if (type == DsmccMessage::UserIdAdaptation::kType) return std::make_shared<DsmccMessage::UserIdAdaptation>();
  return nullptr;
}

}  // namespace

void DsmccMessage::AdaptationHeader::Walk(Pass& s) {
  if (adaptation_type != ConditionalAccessAdaptation::kType && adaptation_type != UserIdAdaptation::kType)
    s.Fail(kUnknownTag);
  s.Bits(8, FIELD(adaptation_type));
  s.Reserved(8);
  Syntax(s);
}

void DsmccMessage::ConditionalAccessAdaptation::Syntax(Pass& s) {
  s.Bits(16, FIELD(ca_system_id));
  s.CountedBytes(16, FIELD(conditional_access_length), FIELD(conditional_access_data));
}

void DsmccMessage::UserIdAdaptation::Syntax(Pass& s) {
  const NodeGuard node = s.Node("byte", NodeKind::kFlatArray);
  for (uint8_t& byte : user_id) s.Bits(8, FIELD(byte));
}

void DsmccMessage::Walk(Pass& s) {
  if (s.reading()) {
    s.LogAs(log_sources::kDsmccHeaders);
    if (s.BytesLeft() < PeekDsmccMessageSize(s.context())) return s.Fail(kNotEnoughData);
  }
  const char* name = GetDsmccMessageName(*this);
  const ScopeGuard scope = s.Scope(name);
  s.Note("message_name", name);
  s.Bits(8, FIELD(protocol_discriminator));
  s.RequireEq(FIELD(protocol_discriminator), FIELD(0x11));
  s.Bits(8, FIELD(dsmcc_type));
  s.Bits(16, FIELD(message_id));
  s.Bits(32, FIELD(transaction_id));
  s.Reserved(8);
  s.Bits(8, FIELD(adaptation_length));
  const Pass::Region body = s.Length(16, FIELD(message_length));
  s.RequireLe(FIELD(adaptation_length), FIELD(message_length));
  if (adaptation_length != 0) Adaptation(s);
  Syntax(s);
}

void DsmccMessage::Adaptation(Pass& s) {
  if (!s.filling() && !adaptation_header) s.Fail(kBadData);
  if (!s.ok()) return;
  const Pass::Region header = s.Within(8, FIELD(adaptation_length));
  const auto group = s.Group("adaptation_header");
  if (!s.Object(adaptation_header, NewAdaptation)) s.Fail(kUnknownTag);
  if (s.reading() && s.ok()) s.Nested(*adaptation_header);
}

void DsmccPrivateMessage::Syntax(Pass& s) { s.Rest(FIELD(private_data)); }

const char* GetDownloadMessageIdName(uint16_t message_id) {
  switch (message_id) {
    case MESSAGE_ID_download_info_indication:
      return "download_info_indication";
    case MESSAGE_ID_download_data_block:
      return "download_data_block";
    case MESSAGE_ID_download_cancel:
      return "download_cancel";
    case MESSAGE_ID_download_server_initiate:
      return "download_server_initiate";
    default:
      return "Unknown";
  }
}

const char* GetDsmccMessageTypeName(uint8_t dsmcc_type, uint16_t message_id) {
  return dsmcc_type == DSMCC_TYPE_download ? GetDownloadMessageIdName(message_id) : "Unknown";
}

const char* GetDsmccMessageName(const DsmccMessage& message) {
  return GetDsmccMessageTypeName(message.dsmcc_type, message.message_id);
}

size_t PeekDsmccMessageSize(const BitstreamContext& context) {
  return kDsmccHeaderSize + PeekTag(context, "message_length", (kDsmccHeaderSize - 2) * 8, 16).value_or(0);
}

}  // namespace bitstream
