#include "spl/ts/section_14496.h"

#include <algorithm>

#include "spl/mpeg4/sync_layer.h"

namespace SPL_TS {

using SPL_MPEG4::MPEG4DescriptorOD;

constexpr uint8_t kObjectDescrUpdateTag = 0x01;

bool TSSection14496::Parse(std::span<const uint8_t> section, const SPL_MPEG4::MPEG4DescriptorSLConfig& config) {
  const auto reader = OpenSection(section);
  SPL_MPEG4::MPEG4HdrSyncLayer header;
  if (!reader || table_id != TableId::kObjectDescriptors || !header.Parse(reader->GetRest(), config)) return false;
  const auto payload = reader->GetRest().subspan(header.header_length);
  const auto command = SPL_MPEG4::ReadFramed(payload);
  if (command && payload[0] == kObjectDescrUpdateTag) ParseDescriptors(command->body);
  return SetValid();
}

const SPL_MPEG4::MPEG4DescriptorES* TSSection14496::FindESDescriptor(uint16_t ES_ID) const {
  for (const MPEG4DescriptorOD& object : objects_) {
    if (const auto* stream = object.FindES(ES_ID)) return stream;
  }
  return nullptr;
}

void TSSection14496::OnOD(const MPEG4DescriptorOD& descriptor) {
  const auto known = std::ranges::find(objects_, descriptor.ObjectDescriptorID, &MPEG4DescriptorOD::ObjectDescriptorID);
  if (known != objects_.end()) {
    known->Merge(descriptor);
  } else {
    objects_.push_back(descriptor);
  }
}

}  // namespace SPL_TS
