#include "bitstream/dsmcc/download_messages.h"

#include <algorithm>

namespace bitstream {
namespace {

void RequireKind(Pass& s, const DsmccMessage& message, const char* id_name, uint16_t id) {
  s.RequireEq("dsmcc_type", message.dsmcc_type, FIELD(DSMCC_TYPE_download));
  s.RequireEq("message_id", message.message_id, id_name, id);
}

std::shared_ptr<DsmccMessage> CreateDsmccMessage(const BitstreamContext& context) {
  switch (PeekTag(context, "message_id", 16, 16).value_or(0)) {
    case MESSAGE_ID_download_info_indication:
      return std::make_shared<DownloadInfoIndication>();
    case MESSAGE_ID_download_data_block:
      return std::make_shared<DownloadDataBlock>();
    case MESSAGE_ID_download_cancel:
      return std::make_shared<DownloadCancel>();
    case MESSAGE_ID_download_server_initiate:
      return std::make_shared<DownloadServerInitiate>();
    default:
      return nullptr;
  }
}

}  // namespace

void CompatibilityDescriptor::Descriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(descriptor_type));
  const Pass::Region body = s.Length(8, FIELD(descriptor_length));
  s.Bits(8, FIELD(specifier_type));
  s.Bits(24, FIELD(specifier_data));
  s.Bits(16, FIELD(model));
  s.Bits(16, FIELD(version));
  s.List(FIELD(sub_descriptors), s.Count(8, FIELD(sub_descriptor_count), sub_descriptors), {.item = "sub_descriptor"},
         [&](SubDescriptor& d) {
           s.Bits(8, FIELD(d.sub_descriptor_type));
           s.CountedBytes(8, FIELD(d.sub_descriptor_length), FIELD(d.additional_information));
         });
}

void CompatibilityDescriptor::Syntax(Pass& s) {
  const auto group = s.Group("compatibility_descriptor");
  const Pass::Region body = s.Length(16, FIELD(compatibility_descriptor_length));
  if (!s.visiting() && (s.measuring() ? descriptors.empty() : compatibility_descriptor_length == 0)) return;
  s.List(FIELD(descriptors), s.Count(16, FIELD(descriptor_count), descriptors), {.item = "descriptor"});
}

DownloadServerInitiate::DownloadServerInitiate(uint32_t transaction, const std::array<uint8_t, 20>& server,
                                               CompatibilityDescriptor compatibility, std::vector<uint8_t> data)
    : DownloadMessageOf(transaction),
      server_id(server),
      compatibility_descriptor(std::move(compatibility)),
      private_data(std::move(data)) {}

void DownloadServerInitiate::Syntax(Pass& s) {
  RequireKind(s, *this, FIELD(MESSAGE_ID_download_server_initiate));
  s.Values(8, FIELD(server_id));
  s.Nested(compatibility_descriptor);
  s.CountedBytes(16, FIELD(private_data_length), FIELD(private_data));
}

DownloadInfoIndication::DownloadInfoIndication(uint32_t transaction, uint32_t download, uint16_t block, uint8_t window,
                                               uint8_t ack, uint32_t download_window, uint32_t download_scenario,
                                               CompatibilityDescriptor compatibility, uint16_t module_count,
                                               std::vector<Module> entries, std::vector<uint8_t> data)
    : DownloadMessageOf(transaction),
      download_id(download),
      block_size(block),
      window_size(window),
      ack_period(ack),
      tc_download_window(download_window),
      tc_download_scenario(download_scenario),
      compatibility_descriptor(std::move(compatibility)),
      number_of_modules(module_count),
      modules(std::move(entries)),
      private_data(std::move(data)) {}

void DownloadInfoIndication::Syntax(Pass& s) {
  RequireKind(s, *this, FIELD(MESSAGE_ID_download_info_indication));
  s.Bits(32, FIELD(download_id));
  s.Bits(16, FIELD(block_size));
  s.Bits(8, FIELD(window_size));
  s.Bits(8, FIELD(ack_period));
  s.Bits(32, FIELD(tc_download_window));
  s.Bits(32, FIELD(tc_download_scenario));
  s.Nested(compatibility_descriptor);
  s.List(FIELD(modules), s.Count(16, FIELD(number_of_modules), modules), {.item = "module"}, [&](Module& m) {
    s.Bits(16, FIELD(m.moduleId));
    s.Bits(32, FIELD(m.module_size));
    s.Bits(8, FIELD(m.module_version));
    s.CountedBytes(8, FIELD(m.module_info_length), FIELD(m.module_info));
  });
  s.CountedBytes(16, FIELD(private_data_length), FIELD(private_data));
}

DownloadDataBlock::DownloadDataBlock(uint32_t download_id, uint16_t module, uint8_t version, uint16_t number,
                                     std::vector<uint8_t> data)
    : DownloadMessageOf(download_id),
      moduleId(module),
      module_version(version),
      block_number(number),
      block_data(std::move(data)) {}

void DownloadDataBlock::Syntax(Pass& s) {
  RequireKind(s, *this, FIELD(MESSAGE_ID_download_data_block));
  s.RequireGe(FIELD(message_length), FIELD(adaptation_length + 6));
  s.Bits(16, FIELD(moduleId));
  s.Bits(8, FIELD(module_version));
  s.Reserved(8);
  s.Bits(16, FIELD(block_number));
  s.Rest(FIELD(block_data));
}

void DownloadCancel::Syntax(Pass& s) {
  RequireKind(s, *this, FIELD(MESSAGE_ID_download_cancel));
  s.Bits(32, FIELD(download_id));
  s.Bits(16, FIELD(moduleId));
  s.Bits(16, FIELD(block_number));
  s.Bits(8, FIELD(download_cancel_reason));
  s.Reserved(8);
  s.CountedBytes(16, FIELD(private_data_length), FIELD(private_data));
}

std::shared_ptr<DsmccMessage> ReadDsmccMessage(BitstreamContext& context) {
  const bool json = context.mode == VisitMode::kJsonRead;
  if (!json && BytesLeft(context) < kDsmccHeaderSize) {
    context.cursor = context.end;
    return nullptr;
  }
  const uint32_t type = PeekTag(context, "dsmcc_type", 8, 8).value_or(0);
  std::shared_ptr<DsmccMessage> message = type == DSMCC_TYPE_download ? CreateDsmccMessage(context) : nullptr;
  if (message && json) return message;

  const size_t size = PeekDsmccMessageSize(context);
  const Result result = message ? ReadWithin(context, size, *message) : kUnknownTag;
  if (!message && !json) context.cursor += std::min(size, BytesLeft(context));
  Report(context, ReportCategory::kDsmccMessage, type, result);
  return result == kOk ? message : nullptr;
}

}  // namespace bitstream
